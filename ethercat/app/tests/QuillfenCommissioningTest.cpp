// The EtherCAT program offscreen against three simulated slaves: the
// commissioning windows on the selected slave (precision, motion, preset
// tasks, the scope, the DI/DO page), the units and windows that follow the
// slave's motor kind, a slave change closing the previous one's windows,
// and the parameter user login.
#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QDir>
#include <QGroupBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>

#include "CPrecisionManageDlg.h"
#include "CEcatStationDrive.h"
#include "CNewScopeFrame.h"
#include "CBaseDIDOStatusControl.h"
#include "CDIDOStatusPDlg.h"
#include "CScriptedPrompt.h"
#include "CDlgParamUserLogin.h"
#include "common/ini/IniProfile.h"
#include <QCheckBox>
#include "CNewScopeView.h"
#include "CDlgParamCompare.h"
#include "CDlgParamRealData.h"
#include "CAMSEdit.h"
#include "CBaseControlEditControl.h"
#include "CControlServices.h"
#include "CFuncodeLedCtrl.h"
#include "ParamTextFile.h"
#include "RealTimeMonitor.h"
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include "CDlgParamUpload.h"
#include "CDlgParamUploadList.h"
#include "CPaneStatusBar.h"
#include "QuillfenCommands.h"
#include "CErrorCurrentDlg.h"
#include "CErrorManagerDlg.h"
#include "QuillfenFixture.h"
#include "CPositionJog.h"
#include "CZeroDlg.h"
#include "NotNumberTexts.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CPositionTaskEditor.h"
#include "MotionSequence.h"
#include "TaskSequence.h"
#include "CDDLAllIndentifyDlg.h"
#include "CDDRIdentifyDlg.h"
#include "CJOGButton.h"
#include "CSpeedJogDlg.h"
#include "EcatWindowFixture.h"
#include "ControlTransfer.h"
#include <mutex>

using qftest::QuillfenTest;
using qftest::WaitFor;
using qftest::WhenShown;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST_F(QuillfenTest, ThePrecisionCommandOpensTheWindowOnTheSelectedLinearSlave) {
  StartUp();
  sys->m_bDirectDriveLinear = 1;
  const auto shown = [&] {
    for (auto* d : frame->findChildren<CPrecisionManageDlg*>())
      if (d->isVisible()) return d;
    return static_cast<CPrecisionManageDlg*>(nullptr);
  };
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPrecision));
  QPointer<CPrecisionManageDlg> window = shown();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("精度补偿 - 从站[1]"));
  EXPECT_EQ(window->Kind(), precision::AxisKind::Linear);
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPrecision));
  EXPECT_EQ(shown(), window.data());
  // After a close the command makes a fresh window.
  window->close();
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPrecision));
  ASSERT_NE(shown(), nullptr);
  EXPECT_TRUE(window.isNull() || shown() != window.data());
  shown()->close();
}

TEST_F(QuillfenTest, TheMotionDialogsReadTheSelectedSlave) {
  StartUp();
  auto motion = sim::InstallMotionSequence(seg.Slave(1).Registers());
  seg.Slave(1).Registers().Set16(0x132D, 3);
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kHoming));
  CZeroDlg* homing = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CZeroDlg*>(w); d && d->isVisible()) homing = d;
  ASSERT_NE(homing, nullptr);
  ASSERT_TRUE(WaitFor([&] { return homing->DriveIdle(); }, 5000));  // its values read in
  // The EtherCAT form: 33 methods, the slave's method chosen.
  EXPECT_EQ(homing->ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->count(), 33);
  EXPECT_EQ(homing->ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->currentText(), "3");
  homing->close();
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPositionJog));
  bool jog = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CPositionJog*>(w); d && d->isVisible()) {
      jog = true;
      d->close();
    }
  EXPECT_TRUE(jog);
}

TEST_F(QuillfenTest, ThePresetTaskDialogRunsTheTaskOnTheSelectedSlave) {
  StartUp();
  sim::RegisterMap& regs = seg.Slave(1).Registers();
  sim::TaskOptions o;
  o.watchdogMs = 3000;
  auto task = sim::InstallTaskSequence(regs, o);
  regs.Set16(0x0011, 2500);
  regs.Set16(0x2028, 0x1000);
  regs.Set16(0x2002, 0);
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPresetTasks));
  CMultiMotionTaskSettingDlg* dlg = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CMultiMotionTaskSettingDlg*>(w); d && d->isVisible()) dlg = d;
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(WaitFor([&] { return dlg->OpeningValues().maxSpeed == 2500; }, 5000));
  // The EtherCAT form: no task files, no offline run, the fixed ramp range.
  EXPECT_EQ(dlg->Editor()->Control(CPositionTaskEditor::IDC_OPEN), nullptr);
  EXPECT_FALSE(dlg->OfflineSupported());
  EXPECT_EQ(dlg->Editor()->AccLimit(), 65535);
  qobject_cast<QAbstractButton*>(dlg->Control(CMultiMotionTaskSettingDlg::IDC_RUN))->click();
  ASSERT_TRUE(WaitFor([&] { return sim::TaskKeepAlives(task) >= 3; }, 8000));
  EXPECT_EQ(sim::TaskRunsStarted(task), 1);
  EXPECT_EQ(sim::TaskKeepAliveRepeats(task), 0);
  EXPECT_EQ(regs.Get16(0x1701), 1);
  dlg->close();
  EXPECT_FALSE(sim::TaskRunning(task)) << "closing stops the task";
}

