// The gantry wizard: its status of both axes, the refused change of step,
// and each step's register writes on both axes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <algorithm>
#include <chrono>
#include <fstream>

#include "CGantryCreateSettingChildDlg.h"
#include "CGantryIdentifySettingChildDlg.h"
#include "CGantryIntertiaSettingChildDlg.h"
#include "CGantryListCtrl.h"
#include "CGantryMotorSettingChildDlg.h"
#include "CGantryRunDirectionSettingChildDlg.h"
#include "CGantrySettingWizardChildDlg.h"
#include "CGantryStepDiagram.h"
#include "CGantryTuneSettingChildDlg.h"
#include "CGantryZeroSettingChildDlg.h"
#include "CJOGButton.h"
#include "CxStatic.h"
#include "FaultSequence.h"
#include "GantryParamRows.h"
#include "GantryWizardFixture.h"
#include "TimedPrompt.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }

class GantryWizardTest : public GantryWizardFixture {
 protected:
  std::unique_ptr<CGantrySettingWizardChildDlg> Open() {
    auto w = std::make_unique<CGantrySettingWizardChildDlg>(m_context);
    w->resize(1240, 820);
    w->show();
    return w;
  }
  template <class T>
  T* Step(CGantrySettingWizardChildDlg& w, int i) {
    return dynamic_cast<T*>(w.Page(i));
  }
  static void Press(CJOGButton* b) { QTest::mousePress(b, Qt::LeftButton); }
  static void Release(CJOGButton* b) {
    QTest::mouseRelease(b, Qt::LeftButton);
    Settle(b);
  }
};

TEST_F(GantryWizardTest, StatusShowsBothAxesTheirLinkAndTheSlaveFault) {
  sim::SetMotionPosition(m_motion, 1234);
  sim::SetMotionPosition(sim::SlaveMotion(m_gantry), -77);
  Master().Set16(0x221F, 1);  // P2231: in sync
  auto w = Open();
  ASSERT_TRUE(WaitFor([&] { return w->Text(CGantrySettingWizardChildDlg::IDC_SLAVE_POSITION) == "-77"; }));
  EXPECT_EQ(w->Text(CGantrySettingWizardChildDlg::IDC_MASTER_POSITION), "1234");
  EXPECT_TRUE(w->Page(0)->isVisible()) << "the first step shows";
  EXPECT_FALSE(w->Page(0)->isWindow());
  EXPECT_EQ(w->StateBox(true)->Text(), "RDY");
  EXPECT_EQ(w->StateBox(true)->BackgroundColor(), Rgb(193, 245, 247));
  EXPECT_EQ(w->FaultBox()->Text(), U("无"));
  EXPECT_EQ(w->FaultBox()->BackgroundColor(), Rgb(255, 255, 255));
  EXPECT_TRUE(w->IconOn(CGantrySettingWizardChildDlg::IDC_COMM_ICON));
  EXPECT_TRUE(w->IconOn(CGantrySettingWizardChildDlg::IDC_SYNC_ICON));
  EXPECT_FALSE(w->IconOn(CGantrySettingWizardChildDlg::IDC_CLEAR_ICON));
  SavePicture(w.get(), "gantry-wizard.png");

  // A slave fault the dictionary does not hold, and the slave in fault.
  sim::RaiseFault(Slave(), 0x00001234);
  ASSERT_TRUE(WaitFor([&] { return w->FaultBox()->Text() == "234.0"; }));
  EXPECT_EQ(w->FaultBox()->BackgroundColor(), Rgb(238, 116, 81));
  ASSERT_TRUE(WaitFor([&] { return w->StateBox(false)->Text() == "ERR"; }));
  EXPECT_EQ(w->StateBox(false)->BackgroundColor(), Rgb(255, 0, 0));
  EXPECT_EQ(w->StateBox(true)->Text(), "RDY");

  // The pair unlinked: the icon goes off, the read-outs keep their texts.
  sim::SetGantryLinked(m_gantry, false);
  ASSERT_TRUE(WaitFor([&] { return !w->IconOn(CGantrySettingWizardChildDlg::IDC_COMM_ICON); }));
  m_sim.ClearRequestLog();
  QTest::qWait(1100);
  EXPECT_EQ(w->Text(CGantrySettingWizardChildDlg::IDC_SLAVE_POSITION), "-77");
  EXPECT_EQ(w->StateBox(false)->Text(), "ERR");
  for (const auto& r : m_sim.RequestLog()) EXPECT_EQ(r.address, 0x2218) << "only the link is read";
}

