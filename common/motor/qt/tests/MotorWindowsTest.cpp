// The motor parameter dialogs and the motor setup wizard on the simulated
// drive (a shipped model's catalogue and register map), with pictures of
// every wizard page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <fstream>

#include "CDDLFeedBackSettingDlg.h"
#include "CDDRFeedBackSettingDlg.h"
#include "CFeedbackChildDlg.h"
#include "CMotorListCtrl.h"
#include "CMotorParamDlg.h"
#include "CMotorOverloadSettingDialog.h"
#include "CListCtrlEdit.h"
#include "COverloadCurveChart.h"
#include "CMotorParamPage.h"
#include "CMotorSetupWizardDialog.h"
#include "CMotorStepDiagram.h"
#include "common/ini/GbkText.h"
#include "COverloadPage.h"
#include "CProgressCustomDlg.h"
#include "CScriptedPrompt.h"
#include "CThread.h"
#include "DriveServices.h"
#include "ModalHelpers.h"
#include "NotNumberTexts.h"
#include "MotorSequence.h"
#include "ParamsFixture.h"
#include "ProtectedAccess.h"
#include "TempDir.h"
#include "ThreadStall.h"

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "motor_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

void SavePicture(QWidget* w, const QString& name) {
  QDir().mkpath(TW_ARTIFACT_DIR);
  w->show();
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
}

QString U(const char* s) { return QString::fromUtf8(s); }

class MotorWindows : public ParamsDriveTest {
 protected:
  void SetUp() override {
    App();
    ParamsDriveTest::SetUp();
    if (HasFatalFailure()) return;
    sim::MotorOptions o;
    o.storeMs = o.readyMs = 100;
    o.identifyMs = 300;
    seq = sim::InstallMotorSequence(m_sim.Registers(), o);
    m_sys->m_nConnected = 1;
  }
  MotorWindowContext Context(bool ddl, bool ddr, MotorWizardForm form = MotorWizardForm::kTarnwick) {
    MotorWindowContext c;
    c.link.access = m_sys->GetDriveAccess();
    c.link.catalogue = m_sys.get();
    c.link.unlockValue = kProtectedAccessUnlockValue;
    c.link.readyLimitMs = 1500;
    c.form = form == MotorWizardForm::kQuillfen ? motor::QuillfenMotorForm(ddl) : motor::TarnwickMotorForm(ddl, ddr);
    c.wizardForm = form;
    c.directDriveLinear = ddl;
    c.directDriveRotary = ddr;
    c.lang = [](const std::string& key) { return key; };
    c.storeMotorParameters = [](QWidget*, const QueueRun&, std::function<void()> end) { end(); };
    return c;
  }
  std::vector<uint32_t> Writes(uint16_t reg) { return requestlog::WritesTo(m_sim.RequestLog(), reg); }
  QStringList Shown() const {
    QStringList out;
    for (const auto& s : prompt.shown) out << s.text;
    return out;
  }
  // The wizard's first reads, the dialog's or the card's drive work, are over.
  static bool ReadsOver(const CMotorSetupWizardDialog& w) {
    return twtest::WaitFor([&] { return !w.Reading(); }, 20000);
  }
  template <class W>
  static bool Done(const W& w) {
    return twtest::WaitFor([&] { return !w.Busy(); }, 30000);
  }
  std::shared_ptr<sim::MotorSequence> seq;
  CScriptedPrompt prompt;
};