TEST_F(QuillfenTest, TheScopeCommandOpensTheScopeOfTheSelectedSlaveAndASlaveChangeClosesIt) {
  StartUp();
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kScope));
  QPointer<CNewScopeFrame> scope = frame->ScopeFrame();
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->windowTitle(), QString::fromStdString(GetLangString("IDS_MainFrm_10")));
  auto* station = dynamic_cast<CEcatStationDrive*>(scope->View()->Context().drive.access);
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->Station(), 1);
  EXPECT_FALSE(scope->View()->Context().catalogue.empty());
  // A second command brings the same window back.
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kScope));
  EXPECT_EQ(frame->ScopeFrame(), scope.data());
  Select(1);
  EXPECT_FALSE(scope);
  EXPECT_EQ(frame->ScopeFrame(), nullptr);
  // A new one opens on the slave selected now.
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kScope));
  ASSERT_TRUE(frame->ScopeFrame());
  EXPECT_EQ(dynamic_cast<CEcatStationDrive*>(frame->ScopeFrame()->View()->Context().drive.access)->Station(), 2);
}

template <class D>
D* Shown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Slaves 1 and 3 are linear direct drives (device type 31305), slave 2 a
// rotary direct drive (21205): units, identification and precision follow
// the selected slave's kind.
TEST_F(QuillfenTest, TheSelectedSlavesMotorKindSetsUnitsIdentificationAndPrecision) {
  StartUp();
  struct Case {
    int index;
    bool linear;
    const char* speedUnit;
  } cases[] = {{0, true, "mm/s"}, {1, false, "rpm"}, {2, true, "mm/s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Select(c.index);
    EXPECT_EQ(sys->m_bDirectDriveLinear != 0, c.linear);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(Cell("P0017", CParaDisplay::kUnit), U(c.speedUnit));
    EXPECT_EQ(Cell("P0018", CParaDisplay::kUnit), U(c.speedUnit));
    ASSERT_TRUE(WaitFor([&] { return frame->StatusBar()->PaneText(5).endsWith(U(c.speedUnit)); }));
    EXPECT_EQ(frame->IsCommandEnabled(qcmd::kPrecision), c.linear);
    EXPECT_EQ(frame->Action(qcmd::kPrecision)->isEnabled(), c.linear);
    ASSERT_TRUE(frame->ExecuteCommand(qcmd::kSpeedJog));
    CSpeedJogDlg* jog = Shown<CSpeedJogDlg>();
    ASSERT_NE(jog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return jog->DriveIdle(); }));  // its speed limit read in
    EXPECT_TRUE(jog->Text(CSpeedJogDlg::IDC_SPEED_RANGE).startsWith(U(c.speedUnit)))
        << jog->Text(CSpeedJogDlg::IDC_SPEED_RANGE).toStdString();
    jog->close();
    // The three-step window (UVW, pole, current loop) for a linear motor.
    ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPoleIdentify));
    EXPECT_EQ(Shown<CDDLAllIndentifyDlg>() != nullptr, c.linear);
    EXPECT_EQ(Shown<CDDRIdentifyDlg>() != nullptr, !c.linear);
    for (QDialog* d : frame->MotionWindows()) d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A slave that does not answer is taken by its model's database.
  seg.Slave(2).SetAbort(0x2001, 0x01, 0x08000020);
  Select(1);
  EXPECT_EQ(sys->m_bDirectDriveLinear, 0);
  seg.Slave(1).SetAbort(0x2001, 0x01, 0x08000020);
  Select(0);
  EXPECT_EQ(sys->m_bDirectDriveLinear, 1);
}