TEST_F(GantryWizardTest, ABusyStepRefusesEveryChangeOfStep) {
  auto w = Open();
  auto* direction = Step<CGantryRunDirectionSettingChildDlg>(*w, 2);
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(2).center());
  ASSERT_EQ(w->ActiveStep(), 2);
  Click(direction->Control(CGantryRunDirectionSettingChildDlg::IDC_ENABLE));
  ASSERT_EQ(direction->GetStepStatus(), 1) << LastText().toStdString();
  m_prompt.shown.clear();
  const QString refusal = U("当前界面伺服正在使能运行，请先停止后再进行其他操作！");
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(4).center());
  EXPECT_EQ(w->ActiveStep(), 2);
  EXPECT_EQ(w->Tabs()->currentIndex(), 2);
  QTest::mouseClick(w->Diagram(), Qt::LeftButton, {}, w->Diagram()->Box(0).center());
  EXPECT_EQ(w->ActiveStep(), 2);
  w->ChangeStep(1);
  EXPECT_EQ(w->ActiveStep(), 2);
  ASSERT_EQ(m_prompt.shown.size(), 3u);
  for (const auto& s : m_prompt.shown) EXPECT_EQ(s.text, refusal);
  // The step's own box changes nothing and says nothing.
  QTest::mouseClick(w->Diagram(), Qt::LeftButton, {}, w->Diagram()->Box(2).center());
  EXPECT_EQ(m_prompt.shown.size(), 3u);

  Click(direction->Control(CGantryRunDirectionSettingChildDlg::IDC_ENABLE));
  EXPECT_EQ(direction->GetStepStatus(), 0);
  QTest::mouseClick(w->Diagram(), Qt::LeftButton, {}, w->Diagram()->Box(5).center());
  EXPECT_EQ(w->ActiveStep(), 5);
  EXPECT_EQ(w->Tabs()->currentIndex(), 5);
}

TEST_F(GantryWizardTest, HostCommandsReachTheirAxis) {
  auto w = Open();
  m_sim.ClearRequestLog();
  Click(w->Control(CGantrySettingWizardChildDlg::IDC_CALL_SLAVE));
  EXPECT_EQ(CountSlaveWrites(0x2026, 1), 1);
  EXPECT_EQ(CountMasterWrites(0x2026, 1), 0);
  // Fault reset with the master enabled: the master refuses, the slave is
  // not written.
  Master().Set16(0x2028, 0x2000);
  m_sim.ClearRequestLog();
  Click(w->Control(CGantrySettingWizardChildDlg::IDC_FAULT_RESET));
  EXPECT_EQ(LastText(), U("主轴无法进行故障复位,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。"));
  EXPECT_EQ(CountSlaveWrites(0x2003, 1), 0);
  Master().Set16(0x2028, 0x1000);
  // The axis modes: P2242 on each drive.
  w->ControlAs<QComboBox>(CGantrySettingWizardChildDlg::IDC_SLAVE_MODE)->setCurrentIndex(2);
  Click(w->Control(CGantrySettingWizardChildDlg::IDC_WRITE_MODES));
  EXPECT_EQ(Master().Get16(0x222A), 0);
  EXPECT_EQ(Slave().Get16(0x222A), 2);
  // A refused follow-enable write: message, and the box shows the drive's state.
  m_sim.GetFaults().SetException(0x223B, 4);
  auto* follow = w->ControlAs<QCheckBox>(CGantrySettingWizardChildDlg::IDC_FOLLOW);
  Click(follow);
  EXPECT_EQ(LastText(), U("写入主从跟随使能参数失败！"));
  EXPECT_FALSE(follow->isChecked());
}

