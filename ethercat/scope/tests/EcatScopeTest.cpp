// The oscilloscope on simulated slaves over veth, as the EtherCAT program
// opens it for its selected slave: channel set-up in the column, then a
// capture and a series, which the slave records but whose upload ends in its
// failure path (a slave has no block read), a continuous run (no stream over
// EtherCAT), with no worker left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <fstream>
#include <set>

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
#include "../../../common/scope/qt/tests/ScopeTestPrompt.h"
#include "DataFolder.h"
#include "EcSimScope.h"
#include "ScopeSignals.h"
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
  // Slave 1 the linear model, slave 2 the rotary one, each with the drive's
  // oscilloscope; the scope opens on `station`.
  void Build(int station = 1) {
    EnsureApplication();
    if (!std::ifstream(Shipped("Devices/ECAT_210.5.mdb"))) GTEST_SKIP() << "the shipped data folder is not built";
    StartSegment(2);
    if (IsSkipped() || HasFatalFailure()) return;
    for (int i = 1; i <= 2; ++i) {
      ectest::PrepareReadyDrive(seg, i);
      sim::ScopeSimOptions o;
      o.speed = 20;
      scopes[i] = &ecsim::InstallSlaveScope(seg.Slave(i), o);
    }
    regs = &seg.Slave(station).Registers();
    SetLanguageFilePath(Shipped("Default.ini"));
    tw::SetDataFolder(dir.Path() + "/");
    ecatscope::Shared() = ecatscope::SharedScopeState{};
    const char* models[2] = {"ECAT_210.5.mdb", "ECAT_310.5.mdb"};
    for (int i = 0; i < 2; ++i) {
      auto dict = ecat::LoadGlobalModule(models[i], Shipped(std::string("Devices/") + models[i]));
      ASSERT_TRUE(dict);
      ecat::RegisterGlobalModule(dict, sys.m_pGlobalModuleAgent.get());
      sys.m_pProjectModuleAgent->Add(ecat::BuildProjectModule(dict, std::to_string(i + 1)));
    }
    sys.SetSelectedModule(sys.m_pProjectModuleAgent->GetAt(station - 1));
    master = std::shared_ptr<ecat::CECATMaster>(OpenMaster(&sys).release());
    sys.SetMaster(master);
    sys.m_nStation = static_cast<uint8_t>(station);
    sys.m_bConnected = 1;
    frame = std::make_unique<CNewScopeFrame>(ecatscope::SelectedSlaveScopeContext(sys), L("IDS_MainFrm_10"));
    view = frame->View();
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
  QLineEdit* Interval() { return qobject_cast<QLineEdit*>(column->Control(1235)); }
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
  ecsim::SlaveScope* scopes[3] = {nullptr, nullptr, nullptr};
  std::unique_ptr<CNewScopeFrame> frame;
  CNewScopeView* view = nullptr;
  CEcatScopeColumn* column = nullptr;
  std::vector<QString> said;
  ScopeTestPrompt prompt{[this](const QString& text) { said.push_back(text); }};
  TempDir dir;
};

}  // namespace

