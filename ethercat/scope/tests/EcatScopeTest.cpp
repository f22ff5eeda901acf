// The oscilloscope on a simulated slave over veth, as the EtherCAT program
// opens it for its selected slave: channel set-up in the column, then a
// capture, a continuous run and a series, each ending in its failure path
// (the master has no block read and no stream) with no worker left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "CDIDOSelecDlg.h"
#include "CEcatScopeColumn.h"
#include "CIOSelectControl.h"
#include <QCheckBox>
#include "CNewTrigerDlg.h"
#include "CRepeatSingSampleDlg.h"
#include "CNewScopeFrame.h"
#include "CNewScopeView.h"
#include "CProjectModule.h"
#include "CVScope.h"
#include "DataFolder.h"
#include "EcatReadyDrive.h"
#include "EcatScope.h"
#include "EcatScopeShared.h"
#include "EcatSegmentFixture.h"
#include "EcatSysParam.h"
#include "LanguageTexts.h"
#include "TempDir.h"

namespace {

std::string Shipped(const std::string& file) {
  const char* bin = std::getenv("TW_BINARY_DIR");
  return std::string(bin ? bin : "") + "/bin/RiriData/" + file;
}

void EnsureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char program[] = "ecat_scope_test";
  static char* args[] = {program, nullptr};
  new QApplication(argc, args);
}

QString L(const char* key) { return QString::fromStdString(GetLangString(key)); }

class EcatScopeTest : public ectest::SegmentFixture {
 protected:
  void Build() {
    EnsureApplication();
    if (!std::ifstream(Shipped("Devices/ECAT_210.5.mdb"))) GTEST_SKIP() << "the shipped data folder is not built";
    StartSegment(1);
    if (IsSkipped() || HasFatalFailure()) return;
    regs = &ectest::PrepareReadyDrive(seg, 1);
    SetLanguageFilePath(Shipped("Default.ini"));
    tw::SetDataFolder(dir.Path() + "/");
    ecatscope::Shared() = ecatscope::SharedScopeState{};
    auto dict = ecat::LoadGlobalModule("ECAT_210.5.mdb", Shipped("Devices/ECAT_210.5.mdb"));
    ASSERT_TRUE(dict);
    ecat::RegisterGlobalModule(dict, sys.m_pGlobalModuleAgent.get());
    sys.m_pProjectModuleAgent->Add(ecat::BuildProjectModule(dict, "1"));
    sys.SetSelectedModule(sys.m_pProjectModuleAgent->GetAt(0));
    master = std::shared_ptr<ecat::CECATMaster>(OpenMaster(&sys).release());
    sys.SetMaster(master);
    sys.m_nStation = 1;
    sys.m_bConnected = 1;
    frame = std::make_unique<CNewScopeFrame>(ecatscope::SelectedSlaveScopeContext(sys), L("IDS_MainFrm_10"));
    view = frame->View();
    view->m_messageBox = [this](const QString& text, const QString&, bool) {
      said.push_back(text);
      return true;
    };
    column = dynamic_cast<CEcatScopeColumn*>(view->Controls());
    ASSERT_NE(column, nullptr);
    frame->resize(1400, 820);
    frame->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    frame.reset();
    sys.SetMaster(nullptr);
    master.reset();
    SetLanguageFilePath("");
    tw::SetDataFolder("");
    SegmentFixture::TearDown();
  }
  QPushButton* Button(int id) { return qobject_cast<QPushButton*>(column->Control(id)); }
  bool Said(const QString& part) const {
    for (const QString& s : said)
      if (s.contains(part)) return true;
    return false;
  }
  void Picture(QWidget* w, const QString& name) {
    const char* bin = std::getenv("TW_BINARY_DIR");
    const QString folder = QString::fromStdString(std::string(bin ? bin : ".") + "/artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + "/" + name));
  }
  void Picture(const QString& name) { Picture(frame.get(), name); }

  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  sim::RegisterMap* regs = nullptr;
  std::unique_ptr<CNewScopeFrame> frame;
  CNewScopeView* view = nullptr;
  CEcatScopeColumn* column = nullptr;
  std::vector<QString> said;
  TempDir dir;
};

}  // namespace