TEST_F(GantryWizardTest, RunDirectionJogsTheSlaveAndWatchesTheMaster) {
  auto w = Open();
  // The step shown: a hidden JOG button takes no press.
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(2).center());
  auto* page = Step<CGantryRunDirectionSettingChildDlg>(*w, 2);
  ASSERT_TRUE(page->isVisible());
  page->ControlAs<QComboBox>(CGantryRunDirectionSettingChildDlg::IDC_SLAVE_DIRECTION)->setCurrentIndex(1);
  Click(page->Control(CGantryRunDirectionSettingChildDlg::IDC_WRITE_SLAVE));
  EXPECT_EQ(Slave().Get16(0x0401), 1);
  EXPECT_EQ(Master().Get16(0x0401), 0);

  Click(page->Control(CGantryRunDirectionSettingChildDlg::IDC_SLAVE));
  page->ControlAs<QLineEdit>(CGantryRunDirectionSettingChildDlg::IDC_SPEED)->setText("75");
  m_sim.ClearRequestLog();
  Click(page->Control(CGantryRunDirectionSettingChildDlg::IDC_ENABLE));
  ASSERT_EQ(page->GetStepStatus(), 1) << LastText().toStdString();
  EXPECT_EQ(CountSlaveWrites(0x2000, 128), 1);
  EXPECT_EQ(CountSlaveWrites(0x1406, 75), 1);
  ASSERT_TRUE(WaitFor([&] { return CountSlaveWrites(0x2000, 1) >= 3; }));
  auto* forward = page->ControlAs<CJOGButton>(CGantryRunDirectionSettingChildDlg::IDC_FORWARD);
  Press(forward);
  ASSERT_TRUE(WaitFor([&] { return CountSlaveWrites(0x2000, 17) >= 3; }));
  EXPECT_EQ(CountSlaveWrites(0x1406, 75), 2);
  Release(forward);
  EXPECT_EQ(CountSlaveWrites(0x1406, 0), 1);
  EXPECT_EQ(CountMasterWrites(0x2000, 17), 0) << "only the target moves";
  // An emergency stop of the master ends the slave's JOG.
  Master().Set16(0x2002, 1);
  ASSERT_TRUE(WaitFor([&] { return page->GetStepStatus() == 0; }));
  // The switch-off first, then the message.
  ASSERT_TRUE(WaitFor([&] { return WasShown("设备急停"); }));
  EXPECT_GE(CountSlaveWrites(0x2000, 65), 1);
  Master().Set16(0x2002, 0);

  // A slave without pole identification: the message, then the pole step.
  Slave().Set16(0x3044, 0);
  Click(page->Control(CGantryRunDirectionSettingChildDlg::IDC_ENABLE));
  EXPECT_EQ(LastText(), U("从轴未进行磁极辨识！"));
  EXPECT_EQ(w->ActiveStep(), 1);
  EXPECT_EQ(page->GetStepStatus(), 0);
  w->ChangeStep(2);  // (any argument shows the pole step)
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(2).center());
  SavePicture(page, "gantry-step3-direction.png");
}

// The run-direction JOG on a master that stops answering while the link's
// flag still says connected: the watch's unanswered status read is a lost
// link, the switch-off goes out first and "通信已断开" follows.
TEST_F(GantryWizardTest, RunDirectionJogOnASilentMasterSwitchesOffBeforeTheMessage) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  auto w = Open();
  // The step shown: a hidden JOG button takes no press.
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(2).center());
  auto* page = Step<CGantryRunDirectionSettingChildDlg>(*w, 2);
  ASSERT_TRUE(page->isVisible());
  Click(page->Control(CGantryRunDirectionSettingChildDlg::IDC_MASTER));
  Click(page->Control(CGantryRunDirectionSettingChildDlg::IDC_ENABLE));
  ASSERT_EQ(page->GetStepStatus(), 1) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  auto* forward = page->ControlAs<CJOGButton>(CGantryRunDirectionSettingChildDlg::IDC_FORWARD);
  Press(forward);
  ASSERT_TRUE(WaitFor([&] { return CountMasterWrites(0x2000, 17) >= 2; }));
  const auto cut = std::chrono::steady_clock::now();
  m_sim.GetFaults().DropReplies();
  ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); }, 8000)) << "no message";
  EXPECT_EQ(prompt.shown.front().text, U("通信已断开"));
  bool tried = false;
  for (const auto& r : m_sim.RequestLog())
    if (r.time > cut && r.function == 0x06 && r.address == 0x2000 && !r.values.empty() && r.values[0] == 65)
      tried = tried || r.time < prompt.at.front();
  EXPECT_TRUE(tried) << "the switch-off was not tried before the message";
  EXPECT_TRUE(WaitFor([&] { return page->GetStepStatus() == 0; }, 3000));
  EXPECT_EQ(Master().Get16(0x2000), 65);
  m_sim.GetFaults().Clear();
  Release(forward);
}

TEST_F(GantryWizardTest, InertiaEstimateOnTheMasterGoesHalfToEachDrive) {
  auto w = Open();
  auto* page = Step<CGantryIntertiaSettingChildDlg>(*w, 3);
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(3).center());
  for (const char* speed : {"99", "1001"}) {
    page->ControlAs<QLineEdit>(CGantryIntertiaSettingChildDlg::IDC_SPEED)->setText(speed);
    Click(page->Control(CGantryIntertiaSettingChildDlg::IDC_ENABLE));
    EXPECT_EQ(LastText(), U("最大速度超限[100, 1000]")) << speed;
  }
  page->ControlAs<QLineEdit>(CGantryIntertiaSettingChildDlg::IDC_SPEED)->setText("400");
  Master().Set16(0x3031, 250);
  Click(page->Control(CGantryIntertiaSettingChildDlg::IDC_ENABLE));
  ASSERT_EQ(page->GetStepStatus(), 1) << LastText().toStdString();
  ASSERT_TRUE(WaitFor([&] { return page->Text(CGantryIntertiaSettingChildDlg::IDC_RATIO).startsWith("2.5"); }));
  SavePicture(page, "gantry-step4-inertia.png");
  Click(page->Control(CGantryIntertiaSettingChildDlg::IDC_ENABLE));
  EXPECT_EQ(page->GetStepStatus(), 0);
  EXPECT_EQ(Master().Get16(0x200A), 65);
  Click(page->Control(CGantryIntertiaSettingChildDlg::IDC_DOWNLOAD));
  EXPECT_EQ(LastText(), U("惯量比更新成功！"));
  EXPECT_EQ(Master().Get16(0x060A), 125);
  EXPECT_EQ(Slave().Get16(0x060A), 125);
  // Master not pole-identified: the message and the pole step.
  Master().Set16(0x3044, 0);
  Click(page->Control(CGantryIntertiaSettingChildDlg::IDC_ENABLE));
  EXPECT_TRUE(WaitFor([&] { return w->ActiveStep() == 1; }));
  EXPECT_TRUE(WasShown("主轴未进行磁极辨识！"));
}