TEST_F(EcatScopeTest, TheColumnOffersTheSlavesChannelsAndThePresetsPickThem) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  // The toolbar's buttons in their order (0: a separator); the repeated
  // sampling and the wave folder are in its context menu.
  std::vector<int> bar;
  auto* toolBar = view->findChild<QToolBar*>("scopeToolBar");
  ASSERT_NE(toolBar, nullptr);
  for (QAction* a : toolBar->actions())
    if (!a->isSeparator() && a->data().isValid()) bar.push_back(a->data().toInt());
    else if (a->isSeparator()) bar.push_back(0);
  const std::vector<int> expected{2000, 2001, 32862, 0, 2003, 2004, 2005, 2006, 32843, 32817, 0, 2002, 2008};
  EXPECT_EQ(bar, expected);
  ASSERT_NE(view->Action(32825), nullptr);
  ASSERT_NE(view->Action(2040), nullptr);
  // Channels 1 and 2 list neither DI nor DO, channel 3 DI, channel 4 DO.
  EXPECT_EQ(column->SourceList(0)->findText("DI"), -1);
  EXPECT_EQ(column->SourceList(0)->findText("DO"), -1);
  EXPECT_GE(column->SourceList(2)->findText("DI"), 0);
  EXPECT_EQ(column->SourceList(2)->findText("DO"), -1);
  EXPECT_GE(column->SourceList(3)->findText("DO"), 0);
  EXPECT_EQ(column->SourceList(3)->itemText(0), "NULL");
  // Position preset in layout 0: 128, 129, 131 and 133 on channels 1 to 4.
  Button(1181)->click();
  EXPECT_EQ(column->SourceList(0)->currentText(), QString::fromUtf8("位置指令增量"));
  EXPECT_EQ(column->SourceList(1)->currentText(), QString::fromUtf8("反馈位置增量"));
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
  // Without a scope.ini: interval 1, a division of 100 samples, four colours apart.
  EXPECT_EQ(Interval()->text(), "1");
  EXPECT_EQ(view->TimeDivBox()->currentText(), "12.500");
  EXPECT_EQ(view->Plot()->m_last - view->Plot()->m_first, 1000);  // the plot spans ten of them
  EXPECT_DOUBLE_EQ(view->Plot()->m_samplePeriod, 0.125);
  std::set<uint32_t> colours;
  for (int k = 0; k < 4; ++k) colours.insert(view->Plot()->m_ch[size_t(k)].m_colour);
  EXPECT_EQ(colours.size(), 4u);
  EXPECT_EQ(colours.count(Rgb(255, 255, 255)), 0u);
  EXPECT_EQ(column->width(), 264);  // 275 x 96 / 100
  EXPECT_EQ(view->Plot()->width() % 10, 0);
  Picture("quillfen_scope.png");
}

// The slave records the position preset's four channels; a slave has no
// block read of its sample memory, so the upload ends at its first block
// with the upload message, soon after the slave reports the record complete.
TEST_F(EcatScopeTest, APositionCaptureOnSlave2SetsUpAllFourChannelsAndEndsInTheUploadMessage) {
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  Button(1181)->click();  // position preset: 128, 129, 131, 133
  Interval()->setText("4");
  QElapsedTimer took;
  took.start();
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(QString::fromUtf8("读取采样数据失败")); }, 10000))
      << (said.empty() ? QString() : said.back()).toStdString();
  EXPECT_LT(took.elapsed(), 8000);
  EXPECT_EQ(said.size(), 1u);
  EXPECT_EQ(regs->Get16(0x310A), 0);  // layout 0
  EXPECT_EQ(regs->Get16(0x310B), 4);
  EXPECT_EQ(regs->Get16(0x310C), (128 << 8) | 129);
  EXPECT_EQ(regs->Get16(0x310D), (131 << 8) | 133);
  const sim::ScopeCaptureTruth truth = scopes[2]->Sequence().LastCapture();
  EXPECT_TRUE(truth.complete);
  const char* names[4] = {"位置指令增量", "反馈位置增量", "反馈位置", "位置偏差"};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(column->SourceList(k)->currentText(), QString::fromUtf8(names[k])) << "channel " << k + 1;
  EXPECT_EQ(view->Plot()->GetSampleCount(), 0);  // nothing that was not read is shown
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->m_state == 0; }, 5000));
  Picture("quillfen_scope_capture.png");
  EXPECT_EQ(regs->Get16(0x3114), 2);
}