// A motion window drives the slave it was opened on and says which; when
// another slave is selected it stops that slave's axis and closes.
TEST_F(QuillfenTest, ASlaveChangeStopsAndClosesThePreviousSlavesMotionWindows) {
  StartUp();
  auto motion = sim::InstallMotionSequence(seg.Slave(1).Registers());
  std::mutex lock;
  ectest::WriteList writes;
  ectest::LogWrites(seg.Slave(1).Registers(), lock, writes);
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kSpeedJog));
  QPointer<CSpeedJogDlg> jog = Shown<CSpeedJogDlg>();
  ASSERT_TRUE(jog);
  EXPECT_EQ(jog->windowTitle(), U("速度JOG - 从站[1]"));
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kHoming));
  QPointer<CZeroDlg> homing = Shown<CZeroDlg>();
  ASSERT_TRUE(homing);
  EXPECT_EQ(homing->windowTitle(), U("回零 - 从站[1]"));
  // The axis runs while the reverse button is held.
  ASSERT_TRUE(WaitFor([&] { return jog->DriveIdle() && homing->DriveIdle(); }));  // their start-up reads in
  qobject_cast<QAbstractButton*>(jog->Control(CSpeedJogDlg::IDC_SERVO))->click();
  ASSERT_TRUE(WaitFor([&] { return jog->ServoOn(); }));
  auto* reverse = jog->ControlAs<CJOGButton>(CSpeedJogDlg::IDC_REVERSE);
  QTest::mousePress(reverse, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return sim::MotionPosition(motion) < -100; }));

  Select(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(jog) << "the speed JOG of slave 1 is closed";
  EXPECT_FALSE(homing) << "the homing window of slave 1 is closed";
  EXPECT_TRUE(frame->MotionWindows().empty());
  // The window switched the servo off itself; the drive's watchdog had nothing to stop.
  const std::vector<uint32_t> commands = ectest::WritesTo(lock, writes, 0x2000);
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), 0x41u);
  const int32_t stoppedAt = sim::MotionPosition(motion);
  QTest::qWait(900);
  EXPECT_EQ(sim::MotionPosition(motion), stoppedAt);
  EXPECT_EQ(sim::MotionWatchdogTrips(motion), 0);

  // Opened now, the window names and drives slave 2.
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kSpeedJog));
  CSpeedJogDlg* second = Shown<CSpeedJogDlg>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->windowTitle(), U("速度JOG - 从站[2]"));
  auto* station = dynamic_cast<CEcatStationDrive*>(second->Target().drive);
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->Station(), 2);
  // Selecting the same slave again keeps it.
  Select(1);
  EXPECT_EQ(Shown<CSpeedJogDlg>(), second);
  second->close();
}

TEST_F(QuillfenTest, TheDiDoPageForcesTheSelectedSlaveAndReleasesItOnClose) {
  StartUp();
  ecsim::SimSlave& slave = seg.Slave(1);
  slave.SetRegister(0x0304, 3);       // DI3's function
  slave.SetRegister(0x031F, 0x01FF);  // no DI forced low
  slave.SetRegister(0x0912, 0x0004);  // DI3 on
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kDiDoStatus));
  CDIDOStatusPDlg* page = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CDIDOStatusPDlg*>(w); d && d->isVisible()) page = d;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->objectName(), "IDD_6808");
  ASSERT_EQ(page->DiRows().size(), 9u);
  ASSERT_EQ(page->DoRows().size(), 5u);
  EXPECT_EQ(page->DiRows()[3]->Pin(), "[5]");
  EXPECT_EQ(page->DoRows()[4]->Pin(), "[+20]\n[-19]");
  CScriptedPrompt yes;  // Yes to the forcing questions
  CBaseDIDOStatusControl* di3 = page->DiRows()[2];
  ASSERT_TRUE(WaitFor([&] { return di3->ShownIcon() == CBaseDIDOStatusControl::kIconSet && !di3->FunctionText().isEmpty(); }, 5000));
  EXPECT_EQ(page->DiRows()[1]->ShownIcon(), CBaseDIDOStatusControl::kIconClear);
  ASSERT_TRUE(WaitFor([&] { return page->OpeningModeShown(); }, 5000));
  page->OnForceMode(1);
  ASSERT_TRUE(WaitFor([&] { return !page->IsBusy(); }, 5000));
  EXPECT_EQ(slave.Registers().Get16(0x031E), 1);
  ASSERT_TRUE(di3->ForceButton()->isEnabled());
  di3->ForceButton()->click();
  ASSERT_TRUE(WaitFor([&] { return di3->ForceButton()->text() == U("强制-H"); }, 5000));
  EXPECT_EQ(slave.Registers().Get16(0x031F), 0x01FB);  // bit 2 forced low
  EXPECT_FALSE(page->DoRows()[3]->ForceButton()->isEnabled());
  page->OnForceMode(2);
  ASSERT_TRUE(WaitFor([&] { return !page->IsBusy(); }, 5000));
  EXPECT_EQ(slave.Registers().Get16(0x031E), 2);
  page->DoRows()[3]->ForceButton()->click();
  ASSERT_TRUE(WaitFor([&] { return page->DoRows()[3]->ForceButton()->text() == U("强制-H"); }, 5000));
  EXPECT_EQ(slave.Registers().Get16(0x0320), 0x0008);
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(page->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen_dido_status.png"));
  // The page's own headings.
  QStringList texts;
  for (auto* box : page->findChildren<QGroupBox*>()) texts << box->title();
  for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(U("监控")));
  EXPECT_TRUE(texts.contains(U("针脚")));
  // Switching forcing off unticks the force buttons and keeps their captions.
  page->OnForceMode(0);
  ASSERT_TRUE(WaitFor([&] { return !page->IsBusy(); }, 5000));
  EXPECT_EQ(slave.Registers().Get16(0x031E), 0);
  EXPECT_FALSE(page->DoRows()[3]->ForceButton()->isChecked());
  EXPECT_EQ(page->DoRows()[3]->ForceButton()->text(), U("强制-H"));
  EXPECT_FALSE(page->DoRows()[3]->ForceButton()->isEnabled());
  page->close();
  // The release is the page's close write on its queue: mode, then DI, then DO.
  ASSERT_TRUE(WaitFor([&] { return slave.Registers().Get16(0x0320) == 0; }, 5000));
  EXPECT_EQ(slave.Registers().Get16(0x031E), 0);
  EXPECT_EQ(slave.Registers().Get16(0x031F), 0x01FF);
}