TEST_F(GantryWizardTest, HomingStepDownloadsToTheSlaveThroughThePassThrough) {
  Slave().Set16(0x132D, static_cast<uint16_t>(-52));
  auto w = Open();
  auto* page = Step<CGantryZeroSettingChildDlg>(*w, 4);
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(4).center());
  Settle(page);  // the settings read when the page opened are in
  SavePicture(page, "gantry-step5-homing.png");
  Click(page->Control(CGantryZeroSettingChildDlg::IDC_SLAVE));
  auto* method = page->ControlAs<QComboBox>(CGantryZeroSettingChildDlg::IDC_METHOD);
  method->setCurrentIndex(method->findText("-53"));
  page->ControlAs<QLineEdit>(CGantryZeroSettingChildDlg::IDC_OFFSET)->setText("1073741825");
  Click(page->Control(CGantryZeroSettingChildDlg::IDC_ENABLE));
  EXPECT_EQ(LastText(), U("原点偏置超范围[-1073741824, 1073741824]。"));
  page->ControlAs<QLineEdit>(CGantryZeroSettingChildDlg::IDC_OFFSET)->setText("-1073741824");
  page->ControlAs<QLineEdit>(CGantryZeroSettingChildDlg::IDC_TIMEOUT)->setText("655.35");
  m_sim.ClearRequestLog();
  Click(page->Control(CGantryZeroSettingChildDlg::IDC_ENABLE));
  ASSERT_EQ(page->GetStepStatus(), 1) << LastText().toStdString();
  const std::vector<std::pair<uint16_t, uint32_t>> expected = {
      {0x132D, 0xFFCB}, {0x132E, 100}, {0x132F, 10}, {0x1330, 100}, {0x1333, 0xC0000000u}, {0x1331, 65535},
      {0x1335, 0},      {0x3008, 1},   {0x3001, 1}};
  auto writes = SlaveWrites();
  writes.resize(std::min(writes.size(), expected.size()));
  EXPECT_EQ(writes, expected);
  EXPECT_EQ(CountMasterWrites(0x3008, 1), 0);
  ASSERT_TRUE(WaitFor([&] { return CountSlaveWrites(0x3000, 70) >= 3; }));
  Click(page->Control(CGantryZeroSettingChildDlg::IDC_HOMING));
  ASSERT_TRUE(WaitFor([&] { return WasShown("回零完成"); }));
  EXPECT_FALSE(page->Homing());
  Click(page->Control(CGantryZeroSettingChildDlg::IDC_ENABLE));
  EXPECT_EQ(page->GetStepStatus(), 0);
  EXPECT_EQ(Slave().Get16(0x3000), 40);
  EXPECT_EQ(Slave().Get16(0x2028) & 0x3000, 0x1000);
}