TEST_F(MotorWindows, WizardStepsBackNextAndFinish) {
  m_sys->m_nConnected = 0;  // offline: defaults, no drive traffic
  MotorWindowContext c = Context(true, false);
  m_sim.ClearRequestLog();
  CMotorSetupWizardDialog w(c);
  EXPECT_TRUE(m_sim.RequestLog().empty());
  ASSERT_EQ(w.PageCount(), 3);
  EXPECT_EQ(w.Page(0)->objectName(), "6052");
  EXPECT_FALSE(w.BackButton()->isEnabled());
  EXPECT_EQ(w.Diagram()->BoxColour(0), CMotorStepDiagram::kGreen);
  w.OnBack();  // refused on step 1 even when sent
  EXPECT_EQ(w.CurrentStep(), 0);

  auto* motorPage = static_cast<CMotorParamPage*>(w.Page(0));
  const std::pair<int, const char*> entries[] = {{6485, "2.8"},  {6489, "8.4"},  {6487, "150"}, {6491, "2000"},
                                                 {6498, "1000"}, {6493, "2.5"},  {6504, "32"},  {6505, "35"},
                                                 {6495, "2.000"}, {6497, "11.00"}};
  for (auto [id, text] : entries) motorPage->Field(id)->setText(text);
  SavePicture(&w, "motor-wizard-linear-1.png");
  // A rated speed outside P0017's range keeps step 1.
  motorPage->Field(6498)->setText("20000");
  w.OnNext();
  EXPECT_EQ(w.CurrentStep(), 0);
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_TRUE(prompt.shown.back().text.contains(U("超出设定范围")));
  // A text that is not wholly one finite number keeps step 1 with the
  // field's message, whatever number its start reads as.
  for (const char* text : {"", "abc", "1000abc", "nan", "inf", "-inf", "1e309", "1000,5"}) {
    SCOPED_TRACE(text);
    motorPage->Field(6498)->setText(text);
    prompt.shown.clear();
    w.OnNext();
    EXPECT_EQ(w.CurrentStep(), 0);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, CDriveWindow::NotANumber());
  }
  motorPage->Field(6498)->setText("1000");
  w.OnNext();
  ASSERT_EQ(w.CurrentStep(), 1);
  EXPECT_TRUE(w.BackButton()->isEnabled());
  EXPECT_EQ(w.Diagram()->BoxColour(0), CMotorStepDiagram::kGrey);
  EXPECT_EQ(w.Diagram()->BoxColour(1), CMotorStepDiagram::kGreen);
  SavePicture(&w, "motor-wizard-linear-2.png");
  w.OnNext();
  ASSERT_EQ(w.CurrentStep(), 2);
  EXPECT_EQ(w.NextButton()->text(), U("完成"));
  SavePicture(&w, "motor-wizard-linear-3.png");
  w.OnBack();
  EXPECT_EQ(w.NextButton()->text(), U("下一步"));
  w.OnNext();
  EXPECT_EQ(w.NextButton()->text(), U("完成"));

  auto* overload = static_cast<COverloadPage*>(w.Page(2));
  overload->Radio(6613)->click();  // U-shaped: 90 and locked
  EXPECT_EQ(overload->Gain()->text(), "90");
  EXPECT_FALSE(overload->Gain()->isEnabled());
  overload->Radio(6616)->click();
  EXPECT_TRUE(overload->Gain()->isEnabled());
  overload->Gain()->setText("500");
  w.OnNext();
  EXPECT_EQ(w.result(), 0);
  EXPECT_TRUE(w.Values().empty());
  overload->Gain()->setText("90");
  w.OnNext();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  const ParameterValueMap& v = w.Values();
  EXPECT_DOUBLE_EQ(v.at("P0022"), 1.0);  // line 2.000 collected per phase
  EXPECT_DOUBLE_EQ(v.at("P0023"), 5.5);
  EXPECT_DOUBLE_EQ(v.at("P0024"), 5.5);
  EXPECT_DOUBLE_EQ(v.at("P0017"), 1000);
  EXPECT_DOUBLE_EQ(v.at("P0814"), 90);
  EXPECT_DOUBLE_EQ(v.at("P0823"), 90);
  EXPECT_DOUBLE_EQ(v.at("P0100"), 31110);  // offline: incremental ABZ
  EXPECT_EQ(v.count("P0005"), 1u);
  EXPECT_EQ(v.size(), 18u);  // exactly the three pages' entries
}