TEST_F(EcatScopeTest, AFailedBlockEndsInTheUploadMessageAndTheStopEndsTheDrivesCapture) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  Button(1182)->click();   // speed preset: 134, 135, 136, 137
  Interval()->setText("4");
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(QString::fromUtf8("读取采样数据失败")); }, 10000));
  EXPECT_EQ(said.size(), 1u);
  EXPECT_EQ(regs->Get16(0x310C), (134 << 8) | 135);
  EXPECT_EQ(regs->Get16(0x310D), (136 << 8) | 137);
  // The message names the reason in words, and the capture is over: the
  // window idle, the slave's capture stopped, as after the user's stop.
  EXPECT_EQ(said[0], L("IDS_NewScopeView_144"));
  EXPECT_FALSE(said[0].contains(QString::fromUtf8("错误代码")));
  EXPECT_EQ(view->m_state, 0);
  EXPECT_EQ(regs->Get16(0x3114), 2);
  EXPECT_EQ(Button(1240)->text(), L("IDS_NewScopeView_45"));
  EXPECT_TRUE(Button(1240)->isEnabled());
  EXPECT_TRUE(Button(1241)->isEnabled());
  EXPECT_TRUE(Button(1239)->isEnabled());
  EXPECT_FALSE(view->Progress()->isVisible());
  EXPECT_EQ(view->Plot()->GetSampleCount(), 0);
  Picture("quillfen_scope_upload_failed.png");
  // A new capture starts from there and ends the same way.
  said.clear();
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(L("IDS_NewScopeView_144")) && view->m_state == 0; }, 10000));
}

// The single-sampling button stops a capture whose start is still under way
// on the view's queue: the stop is not refused as busy, the start goes no
// further, and the slave's capture is stopped after what the start wrote.
TEST_F(EcatScopeTest, TheSingleButtonStopsACaptureStillStarting) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  regs->Set16(0x3114, 0);
  std::vector<int> states;
  QObject::connect(view, &CNewScopeView::StateChanged, [&] { states.push_back(view->m_state); });
  Button(1240)->click();
  ASSERT_TRUE(view->IsStarting());
  EXPECT_EQ(Button(1240)->text(), L("IDS_NewScopeView_50")) << "the button now stops";
  Button(1240)->click();
  EXPECT_FALSE(view->IsStarting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsStopping(); }, 5000));
  QTest::qWait(300);
  EXPECT_EQ(view->m_state, 0);
  EXPECT_EQ(std::count(states.begin(), states.end(), 1), 0) << "no capture after the stop";
  EXPECT_EQ(regs->Get16(0x3114), 2);
  EXPECT_TRUE(said.empty()) << said.front().toStdString();
  EXPECT_EQ(Button(1240)->text(), L("IDS_NewScopeView_45"));
  EXPECT_TRUE(Button(1240)->isEnabled());
}

TEST_F(EcatScopeTest, ACaptureIsRefusedOfflineAndWithoutAnInterval) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  // The settings gave 0; a message box takes the focus from the edit the
  // refusal focused, as a real one does.
  prompt.m_onShow = [this](const QString& text) {
    said.push_back(text);
    if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
  };
  Interval()->setText("0");
  Interval()->setModified(false);
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(L("IDS_NewScopeView_48")); }, 5000));
  QTest::qWait(300);
  EXPECT_EQ(said.size(), 1u) << said.back().toStdString();  // one message, nothing after it
  EXPECT_EQ(Interval()->text(), "0");
  EXPECT_EQ(view->m_state, 0);
  // A 0 the user types is refused when the edit is left.
  said.clear();
  Interval()->setFocus();
  QTest::keyClick(Interval(), Qt::Key_Backspace);
  QTest::keyClick(Interval(), Qt::Key_0);
  Interval()->clearFocus();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], L("IDS_NewScopeView_110"));
  EXPECT_EQ(Interval()->text(), "1");
  // A new interval gives the empty time axis its divisions.
  Interval()->setFocus();
  QTest::keyClick(Interval(), Qt::Key_4);
  Interval()->clearFocus();
  EXPECT_EQ(Interval()->text(), "14");
  EXPECT_EQ(view->TimeDivBox()->currentText(), "175.000");
  sys.m_bConnected = 0;
  said.clear();
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(L("IDS_NewScopeView_46")); }, 5000));
  EXPECT_EQ(view->m_state, 0);
  EXPECT_EQ(regs->Get16(0x3114), 0);  // nothing was started
}