TEST_F(GantryWizardTest, ConfigurationWritesBothAxesAndAssignsTheGantryInputs) {
  Slave().Set16(0x0304, 39);  // DI3 of the slave holds the synchronisation enable
  auto w = Open();
  auto* page = Step<CGantryCreateSettingChildDlg>(*w, 5);
  ASSERT_TRUE(page->InputsShown());
  Click(page->Control(CGantryCreateSettingChildDlg::IDC_READ));
  auto* slaveSync = page->ControlAs<QComboBox>(CGantryCreateSettingChildDlg::IDC_SLAVE_SYNC);
  EXPECT_EQ(slaveSync->currentText(), U("DI3:龙门同步使能"));
  EXPECT_EQ(page->ControlAs<QComboBox>(CGantryCreateSettingChildDlg::IDC_MASTER_SYNC)->currentIndex(), -1)
      << "no master input holds the function";
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(5).center());
  SavePicture(page, "gantry-step6-configuration.png");

  page->ControlAs<QLineEdit>(CGantryCreateSettingChildDlg::IDC_DEVIATION)->setText("4321");
  page->ControlAs<QComboBox>(CGantryCreateSettingChildDlg::IDC_ALIGNMENT)->setCurrentIndex(2);
  page->ControlAs<QComboBox>(CGantryCreateSettingChildDlg::IDC_MASTER_CLEAR)->setCurrentIndex(1);  // DI2
  Click(page->Control(CGantryCreateSettingChildDlg::IDC_WRITE));
  EXPECT_EQ(Master().Get32(0x221C), 4321u);
  EXPECT_EQ(Slave().Get32(0x221C), 4321u);
  EXPECT_EQ(Master().Get16(0x2230), 2);
  EXPECT_EQ(Slave().Get16(0x2230), 2);
  EXPECT_EQ(Master().Get16(0x0302), 40);
  EXPECT_EQ(Slave().Get16(0x0304), 39);
  // The slave's link broken: the master keeps P2228, then the message.
  sim::SetSlaveAnswers(m_gantry, false);
  page->ControlAs<QLineEdit>(CGantryCreateSettingChildDlg::IDC_DEVIATION)->setText("100");
  Click(page->Control(CGantryCreateSettingChildDlg::IDC_WRITE));
  EXPECT_EQ(LastText(), U("与从站通信失败"));
  EXPECT_EQ(Master().Get32(0x221C), 100u);
  EXPECT_FALSE(CGantryCreateSettingChildDlg::WithoutInputs(7));
  EXPECT_TRUE(CGantryCreateSettingChildDlg::WithoutInputs(31));
}

TEST_F(GantryWizardTest, TheShippedGroupsFillTheExpertTableWithTheDrivesParameters) {
  auto w = Open();
  auto* page = Step<CGantryTuneSettingChildDlg>(*w, 6);
  auto* group = page->ControlAs<QComboBox>(CGantryTuneSettingChildDlg::IDC_GROUP);
  ASSERT_GE(group->count(), 5);  // ALL and the shipped groups
  EXPECT_EQ(group->itemText(1), U("位置环"));
  ASSERT_GE(page->Rows().size(), 10u);
  for (const auto* p : page->Rows()) {
    CDBPARAMETER record;
    EXPECT_TRUE(m_sys->FindParameter(p->code, record)) << p->code << " is not a parameter of the model";
  }
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_EXPERT));
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(6).center());
  SavePicture(page, "gantry-step7-tuning-expert-shipped.png");
}

TEST_F(GantryWizardTest, TuningGroupsCoupledEditsAndTheResponseLevel) {
  std::ofstream(m_context.gantryIniPath, std::ios::binary)
      << "[Gains]\r\nP0101=1\r\nP0100=1\r\nP0102=0\r\n[More]\r\nP0100=1\r\nP0401=1\r\nP9999=1\r\n";
  auto w = Open();
  auto* page = Step<CGantryTuneSettingChildDlg>(*w, 6);
  const auto codes = [&] {
    std::vector<std::string> out;
    for (const auto* p : page->Rows()) out.push_back(p->code);
    return out;
  };
  EXPECT_EQ(codes(), (std::vector<std::string>{"P0100", "P0101", "P0401"})) << "ALL: each code once, unknown left out";
  auto* group = page->ControlAs<QComboBox>(CGantryTuneSettingChildDlg::IDC_GROUP);
  group->setCurrentIndex(2);
  emit group->activated(2);
  EXPECT_EQ(codes(), (std::vector<std::string>{"P0100", "P0401"}));
  page->SetParamValue(1, 3, 1);  // coupled: both values
  EXPECT_EQ(page->Rows()[1]->masterValue, 1);
  EXPECT_EQ(page->Rows()[1]->slaveValue, 1);
  page->ControlAs<QCheckBox>(CGantryTuneSettingChildDlg::IDC_COUPLED)->setChecked(false);
  page->SetParamValue(1, 4, 0);
  EXPECT_EQ(page->Rows()[1]->masterValue, 1);
  EXPECT_EQ(page->Rows()[1]->slaveValue, 0);
  page->SetParamValue(7, 4, 0);  // outside the rows: ignored
  page->OnListClicked(1, 0);
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_WRITE_MASTER));
  EXPECT_EQ(Master().Get16(0x0401), 1);
  EXPECT_EQ(LastText(), U("写入成功"));  // each write says what it did
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_WRITE_SLAVE));
  EXPECT_EQ(Slave().Get16(0x0401), 0);
  EXPECT_EQ(LastText(), U("写入成功"));
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_EXPERT));
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(6).center());
  SavePicture(page, "gantry-step7-tuning-expert.png");

  Click(page->Control(CGantryTuneSettingChildDlg::IDC_SIMPLE));
  for (int i = 0; i < 35; ++i) page->OnLevelStep(1);
  EXPECT_EQ(page->Level(), 40);
  SavePicture(page, "gantry-step7-tuning-simple.png");
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_LEVEL_SET));
  EXPECT_EQ(LastText(), U("响应等级更新成功！"));
  EXPECT_EQ(Master().Get16(0x1A01), 40);
  EXPECT_EQ(Slave().Get16(0x1A01), 40);
  Slave().Set16(0x2222, 125);
  Master().Set16(0x2222, 77);
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_GAIN_READ));
  EXPECT_EQ(page->Text(CGantryTuneSettingChildDlg::IDC_GAIN), "7.7");
  page->ControlAs<QLineEdit>(CGantryTuneSettingChildDlg::IDC_GAIN)->setText("12.5");
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_GAIN_WRITE));
  EXPECT_EQ(Master().Get16(0x2222), 125);
  EXPECT_EQ(Slave().Get16(0x2222), 125);
  EXPECT_EQ(LastText(), U("写入成功"));
}