TEST_F(MotorWindows, WizardPagesReadTheDriveOnline) {
  auto& r = m_sim.Registers();
  r.Set16(0x0100, 31227);  // P0100: absolute, 26-bit
  r.Set16(0x0016, 1500);   // P0022 1.500 -> line 3.000
  r.Set16(0x080E, 80);
  MotorWindowContext c = Context(true, false);
  m_sim.ClearRequestLog();
  CMotorSetupWizardDialog w(c);
  EXPECT_FALSE(w.NextButton()->isEnabled()) << "no step before the pages are read";
  ASSERT_TRUE(ReadsOver(w));
  EXPECT_EQ(Writes(0x0500).size(), 3u);  // one unlock per page
  auto* motorPage = static_cast<CMotorParamPage*>(w.Page(0));
  EXPECT_EQ(motorPage->Field(6495)->text(), "3.000");
  EXPECT_EQ(motorPage->Field(6485)->text(), "2.80");
  auto* feedback = static_cast<CDDLFeedBackSettingDlg*>(w.Page(1));
  EXPECT_EQ(feedback->Lists().type->currentIndex(), 1);
  EXPECT_EQ(feedback->Lists().resolution->currentText(), U("26位"));
  EXPECT_EQ(static_cast<COverloadPage*>(w.Page(2))->Gain()->text(), "80");
  // The identification replaces the line fields with the drive's result.
  motorPage->Field(6493)->setText("3.33");
  motorPage->OnIdentify();
  EXPECT_FALSE(motorPage->IdentifyButton()->isEnabled());
  ASSERT_TRUE(twtest::WaitFor([&] { return motorPage->IdentifyButton()->isEnabled(); }, 20000));
  EXPECT_EQ(motorPage->Field(6495)->text(), "2.840");
  EXPECT_EQ(motorPage->Field(6497)->text(), "12.30");
  EXPECT_EQ(motorPage->Field(6493)->text(), "3.33");
  // Reaching step 2 keeps the drive's absolute 26-bit choice.
  w.OnNext();
  ASSERT_EQ(w.CurrentStep(), 1);
  EXPECT_EQ(feedback->Lists().resolution->currentText(), U("26位"));
  // A drive not ready refuses the identification.
  r.Set16(0x2028, 0x2000);
  w.OnBack();
  motorPage->OnIdentify();
  ASSERT_TRUE(twtest::WaitFor([&] { return motorPage->IdentifyButton()->isEnabled(); }, 20000));
  EXPECT_EQ(prompt.shown.back().text, U("伺服处于非Rdy状态，无法启动辨识！"));
}

class RotaryMotorWindows : public MotorWindows {
 protected:
  std::string Database() const override { return "ECAT_310.5.mdb"; }
};

TEST_F(RotaryMotorWindows, RotaryPageSet) {
  m_sim.Registers().Set16(0x0100, 21120);
  m_sim.Registers().Set16(0x0015, 5);  // P0021 pole pairs
  CMotorSetupWizardDialog w(Context(false, true));
  ASSERT_TRUE(ReadsOver(w));
  EXPECT_EQ(w.Page(0)->objectName(), "6811");
  EXPECT_EQ(w.Page(1)->objectName(), "6810");
  EXPECT_EQ(w.Page(2)->objectName(), "6079");
  auto* feedback = static_cast<CDDRFeedBackSettingDlg*>(w.Page(1));
  EXPECT_EQ(feedback->Lists().signal->currentText(), U("增量式正余弦"));
  EXPECT_TRUE(feedback->Lists().resolution->isHidden());
  // The back-EMF aid.
  auto* page = static_cast<CMotorParamPage*>(w.Page(0));
  EXPECT_EQ(page->Field(6818)->text(), "5");
  page->findChild<QRadioButton*>("6876")->click();
  QTest::keyClicks(page->Field(6508), "1.00");
  EXPECT_EQ(page->Field(6507)->text(), "181.38");
  SavePicture(&w, "motor-wizard-rotary-1.png");
  w.OnNext();
  ASSERT_EQ(w.CurrentStep(), 1);
  SavePicture(&w, "motor-wizard-rotary-2.png");
  w.OnNext();
  ASSERT_EQ(w.CurrentStep(), 2);
  SavePicture(&w, "motor-wizard-rotary-3.png");
  w.OnNext();
  ASSERT_EQ(w.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(w.Values().at("P0100"), 21120);
  EXPECT_DOUBLE_EQ(w.Values().at("P0025"), 181.38);
  EXPECT_EQ(w.Values().count("P0105"), 1u);
}

// The phase back-EMF typed in place of the line one: a text that is no
// number gives the line field no value (never the conversion of 0) and 下一步
// refuses it with the field's message, the wizard staying on its page.
TEST_F(RotaryMotorWindows, APhaseBackEmfThatIsNoNumberIsRefused) {
  m_sim.Registers().Set16(0x0100, 21120);
  CMotorSetupWizardDialog w(Context(false, true));
  ASSERT_TRUE(ReadsOver(w));
  auto* page = static_cast<CMotorParamPage*>(w.Page(0));
  page->findChild<QRadioButton*>("6876")->click();
  QLineEdit* phase = page->Field(6508);
  const auto type = [phase](const QString& text) {
    phase->setText(text);
    emit phase->textEdited(text);
  };
  for (const std::string& text : TextsThatAreNoDecimal()) {
    SCOPED_TRACE("'" + text + "'");
    type("1.00");
    ASSERT_EQ(page->Field(6507)->text(), "181.38");
    type(QString::fromStdString(text));
    if (!text.empty()) EXPECT_EQ(page->Field(6507)->text(), "") << "the line field took a value";
    prompt.shown.clear();
    w.OnNext();
    EXPECT_EQ(w.CurrentStep(), 0);
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().text, CDriveWindow::NotANumber());
  }
}