TEST_F(QuillfenTest, TheThreeOutputDiDoPageOfTheDriveSeriesWithThreeOutputs) {
  StartUp();
  ecsim::SimSlave& slave = seg.Slave(1);
  sys->m_nDriveSeries = 2;
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kDiDoStatus));
  CDIDOStatusPDlg* page = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CDIDOStatusPDlg*>(w); d && d->isVisible()) page = d;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->OutputForm(), CDIDOStatusPDlg::Outputs::kThree);
  EXPECT_EQ(page->objectName(), "IDD_6102");
  ASSERT_EQ(page->DiRows().size(), 9u);
  ASSERT_EQ(page->DoRows().size(), 3u);
  const char* diPins[8] = {"[5]", "[7]", "[8]", "[9]", "[10]", "[11]", "[12]", "[13]"};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(page->DiRows()[i]->Pin(), U(diPins[i])) << i;
  EXPECT_EQ(page->DoRows()[0]->Pin(), "[+1]\n[-2]");
  EXPECT_EQ(page->DoRows()[2]->Pin(), "[+3]\n[-4]");
  EXPECT_EQ(page->DoRows()[2]->ForceRegister(), 0x0320);
  QCoreApplication::processEvents();
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(page->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen_dido_status_three_outputs.png"));
  // Releasing forcing keeps DI7's force bit clear.
  ASSERT_TRUE(WaitFor([&] { return page->OpeningModeShown(); }, 5000));
  slave.SetRegister(0x031F, 0);
  page->close();
  ASSERT_TRUE(WaitFor([&] { return slave.Registers().Get16(0x031F) == 0x01BF; }, 5000));
  EXPECT_EQ(slave.Registers().Get16(0x031E), 0);
  sys->m_nDriveSeries = 0;
}

TEST_F(QuillfenTest, TheParameterUserLoginTakesTheLoginTextsOfTheSettings) {
  tw::WritePrivateProfileString("ParamUser", "User", "engineer", data + "config.ini");
  tw::WritePrivateProfileString("ParamUser", "Password", "pw-7", data + "config.ini");
  sys->LoadSettings();
  StartUp();
  ASSERT_EQ(sys->m_bParamUserLogin, 0);
  bool refused = false, pictured = false;
  WhenShown<CDlgParamUserLogin>([&](CDlgParamUserLogin* d) {
    EXPECT_EQ(d->windowTitle(), U("参数用户登录"));
    EXPECT_EQ(d->PasswordEdit()->echoMode(), QLineEdit::Password);
    d->UserEdit()->setText("engineer");
    d->PasswordEdit()->setText("pw-8");
    d->OnOK();
    refused = d->isVisible() && !prompt.shown.empty() && prompt.shown.back().text == U("用户名或密码错误！");
    EXPECT_TRUE(d->PasswordEdit()->text().isEmpty());
    d->PasswordEdit()->setText("pw-7");
    QDir().mkpath(TW_ARTIFACT_DIR);
    pictured = d->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen_param_user_login.png");
    d->OnOK();
  });
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kParamUserLogin));
  EXPECT_TRUE(refused);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(sys->m_bParamUserLogin, 1);
  // Logged in: the command opens nothing.
  const size_t prompts = prompt.shown.size();
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kParamUserLogin));
  EXPECT_EQ(prompt.shown.size(), prompts);
  // Cancelling leaves the flag clear.
  sys->m_bParamUserLogin = 0;
  WhenShown<CDlgParamUserLogin>([](CDlgParamUserLogin* d) { d->reject(); });
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kParamUserLogin));
  EXPECT_EQ(sys->m_bParamUserLogin, 0);
}