// No stream frame reaches the view over EtherCAT: the start says so and
// leaves the slave, the window and the wave folder as they were.
TEST_F(EcatScopeTest, AContinuousRunIsRefusedWithItsReasonAndWritesNoFile) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  said.clear();
  Button(1241)->click();
  QTest::qWait(200);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].contains(QString::fromUtf8("连续采样无法显示或保存波形"))) << said[0].toStdString();
  // Captures and series fail over EtherCAT as well: neither is advised.
  EXPECT_FALSE(said[0].contains(QString::fromUtf8("单次采样")));
  EXPECT_FALSE(said[0].contains(QString::fromUtf8("重复采样")));
  EXPECT_EQ(view->m_state, 0);
  EXPECT_FALSE(view->IsStreaming());
  EXPECT_EQ(regs->Get16(0x3114), 0);  // nothing started on the slave
  EXPECT_EQ(Button(1241)->text(), L("IDS_NewScopeView_58"));
  EXPECT_TRUE(Button(1240)->isEnabled());
  EXPECT_TRUE(view->m_streamFiles.empty());
  const QDir waves(QString::fromStdString(dir.Path() + "/WaveFiles"));
  EXPECT_TRUE(!waves.exists() || waves.entryList(QDir::Files).isEmpty());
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
  said.clear();
  Button(1239)->click();
  if (!said.empty()) refused = said.back();
  EXPECT_EQ(refused, QString::fromUtf8("速度指令超出范围[-10000, 10000]."));
  EXPECT_TRUE(ecatscope::Shared().TriggerUnset());
  // None, the four analog channels, nine inputs and five outputs, labelled
  // with the slave's functions.
  ASSERT_EQ(objects.size(), 19u);
  EXPECT_EQ(objects[1], "速度指令");
  EXPECT_EQ(objects[5].rfind("DI1: ", 0), 0u);
  EXPECT_EQ(objects[13].rfind("HDI2: ", 0), 0u);
  EXPECT_EQ(objects[18].rfind("DO5: ", 0), 0u);
  level = 150;
  Button(1239)->click();
  const std::array<int32_t, 6> expected = {0x0102, 150, 0, 0, 0, 500};
  EXPECT_EQ(ecatscope::Shared().trigger, expected);
  qobject_cast<QLineEdit*>(column->Control(1235))->setText("1");
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said(QString::fromUtf8("读取采样数据失败")); }, 10000));
  EXPECT_EQ(regs->Get16(0x310E), 0x0102);
  EXPECT_EQ(regs->Get32(0x310F), 150u);
  EXPECT_EQ(regs->Get16(0x3113), 500);
  // The slave triggered on the speed command's step through 150.
  const sim::ScopeCaptureTruth truth = scopes[1]->Sequence().LastCapture();
  EXPECT_EQ(truth.triggerSample, sim::kStepAt);
  Button(1240)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->m_state == 0; }, 5000));
}

TEST_F(EcatScopeTest, ASeriesEndsAtItsFirstBlockWithTheMessagesAndNoRun) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  Interval()->setText("2");
  CRepeatSingSampleDlg* dlg = nullptr;
  view->m_runModal = [&](QDialog& d) {
    dlg = qobject_cast<CRepeatSingSampleDlg*>(&d);
    d.show();
  };
  view->Action(32825)->trigger();
  ASSERT_NE(dlg, nullptr);
  said.clear();
  dlg->CountEdit()->setText("2");
  dlg->StartButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !said.empty() && said.back() == "Sample out!"; }, 10000));
  ASSERT_GE(said.size(), 2u);
  EXPECT_TRUE(said[said.size() - 2].contains(QString::fromUtf8("读取采样数据失败"))) << said[said.size() - 2].toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->IsSampling(); }, 5000));
  EXPECT_TRUE(dlg->Runs().empty());
  EXPECT_EQ(regs->Get16(0x310B), 2);
  EXPECT_TRUE(dlg->StartButton()->isEnabled());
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
    // The rows show their pins at once and the slave's labels when read.
    if (rows > 1) QTest::qWaitFor([&] { return dlg->m_rows[1]->GetFunctionText().startsWith("DI2:"); }, 5000);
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