TEST_F(MotorWindows, QuillfenPageSet) {
  m_sim.Registers().Set16(0x0115, 0x001B);  // P0121: pulse with Z, Hall, phase bit 4
  CMotorSetupWizardDialog w(Context(true, false, MotorWizardForm::kQuillfen));
  ASSERT_TRUE(ReadsOver(w));
  auto* feedback = static_cast<CDDLFeedBackSettingDlg*>(w.Page(1));
  EXPECT_EQ(feedback->Kind()->currentText(), U("AB脉冲带Z"));
  EXPECT_TRUE(feedback->Hall()->isChecked());
  SavePicture(&w, "motor-wizard-ecat-1.png");
  w.OnNext();
  ASSERT_EQ(w.CurrentStep(), 1);
  SavePicture(&w, "motor-wizard-ecat-2.png");
  w.OnNext();
  ASSERT_EQ(w.CurrentStep(), 2);
  SavePicture(&w, "motor-wizard-ecat-3.png");
  w.OnNext();
  ASSERT_EQ(w.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(w.Values().at("P0121"), 0x1B);  // the phase-order bit kept
  EXPECT_EQ(w.Values().count("P0030"), 1u);
  EXPECT_EQ(w.Values().count("P0123"), 0u);
  EXPECT_EQ(w.Values().count("P0025"), 0u);
}

TEST_F(MotorWindows, RotaryDialogUploadDownloadAndFiles) {
  MotorWindowContext c = Context(false, false);
  bool stored = false;
  c.storeMotorParameters = [&](QWidget*, const QueueRun&, std::function<void()> end) {
    stored = true;
    end();
  };
  CMtDlg dlg(c);
  const MotorParamRows& rows = dlg.Rows();
  ASSERT_GT(rows.size(), 10u);
  EXPECT_TRUE(dlg.Button(CMotorParamDlg::kUploadId)->isEnabled());
  m_sim.Registers().Set16(0x000B, 455);
  dlg.OnListClick(1, 0);  // check the row of P0001? the second row
  const std::string code = rows[1].code;
  EXPECT_TRUE(rows[1].checked);
  m_sim.ClearRequestLog();
  dlg.OnUpload();
  ASSERT_TRUE(Done(dlg));
  EXPECT_EQ(Writes(0x2006), std::vector<uint32_t>{2});
  EXPECT_EQ(prompt.shown.back().text, "IDS_MtDlg_44");
  // An edited value is checked and turns its cell grey.
  dlg.SetParamValue(0, 300);
  EXPECT_TRUE(rows[0].checked);
  EXPECT_EQ(dlg.List()->item(0, 3)->background().color(), QColor(168, 168, 168));
  SavePicture(&dlg, "motor-parameters.png");
  // The table fits its window: every column without a horizontal scroll.
  dlg.show();
  QApplication::processEvents();
  EXPECT_FALSE(dlg.List()->horizontalScrollBar()->isVisible());
  EXPECT_LE(dlg.List()->horizontalScrollBar()->maximum(), 0);
  dlg.hide();
  m_sim.ClearRequestLog();
  dlg.OnDownload();
  ASSERT_TRUE(Done(dlg));
  EXPECT_TRUE(stored);
  EXPECT_FALSE(Writes(rows[0].code == "P0011" ? 0x000B : 0x0500).empty());

  // Save, change, open again: values restored and every row checked.
  TempDir dir;
  MotorFileChooser& chooser = MotorFileChooser::Instance();
  const auto keepOpen = chooser.open;
  const auto keepSave = chooser.save;
  const QString path = QString::fromStdString(dir.File("a.motor"));
  chooser.save = [&](QWidget*, const QString&, const QString&, const QString&, const QString&, const QString&) {
    return path;
  };
  chooser.open = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
  dlg.OnSave();
  dlg.SetParamValue(0, 1);
  dlg.OnOpen();
  chooser.open = keepOpen;
  chooser.save = keepSave;
  EXPECT_EQ(rows[0].value, 300);
  for (const MotorParamRow& r : rows) EXPECT_TRUE(r.checked) << r.code;
}

TEST_F(MotorWindows, LinearDialogTakesTheWizardValues) {
  MotorWindowContext c = Context(true, false);
  c.runWizard = [](QWidget*, ParameterValueMap& v) {
    v = {{"P0011", 3.5}, {"P0814", 90}};
    return true;
  };
  CMotorLineDlg dlg(c);
  ASSERT_EQ(dlg.Rows().size(), 19u);
  ASSERT_NE(dlg.Button(CMotorParamDlg::kWizardId), nullptr);
  // No: only the list.
  prompt.answers = {CPrompt::kIdNo};
  m_sim.ClearRequestLog();
  dlg.OnMotorSetup();
  ASSERT_TRUE(Done(dlg));
  EXPECT_TRUE(Writes(0x000B).empty());
  EXPECT_EQ(dlg.Rows()[0].value, 350);
  EXPECT_FALSE(dlg.Rows()[0].checked);
  // Yes: written, the ready wait, the restart question.
  prompt.answers = {CPrompt::kIdYes, CPrompt::kIdYes};
  prompt.shown.clear();
  dlg.OnMotorSetup();
  ASSERT_TRUE(Done(dlg));
  EXPECT_EQ(Writes(0x000B), std::vector<uint32_t>{350});
  EXPECT_EQ(Writes(0x2004), std::vector<uint32_t>{1});
  EXPECT_TRUE(Shown().last().contains(U("重新上电")));
  // A download whose ready flag never comes back ends at the limit.
  seq->Options().readyStuck = true;
  ASSERT_TRUE(m_sys->GetDriveAccess()->WriteRegister16(0x2004, 1, 10));
  prompt.shown.clear();
  dlg.OnSelectAll();
  dlg.findChild<QCheckBox*>("1279")->setChecked(true);
  dlg.OnSelectAll();
  dlg.OnDownload();
  ASSERT_TRUE(Done(dlg));
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_TRUE(prompt.shown.back().text.contains(U("超时")));

  {
    // A file replaces the rows, all unticked: the select-all box follows.
    TempDir dir;
    const std::string path = dir.File("a.lmotor");
    std::ofstream(path, std::ios::binary) << "P0011 3.5\r\nP0814 90\r\n";
    MotorFileChooser& chooser = MotorFileChooser::Instance();
    const auto keepOpen = chooser.open;
    chooser.open = [&](QWidget*, const QString&, const QString&, const QString&) { return QString::fromStdString(path); };
    auto* all = dlg.findChild<QCheckBox*>("1279");
    ASSERT_NE(all, nullptr);
    all->setChecked(true);
    dlg.OnSelectAll();
    dlg.OnOpen();
    chooser.open = keepOpen;
    ASSERT_EQ(dlg.Rows().size(), 2u);
    for (const MotorParamRow& r : dlg.Rows()) EXPECT_FALSE(r.checked) << r.code;
    EXPECT_FALSE(all->isChecked());
  }
}

}  // namespace