TEST_F(GantryWizardTest, MotorParametersCopyToTheSlaveAndItsRestartIsAsked) {
  auto w = Open();
  auto* page = Step<CGantryMotorSettingChildDlg>(*w, 0);
  ASSERT_FALSE(page->Rows().empty());
  const std::string code = page->Rows()[0].code;
  CDBPARAMETER p;
  ASSERT_TRUE(m_sys->FindParameter(code, p));
  Master().Set16(static_cast<uint16_t>(p.Address), 7);
  Click(page->Control(CGantryMotorSettingChildDlg::IDC_UPLOAD));
  EXPECT_EQ(page->Rows()[0].masterValue, 7);
  EXPECT_NE(page->Rows()[0].slaveValue, 7);
  EXPECT_EQ(page->List()->item(0, 3)->background().color(), QColor(168, 168, 168)) << "differing values are grey";
  SavePicture(page, "gantry-step1-motor.png");
  m_prompt.answers = {CPrompt::kIdNo};
  Click(page->Control(CGantryMotorSettingChildDlg::IDC_COPY));
  EXPECT_EQ(LastText(), U("电机参数拷贝完成，从轴重新上电后生效，点击“是”重新上电，否则点击“否”"));
  EXPECT_EQ(Slave().Get16(static_cast<uint16_t>(p.Address)), 7);
  EXPECT_EQ(CountSlaveWrites(0x2004, 1), 0) << "No: no restart";
  // Row by row, the master's value, then the slave's: a slave read that
  // fails on the second row leaves the first row's new values and the
  // second row as it was.
  ASSERT_GE(page->Rows().size(), 2u);
  CDBPARAMETER p1;
  ASSERT_TRUE(m_sys->FindParameter(page->Rows()[1].code, p1));
  const int64_t before1 = page->Rows()[1].masterValue;
  Master().Set16(static_cast<uint16_t>(p.Address), 8);
  Master().Set16(static_cast<uint16_t>(p1.Address), static_cast<uint16_t>(before1 + 1));
  Slave().Undefine(static_cast<uint16_t>(p1.Address));
  Click(page->Control(CGantryMotorSettingChildDlg::IDC_UPLOAD));
  EXPECT_EQ(LastText(), U("从轴通信异常"));
  EXPECT_EQ(page->Rows()[0].masterValue, 8);
  EXPECT_EQ(page->Rows()[0].slaveValue, 7);
  EXPECT_EQ(page->Rows()[1].masterValue, before1);

  // The unit follows the axis kind: rpm is mm/s on a linear direct drive.
  CDBPARAMETER speed;
  ASSERT_TRUE(m_sys->FindParameter("P0017", speed));
  speed.Unit = "rpm";
  EXPECT_EQ(gantryrows::UnitText(m_sys.get(), speed, true), "mm/s");
  EXPECT_EQ(gantryrows::UnitText(m_sys.get(), speed, false), "rpm");
  speed.Unit = "MM/S";
  EXPECT_EQ(gantryrows::UnitText(m_sys.get(), speed, false), "rpm");
  EXPECT_EQ(gantryrows::UnitText(m_sys.get(), speed, true), "MM/S");
  // A unit given by another parameter: its value names the option whose text
  // (after the dash) is the unit; a value text that is not one whole number
  // names none, never the option 0, and the row keeps its own unit.
  std::string unitCode;
  std::vector<CSelectVal> options;
  for (const CDBPARAMETER& q : m_sys->GetParameterList()) {
    const bool hasZero = std::any_of(q.Options.begin(), q.Options.end(), [](const CSelectVal& o) { return o.value == 0; });
    if (q.Options.size() >= 2 && hasZero && q.Options[1].value != 0) {
      unitCode = ParamCodeFromAddress(q.Address);
      options = q.Options;
      break;
    }
  }
  CDBPARAMETER probe;
  ASSERT_TRUE(m_sys->FindParameter(unitCode, probe)) << unitCode;
  speed.Unit = unitCode;
  const auto after = [](const std::string& t) {
    const size_t dash = t.find('-');
    return QString::fromStdString(dash == std::string::npos ? t : t.substr(dash + 1));
  };
  const QString own = QString::fromStdString(speed.GetUnitName());
  const std::string second = std::to_string(options[1].value);
  const struct {
    std::string valueText;
    QString unit;
  } units[] = {{second, after(options[1].text)}, {" " + second + " ", after(options[1].text)},
               {"0", after(options[0].text)},     {second + "abc", own},
               {"abc", own},                      {"--", own},
               {"", own},                         {"nan", own}};
  for (const auto& u : units) {
    m_sys->UpdateParameter(unitCode, [&](CDBPARAMETER& q) { q.ValueText = u.valueText; });
    EXPECT_EQ(gantryrows::UnitText(m_sys.get(), speed, false), u.unit) << "'" << u.valueText << "'";
  }
  // A row's tick is not the user's to toggle on this page.
  EXPECT_FALSE(page->List()->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
}

TEST_F(GantryWizardTest, PoleStepIdentifiesTheSlaveAndRefusesAnUnlinkedOne) {
  auto w = Open();
  auto* page = Step<CGantryIdentifySettingChildDlg>(*w, 1);
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(1).center());
  SavePicture(page, "gantry-step2-poles.png");
  Click(page->Control(CGantryIdentifySettingChildDlg::IDC_SLAVE));
  Slave().Set16(0x3044, 0);
  m_sim.ClearRequestLog();
  Click(page->Control(CGantryIdentifySettingChildDlg::IDC_POLE));
  ASSERT_EQ(page->GetStepStatus(), 1) << LastText().toStdString();
  EXPECT_GE(CountSlaveWrites(0x200B, 1), 1);
  EXPECT_EQ(CountMasterWrites(0x200B, 1), 0);
  ASSERT_TRUE(WaitFor([&] { return page->GetStepStatus() == 0; }));
  EXPECT_EQ(LastText(), U("辨识完成"));
  EXPECT_EQ(Slave().Get16(0x3044), 1);

  sim::SetGantryLinked(m_gantry, false);
  Click(page->Control(CGantryIdentifySettingChildDlg::IDC_PHASE));
  EXPECT_EQ(LastText(), U("设备通信已断开！"));
  EXPECT_EQ(page->GetStepStatus(), 0);

  // The master with the follow enable on: its message, nothing written.
  Click(page->Control(CGantryIdentifySettingChildDlg::IDC_MASTER));
  Master().Set16(0x223B, 1);
  m_sim.ClearRequestLog();
  Click(page->Control(CGantryIdentifySettingChildDlg::IDC_PHASE));
  EXPECT_EQ(LastText(), U("'从轴跟随主轴使能'处于开启状态，请在龙门向导主界面关闭该功能后，再进行操作！"));
  EXPECT_TRUE(MasterWrites().empty());
  // Phase order on the master: the run, then P1E02 := 0 after its end.
  Master().Set16(0x223B, 0);
  Click(page->Control(CGantryIdentifySettingChildDlg::IDC_PHASE));
  ASSERT_EQ(page->GetStepStatus(), 1) << LastText().toStdString();
  EXPECT_EQ(CountMasterWrites(0x1E02, 1), 1);
  EXPECT_EQ(CountMasterWrites(0x3045, 1), 1);
  ASSERT_TRUE(WaitFor([&] { return page->GetStepStatus() == 0; }));
  EXPECT_EQ(LastText(), U("辨识完成"));
  EXPECT_EQ(CountMasterWrites(0x1E02, 0), 1);
}