TEST_F(EcatScopeTest, TheColumnOffersTheSlavesChannelsAndThePresetsPickThem) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  // Channels 1 and 2 list neither DI nor DO, channel 3 DI, channel 4 DO.
  EXPECT_EQ(column->SourceList(0)->findText("DI"), -1);
  EXPECT_EQ(column->SourceList(0)->findText("DO"), -1);
  EXPECT_GE(column->SourceList(2)->findText("DI"), 0);
  EXPECT_EQ(column->SourceList(2)->findText("DO"), -1);
  EXPECT_GE(column->SourceList(3)->findText("DO"), 0);
  EXPECT_EQ(column->SourceList(3)->itemText(0), "NULL");
  // Position preset in layout 0: 131 and 133 on channels 3 and 4.
  Button(1181)->click();
  EXPECT_EQ(column->SourceList(2)->currentText(), QString::fromUtf8("反馈位置"));
  EXPECT_EQ(column->SourceList(3)->currentText(), QString::fromUtf8("位置偏差"));
  // Channel 3 on the DI word: the DI button, no analog controls.
  column->SourceList(2)->setCurrentIndex(column->SourceList(2)->findText("DI"));
  EXPECT_TRUE(Button(1215)->isEnabled());
  EXPECT_FALSE(column->Control(1213)->isEnabled());
  column->SourceList(2)->setCurrentIndex(column->SourceList(2)->findText(QString::fromUtf8("电机速度")));
  EXPECT_FALSE(Button(1215)->isEnabled());
  EXPECT_EQ(column->Control(1235)->metaObject()->className(), QString("QLineEdit"));
  EXPECT_EQ(qobject_cast<QLineEdit*>(column->Control(1236)) == nullptr, true);
  // The base frequency of the slave was read.
  EXPECT_TRUE(QTest::qWaitFor([&] { return column->BasePeriodMs() == 0.125; }, 3000));
  EXPECT_EQ(column->width(), 264);  // 275 x 96 / 100
  EXPECT_EQ(view->Plot()->width() % 10, 0);
  Picture("quillfen_scope.png");
}

TEST_F(EcatScopeTest, ACaptureEndsInTheUploadMessageAndStopsTheDrivesCapture) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  regs->Set16(0x3115, 2);  // the drive reports its record complete
  Button(1182)->click();   // speed preset: 134, 135, 136 (missing), 137 (missing)
  qobject_cast<QLineEdit*>(column->Control(1235))->setText("4");
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(QString::fromUtf8("读取采样数据失败")); }, 10000));
  EXPECT_EQ(regs->Get16(0x310A), 0);  // layout 0
  EXPECT_EQ(regs->Get16(0x310B), 4);
  EXPECT_EQ(regs->Get16(0x310C), (134 << 8) | 135);
  EXPECT_EQ(regs->Get16(0x3114), 1);
  // The capture stays open until the user stops it.
  EXPECT_EQ(view->m_state, 1);
  EXPECT_EQ(Button(1240)->text(), L("IDS_NewScopeView_50"));
  EXPECT_FALSE(Button(1241)->isEnabled());
  EXPECT_FALSE(Button(1239)->isEnabled());
  EXPECT_TRUE(Button(1240)->isEnabled());
  EXPECT_TRUE(Button(1240)->isVisible());
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->m_state == 0; }, 5000));
  EXPECT_EQ(regs->Get16(0x3114), 2);
  EXPECT_EQ(Button(1240)->text(), L("IDS_NewScopeView_45"));
  EXPECT_TRUE(Button(1241)->isEnabled());
  EXPECT_TRUE(Button(1239)->isEnabled());
  EXPECT_EQ(view->Plot()->GetSampleCount(), 0);
}

TEST_F(EcatScopeTest, ACaptureIsRefusedOfflineAndWithoutAnInterval) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  qobject_cast<QLineEdit*>(column->Control(1235))->setText("0");
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(L("IDS_NewScopeView_48")); }, 5000));
  EXPECT_EQ(view->m_state, 0);
  sys.m_bConnected = 0;
  said.clear();
  qobject_cast<QLineEdit*>(column->Control(1235))->setText("1");
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(L("IDS_NewScopeView_46")); }, 5000));
  EXPECT_EQ(view->m_state, 0);
  EXPECT_EQ(regs->Get16(0x3114), 0);  // nothing was started
}

TEST_F(EcatScopeTest, AContinuousRunStartsWithAtLeast60AndItsStopWritesAnEmptyRecord) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  qobject_cast<QLineEdit*>(column->Control(1235))->setText("20");
  Button(1241)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->m_state == 2; }, 5000));
  EXPECT_EQ(qobject_cast<QLineEdit*>(column->Control(1235))->text(), "60");
  EXPECT_EQ(regs->Get16(0x310A), 5);  // layout 0 streams in mode 5
  EXPECT_EQ(regs->Get16(0x310B), 60);
  EXPECT_EQ(regs->Get16(0x3114), 1);
  EXPECT_EQ(Button(1241)->text(), L("IDS_NewScopeView_63"));
  EXPECT_FALSE(Button(1240)->isEnabled());
  QTest::qWait(200);  // no frame ever arrives
  EXPECT_EQ(view->Plot()->GetSampleCount(), 0);
  Button(1241)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->m_state == 0; }, 5000));
  EXPECT_FALSE(view->IsStreaming());
  ASSERT_EQ(view->m_streamFiles.size(), 1u);
  std::ifstream file(view->m_streamFiles[0]);
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) ++lines;
  EXPECT_GT(lines, 0);  // the header lines
  EXPECT_EQ(Button(1241)->text(), L("IDS_NewScopeView_58"));
  EXPECT_TRUE(Button(1240)->isEnabled());
}