namespace {

TEST_F(MotorWindows, OverloadCurveCardUploadEditFilesAndDownload) {
  MotorWindowContext c = Context(false, false);
  CMotorOverloadSettingDialog card(c);
  card.resize(1100, 620);
  EXPECT_TRUE(card.Control(CMotorOverloadSettingDialog::IDC_MOTOR)->isEnabled());
  ASSERT_NE(seq, nullptr);
  seq->Options().curveMs = 100;
  // A fresh drive's store holds its factory curve: times that fall with the current.
  static_cast<QRadioButton*>(card.Control(CMotorOverloadSettingDialog::IDC_DRIVE))->setChecked(true);
  card.OnUpload();
  ASSERT_TRUE(Done(card));
  ASSERT_EQ(card.List()->rowCount(), 55);
  EXPECT_EQ(card.List()->item(0, 2)->text().toDouble(), 310.1) << card.List()->item(0, 2)->text().toStdString();
  EXPECT_EQ(card.List()->item(54, 2)->text().toDouble(), 4.9);
  SavePicture(&card, "motor-overload-card-factory.png");
  // The motor's store holds a curve: the upload gives 55 points.
  OverloadCurveData stored;
  stored.motorId = 12;
  stored.power = 0.75;
  for (int i = 0; i < 55; ++i) stored.points.push_back({i + 1, 0, 300.0 - 5 * i});
  ASSERT_NE(seq, nullptr);
  seq->SetCurveStore(1, overload::EncodeBlock(stored));
  seq->Options().curveMs = 100;
  static_cast<QRadioButton*>(card.Control(CMotorOverloadSettingDialog::IDC_MOTOR))->setChecked(true);
  card.OnUpload();
  ASSERT_TRUE(Done(card));
  ASSERT_EQ(card.Curve().points.size(), 55u);
  EXPECT_EQ(card.List()->rowCount(), 55);
  EXPECT_EQ(card.List()->item(54, 1)->text(), "460.6");
  EXPECT_EQ(card.Chart()->Points().size(), 55u);
  EXPECT_EQ(prompt.shown.back().text, U("上传过载曲线成功！"));
  SavePicture(&card, "motor-overload-card.png");
  // Editing a time: refused above the previous row's time, taken within.
  card.List()->OpenEditor(1, 2);
  card.List()->Editor()->setText("400");
  card.List()->CloseEditor();
  EXPECT_DOUBLE_EQ(card.Curve().points[1].time, 295.0);
  EXPECT_TRUE(prompt.shown.back().text.startsWith(U("当前电流的过载时间范围")));
  card.List()->OpenEditor(1, 2);
  card.List()->Editor()->setText("297.5");
  card.List()->CloseEditor();
  EXPECT_DOUBLE_EQ(card.Curve().points[1].time, 297.5);
  EXPECT_EQ(card.List()->item(1, 2)->text(), "297.5");
  // The compressed preview leaves the curve alone.
  static_cast<QLineEdit*>(card.Control(CMotorOverloadSettingDialog::IDC_COMPRESSION))->setText("50");
  static_cast<QLineEdit*>(card.Control(CMotorOverloadSettingDialog::IDC_GAIN))->setText("200");
  card.OnPreview();
  EXPECT_DOUBLE_EQ(card.Chart()->Points()[0].first, 57.5);
  EXPECT_DOUBLE_EQ(card.Chart()->Points()[0].second, 600);
  EXPECT_DOUBLE_EQ(card.Curve().points[0].time, 300);
  // Save and load: the file keeps ID, value and points.
  TempDir dir;
  MotorFileChooser& chooser = MotorFileChooser::Instance();
  const auto keepOpen = chooser.open;
  const auto keepSave = chooser.save;
  const QString path = QString::fromStdString(dir.File("curve.mto"));
  QString offered;
  chooser.save = [&](QWidget*, const QString&, const QString&, const QString& name, const QString&, const QString&) {
    offered = name;
    return path;
  };
  chooser.open = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
  card.OnSaveFile();
  EXPECT_EQ(offered, "12_750W");
  const OverloadCurveData before = card.Curve();
  card.OnLoadFile();
  chooser.open = keepOpen;
  chooser.save = keepSave;
  ASSERT_EQ(card.Curve().points.size(), before.points.size());
  for (size_t i = 0; i < before.points.size(); ++i) {  // six decimals kept
    EXPECT_NEAR(card.Curve().points[i].current, before.points[i].current, 1e-6);
    EXPECT_NEAR(card.Curve().points[i].time, before.points[i].time, 1e-6);
  }
  EXPECT_EQ(card.Curve().motorId, 12);
  // A file cut inside its last point is refused by line; the curve stays.
  {
    std::string text;
    ASSERT_TRUE(tw::ReadFileBytes(path.toStdString(), text));
    text.resize(text.size() - 6);
    const std::string cut = dir.File("cut.mto");
    ASSERT_TRUE(tw::WriteFileBytes(cut, text.substr(0, text.rfind(' ')) + "\r\n"));
    chooser.open = [&](QWidget*, const QString&, const QString&, const QString&) { return QString::fromStdString(cut); };
    const size_t messages = prompt.shown.size();
    card.OnLoadFile();
    chooser.open = keepOpen;
    ASSERT_EQ(prompt.shown.size(), messages + 1);
    EXPECT_TRUE(prompt.shown.back().text.startsWith(U("过载曲线文件无法加载："))) << prompt.shown.back().text.toStdString();
    EXPECT_TRUE(prompt.shown.back().text.contains(U("第") + QString::number(3 + before.points.size()) + U("行")))
        << prompt.shown.back().text.toStdString();
    EXPECT_EQ(card.Curve().points.size(), before.points.size());
    EXPECT_EQ(card.Curve().motorId, 12);
  }
  // Download to the drive's store (P0012 is 0.75 kW in the catalogue).
  static_cast<QRadioButton*>(card.Control(CMotorOverloadSettingDialog::IDC_DRIVE))->setChecked(true);
  m_sim.ClearRequestLog();
  card.OnDownload();
  ASSERT_TRUE(Done(card));
  EXPECT_EQ(Writes(0x3003), std::vector<uint32_t>{1});
  EXPECT_EQ(seq->CurveStore(0), overload::EncodeBlock(card.Curve()));
  EXPECT_EQ(prompt.shown.back().text, U("下载电机过载曲线参数成功！"));
  // A failed upload leaves the list, the chart and the curve as they were;
  // the wait tells the drive's failure, the card adds nothing.
  seq->Options().curveResult = 5;
  const size_t told = prompt.shown.size();
  m_prompts.clear();
  card.OnUpload();
  ASSERT_TRUE(Done(card));
  EXPECT_EQ(prompt.shown.size(), told);
  EXPECT_EQ(m_prompts, std::vector<std::string>{"操作失败"});
  EXPECT_EQ(card.List()->rowCount(), 55);
  EXPECT_EQ(card.Curve().motorId, 12);
  EXPECT_DOUBLE_EQ(card.Curve().points[1].time, 297.5);
  // Direct drives: the drive's store only.
  CMotorOverloadSettingDialog dd(Context(true, false));
  EXPECT_FALSE(dd.Control(CMotorOverloadSettingDialog::IDC_MOTOR)->isEnabled());
}

// The restart question after a stored download is asked on the card's
// thread between two steps, the card's queue idle meanwhile: No ends the
// download there with nothing more written, Yes writes the restart; the
// success text follows either way. A store the drive fails asks nothing:
// the wait tells the failure, then the download's failure text.
TEST_F(MotorWindows, OverloadCurveDownloadRestartQuestionBetweenSteps) {
  MotorWindowContext c = Context(false, false);
  CMotorOverloadSettingDialog card(c);
  seq->Options().curveMs = 100;
  // A prompt that notes, at the question, the writes so far and whether
  // drive work of the card was still queued or running.
  struct Noting : CScriptedPrompt {
    std::function<void(const QString&)> onShow;
    int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
      if (onShow) onShow(text);
      return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
    }
  } asking;
  const QString question = U(overload::kRestartQuestion), stored = U("下载电机过载曲线参数成功！");
  struct Case {
    const char* name;
    int curveResult;  // 0x3003 after the transfer: 0 done, 5 failed
    int answer;
    std::vector<uint16_t> written;
    QStringList texts;
  };
  const Case cases[] = {
      {"no", 0, CPrompt::kIdNo, {overload::kBlockStart, 0x3003}, {question, stored}},
      {"yes", 0, CPrompt::kIdYes, {overload::kBlockStart, 0x3003, 0x2004}, {question, stored}},
      {"store failed", 5, CPrompt::kIdYes, {overload::kBlockStart, 0x3003}, {U("下载电机过载曲线参数失败！")}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A curve of its own for each case, from the drive's store.
    seq->Options().curveResult = 0;
    card.OnUpload();
    ASSERT_TRUE(Done(card));
    ASSERT_EQ(card.Curve().points.size(), 55u);
    // P0012 of the catalogue.
    static_cast<QLineEdit*>(card.Control(CMotorOverloadSettingDialog::IDC_POWER))->setText("0.75");
    seq->Options().curveResult = k.curveResult;
    m_sim.ClearRequestLog();
    m_prompts.clear();
    asking.shown.clear();
    asking.answers = {k.answer};
    std::vector<uint16_t> atQuestion = {0};
    bool queueIdle = false;
    asking.onShow = [&](const QString& text) {
      if (text != question) return;
      atQuestion = WrittenAddresses();
      queueIdle = card.Commands().Idle();
    };
    card.OnDownload();
    ASSERT_TRUE(Done(card));
    asking.onShow = nullptr;
    QStringList texts;
    for (const auto& s : asking.shown) texts << s.text;
    EXPECT_EQ(texts, k.texts);
    if (k.curveResult == 0) {
      EXPECT_EQ(atQuestion, (std::vector<uint16_t>{overload::kBlockStart, 0x3003}));
      EXPECT_TRUE(queueIdle) << "the question was asked while drive work of the card waited for it";
      EXPECT_TRUE(m_prompts.empty());
    } else {
      EXPECT_EQ(m_prompts, std::vector<std::string>{"操作失败"});
    }
    EXPECT_EQ(WrittenAddresses(), k.written);
    EXPECT_EQ(Writes(0x3003), std::vector<uint32_t>{1});
    EXPECT_TRUE(card.Control(CMotorOverloadSettingDialog::IDC_DOWNLOAD)->isEnabled());
  }
}

// On a slow drive (every reply late) the card's thread goes on running its
// events through each sequence: the progress window of the drive's
// transfer does not block, the drive buttons take no input until the end,
// and the texts are those of the sequence.
TEST_F(MotorWindows, OverloadCurveCardAnswersWhileTheDriveIsSlow) {
  MotorWindowContext c = Context(false, false);
  CMotorOverloadSettingDialog card(c);
  card.resize(1100, 620);
  card.show();
  seq->Options().curveMs = 300;
  struct Case {
    const char* name;
    int button;
    const char* last;
    bool progress;
  };
  const Case cases[] = {{"upload", CMotorOverloadSettingDialog::IDC_UPLOAD, "上传过载曲线成功！", true},
                        {"download", CMotorOverloadSettingDialog::IDC_DOWNLOAD, "下载电机过载曲线参数成功！", true},
                        {"factors", CMotorOverloadSettingDialog::IDC_WRITE_FACTORS, "更新成功", false},
                        {"selection", CMotorOverloadSettingDialog::IDC_READ_SELECTION, nullptr, false}};
  // A wait for the drive stalls the thread for a whole reply delay; the
  // bound leaves room below it for a loaded machine's scheduling.
  constexpr int kReplyDelayMs = 300;
  m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(kReplyDelayMs));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    prompt.shown.clear();
    static_cast<QLineEdit*>(card.Control(CMotorOverloadSettingDialog::IDC_POWER))->setText("0.75");
    auto* button = static_cast<QPushButton*>(card.Control(k.button));
    bool clicked = false, held = false, progressShown = false;
    const qint64 stall = twtest::LongestStallMs(
        [&] {
          button->click();
          clicked = true;
          held = !button->isEnabled() && !card.Control(CMotorOverloadSettingDialog::IDC_UPLOAD)->isEnabled();
        },
        [&] {
          for (auto* p : card.findChildren<CProgressCustomDlg*>())
            progressShown = progressShown || (p->isVisible() && !p->isModal());
          return clicked && card.DriveIdle() && (k.last == nullptr || !prompt.shown.empty());
        },
        60000);
    EXPECT_LT(stall, kReplyDelayMs * 2 / 3) << "the card's thread waited for the drive";
    EXPECT_TRUE(held) << "the drive buttons took input while the sequence ran";
    EXPECT_EQ(progressShown, k.progress);
    if (k.last) {
      ASSERT_FALSE(prompt.shown.empty());
      EXPECT_EQ(prompt.shown.back().text, U(k.last));
    } else {
      EXPECT_TRUE(prompt.shown.empty());
    }
    EXPECT_TRUE(button->isEnabled());
  }
  m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
  EXPECT_EQ(card.Curve().points.size(), 55u);
  SavePicture(&card, "motor-overload-card-slow-drive.png");
}