// A second click on a button whose drive work is still queued does
// nothing: the button stays disabled until its work's completion, then
// takes clicks again.
TEST_F(GantryWizardTest, ASecondClickWhileItsWorkIsQueuedDoesNothing) {
  using W = CGantrySettingWizardChildDlg;
  using D = CGantryRunDirectionSettingChildDlg;
  using T = CGantryTuneSettingChildDlg;
  auto w = Open();
  auto* direction = Step<D>(*w, 2);
  auto* tune = Step<T>(*w, 6);
  direction->ControlAs<QComboBox>(D::IDC_SLAVE_DIRECTION)->setCurrentIndex(1);
  w->ControlAs<QComboBox>(W::IDC_SLAVE_MODE)->setCurrentIndex(3);
  tune->ControlAs<QLineEdit>(T::IDC_LEVEL)->setText("23");
  const struct {
    const char* what;
    QWidget* button;
    std::function<int()> writes;
  } rows[] = {
      {"呼叫 (slave)", w->Control(W::IDC_CALL_SLAVE), [&] { return CountSlaveWrites(0x2026, 1); }},
      {"软件复位", w->Control(W::IDC_SOFT_RESET), [&] { return CountSlaveWrites(0x2004, 1); }},
      {"axis modes 写入", w->Control(W::IDC_WRITE_MODES), [&] { return CountSlaveWrites(0x222A, 3); }},
      {"run direction 写入 (slave)", direction->Control(D::IDC_WRITE_SLAVE), [&] { return CountSlaveWrites(0x0401, 1); }},
      {"response level 设定", tune->Control(T::IDC_LEVEL_SET), [&] { return CountMasterWrites(0x1A01, 23); }},
      // The start's checks and its writes: the second click neither starts
      // again nor switches off.
      {"run direction 使能ON", direction->Control(D::IDC_ENABLE), [&] { return CountMasterWrites(0x2000, 128); }},
  };
  for (const auto& row : rows) {
    auto* b = qobject_cast<QAbstractButton*>(row.button);
    ASSERT_NE(b, nullptr) << row.what;
    m_sim.ClearRequestLog();
    b->click();
    EXPECT_FALSE(b->isEnabled()) << row.what;
    b->click();
    Settle(b);
    EXPECT_EQ(row.writes(), 1) << row.what;
    EXPECT_TRUE(b->isEnabled()) << row.what;
  }
  EXPECT_EQ(direction->GetStepStatus(), 1) << LastText().toStdString();
  Click(direction->Control(D::IDC_ENABLE));
  EXPECT_EQ(direction->GetStepStatus(), 0);
}