TEST_F(EcatScopeTest, TheTriggerDialogsChoiceGoesIntoTheCaptureSetUp) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  Button(1182)->click();  // speed preset: 速度指令 and 电机速度 on channels 1 and 2
  std::vector<std::string> objects;
  QString refused;
  double level = 150;
  column->m_runModal = [&](QDialog& d) {
    auto* t = qobject_cast<CNewTrigerDlg*>(&d);
    if (!t) return 0;
    for (const CTrigerObject& o : t->Objects()) objects.push_back(o.name);
    t->m_message = [&](const QString& text) { refused = text; };
    t->ObjectList(0)->setCurrentIndex(1);
    t->ConditionList(0)->setCurrentIndex(2);
    t->LevelEdit(0)->setText(QString::number(level));
    t->PercentEdit()->setText("50");
    if (level == 150) {
      t->show();
      QApplication::processEvents();
      Picture(t, "quillfen_scope_trigger.png");
    }
    t->accept();
    return t->result();
  };
  level = 20000;  // outside the channel's range
  Button(1239)->click();
  EXPECT_EQ(refused, QString::fromUtf8("速度指令超出范围[-10000, 10000]."));
  EXPECT_TRUE(ecatscope::Shared().TriggerUnset());
  // None, the two analog channels, nine inputs and five outputs, labelled
  // with the slave's functions.
  ASSERT_EQ(objects.size(), 17u);
  EXPECT_EQ(objects[1], "速度指令");
  EXPECT_EQ(objects[3].rfind("DI1: ", 0), 0u);
  EXPECT_EQ(objects[11].rfind("HDI2: ", 0), 0u);
  EXPECT_EQ(objects[16].rfind("DO5: ", 0), 0u);
  level = 150;
  Button(1239)->click();
  const std::array<int32_t, 6> expected = {0x0102, 150, 0, 0, 0, 500};
  EXPECT_EQ(ecatscope::Shared().trigger, expected);
  regs->Set16(0x3115, 2);
  qobject_cast<QLineEdit*>(column->Control(1235))->setText("1");
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(QString::fromUtf8("读取采样数据失败")); }, 10000));
  EXPECT_EQ(regs->Get16(0x310E), 0x0102);
  EXPECT_EQ(regs->Get32(0x310F), 150u);
  EXPECT_EQ(regs->Get16(0x3113), 500);
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->m_state == 0; }, 5000));
}

TEST_F(EcatScopeTest, ASeriesEndsAtItsFirstBlockWithTheMessagesAndNoRun) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  regs->Set16(0x3115, 2);
  qobject_cast<QLineEdit*>(column->Control(1235))->setText("2");
  CRepeatSingSampleDlg* dlg = nullptr;
  view->m_runModal = [&](QDialog& d) {
    dlg = qobject_cast<CRepeatSingSampleDlg*>(&d);
    d.show();
  };
  view->Action(32825)->trigger();
  ASSERT_NE(dlg, nullptr);
  dlg->m_quiet = true;
  dlg->CountEdit()->setText("3");
  dlg->StartButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->Messages().empty() && dlg->Messages().back() == "Sample out!"; }, 10000));
  ASSERT_GE(dlg->Messages().size(), 2u);
  EXPECT_NE(dlg->Messages()[dlg->Messages().size() - 2].find("读取采样数据失败"), std::string::npos);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->IsSampling(); }, 5000));
  EXPECT_TRUE(dlg->Runs().empty());
  EXPECT_TRUE(dlg->StartButton()->isEnabled());
  EXPECT_EQ(regs->Get16(0x310B), 2);
  dlg->close();
}

TEST_F(EcatScopeTest, TheDiButtonChoosesTheInputsWithTheSlavesLabelsAndColours) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  regs->Set16(0x0302, 2);  // DI2's function
  QComboBox* ch3 = column->SourceList(2);
  ch3->setCurrentIndex(ch3->findText("DI"));
  ASSERT_TRUE(Button(1215)->isEnabled());
  QString label;
  int rows = 0;
  column->m_runModal = [&](QDialog& d) {
    auto* dlg = dynamic_cast<CBitSelecDlg*>(&d);
    if (!dlg) return 0;
    rows = int(dlg->m_rows.size());
    label = dlg->m_rows[1]->GetFunctionText();
    dlg->m_rows[1]->Check()->setChecked(true);
    dlg->m_rows[7]->Check()->setChecked(true);
    dlg->show();
    QApplication::processEvents();
    Picture(dlg, "quillfen_scope_di_selection.png");
    dlg->accept();
    return int(QDialog::Accepted);
  };
  Button(1215)->click();
  EXPECT_EQ(rows, 9);
  EXPECT_EQ(label.left(4), "DI2:");
  const CBitChannelSel& di = ecatscope::Shared().di;
  EXPECT_EQ(di.bitset, 0x0082);
  ASSERT_EQ(di.names.size(), 2u);
  EXPECT_EQ(di.names[1].rfind("HDI1:", 0), 0u);
  EXPECT_EQ(di.colours, (std::vector<uint32_t>{Rgb(0, 128, 255), Rgb(255, 128, 0)}));
  EXPECT_EQ(ecatscope::Shared().GetChannelBits(1), 0x0082);
}