// The card deleted while its download waits for the drive's store: it goes
// at once, the wait ends, and nothing more is written or told (no success,
// no restart question).
TEST_F(MotorWindows, OverloadCurveCardClosedDuringTheStoreWait) {
  MotorWindowContext c = Context(false, false);
  auto* card = new CMotorOverloadSettingDialog(c);
  seq->Options().curveMs = 100;
  card->OnUpload();
  ASSERT_TRUE(Done(*card));
  ASSERT_EQ(card->Curve().points.size(), 55u);
  seq->Options().curveMs = 4000;
  static_cast<QLineEdit*>(card->Control(CMotorOverloadSettingDialog::IDC_POWER))->setText("0.75");
  m_sim.ClearRequestLog();
  prompt.shown.clear();
  card->OnDownload();
  ASSERT_TRUE(twtest::WaitFor([&] { return !Writes(0x3003).empty(); }, 20000));
  // Meanwhile: the drive buttons off, the progress window beside the card.
  card->resize(1100, 620);
  SavePicture(card, "motor-overload-card-storing.png");
  CProgressCustomDlg* progress = nullptr;
  ASSERT_TRUE(twtest::WaitFor([&] {
    const auto found = card->findChildren<CProgressCustomDlg*>();
    progress = found.isEmpty() ? nullptr : found.first();
    return progress && progress->isVisible();
  }, 5000));
  EXPECT_EQ(progress->findChild<QLabel*>()->text(), U(overload::kDownloadWaitText));
  EXPECT_FALSE(card->Control(CMotorOverloadSettingDialog::IDC_DOWNLOAD)->isEnabled());
  EXPECT_TRUE(progress->grab().save(QString(TW_ARTIFACT_DIR) + "/motor-overload-progress.png"));
  QElapsedTimer clock;
  clock.start();
  delete card;
  EXPECT_LT(clock.elapsed(), 300);
  // The queue's worker ends the wait within its bound; its reads stop.
  ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  QTest::qWait(100);
  EXPECT_EQ(WrittenAddresses(), (std::vector<uint16_t>{overload::kBlockStart, 0x3003}));
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_TRUE(m_prompts.empty());
}

}  // namespace