TEST_F(GantryWizardTest, ClosingTheWizardLeavesAnEnabledAxisOff) {
  auto w = Open();
  auto* page = Step<CGantryRunDirectionSettingChildDlg>(*w, 2);
  QTest::mouseClick(w->Tabs(), Qt::LeftButton, {}, w->Tabs()->tabRect(2).center());
  Click(page->Control(CGantryRunDirectionSettingChildDlg::IDC_SLAVE));
  Click(page->Control(CGantryRunDirectionSettingChildDlg::IDC_ENABLE));
  ASSERT_EQ(page->GetStepStatus(), 1) << LastText().toStdString();
  ASSERT_TRUE(WaitFor([&] { return CountSlaveWrites(0x2000, 1) >= 2; }));
  m_sim.ClearRequestLog();
  w.reset();
  // The switch-off goes out on the queue after the page (bounded).
  EXPECT_TRUE(WaitFor([&] { return CountSlaveWrites(0x2000, 65) >= 1; }));
  EXPECT_EQ(CountSlaveWrites(0x2000, 65), 1);
  EXPECT_EQ(CountSlaveWrites(0x2000, 1), 0) << "the worker was stopped first";
}

}  // namespace

// The synchronous gains are written only when both fields hold one whole
// finite number; any other text gets the field's message and no write goes
// to either axis.
TEST_F(GantryWizardTest, SyncGainsThatAreNoFiniteNumberAreRefusedBeforeAnyWrite) {
  auto w = Open();
  auto* page = Step<CGantryTuneSettingChildDlg>(*w, 6);
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_SIMPLE));
  auto* gain = page->ControlAs<QLineEdit>(CGantryTuneSettingChildDlg::IDC_GAIN);
  auto* derivative = page->ControlAs<QLineEdit>(CGantryTuneSettingChildDlg::IDC_DERIVATIVE);
  ASSERT_NE(gain, nullptr);
  ASSERT_NE(derivative, nullptr);
  derivative->setText("1.0");
  for (const char* text : {"", "abc", "12abc", "nan", "inf", "-inf", "1e309", "1,5", "0x10", "1.2.3"}) {
    m_sim.ClearRequestLog();
    gain->setText(QString::fromUtf8(text));
    Click(page->Control(CGantryTuneSettingChildDlg::IDC_GAIN_WRITE));
    EXPECT_EQ(LastText(), U("请输入一个数字。")) << text;
    EXPECT_TRUE(MasterWrites().empty()) << text;
    EXPECT_TRUE(SlaveWrites().empty()) << text;
  }
  gain->setText(" 12.5 ");
  derivative->setText("nan");
  m_sim.ClearRequestLog();
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_GAIN_WRITE));
  EXPECT_EQ(LastText(), U("请输入一个数字。"));
  EXPECT_TRUE(MasterWrites().empty());
  EXPECT_TRUE(SlaveWrites().empty());
  derivative->setText("1.0");
  Click(page->Control(CGantryTuneSettingChildDlg::IDC_GAIN_WRITE));
  EXPECT_EQ(LastText(), U("写入成功"));
  EXPECT_EQ(Master().Get16(0x2222), 125);
  EXPECT_EQ(Slave().Get16(0x2222), 125);
}
