// The function view's tree per model family and its clicks, and Tarnwick
// opening the function view, the real-time monitor, the fault manager and
// the fault dictionary from its commands with live data from the simulated
// drive on a pty.
#include "CMotorOverloadSettingDialog.h"
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <unistd.h>

#include "AppCommands.h"
#include "AppDriveTest.h"
#include "AppTestSupport.h"
#include "CBackAndRestoryChildDlg.h"
#include "CCardContainerDlg.h"
#include "CControlServices.h"
#include "CControlSettingWizardChildDlg.h"
#include "CHtmlViewEx.h"
#include "CDIDOStatusDlg.h"
#include "CDeviceAddDlg.h"
#include "CDlgParamRealData.h"
#include "CErrorCurrentDlg.h"
#include "CErrorDetailChildDlg.h"
#include "CErrorDictionaryDlg.h"
#include "CErrorHistoryDlg.h"
#include "CErrorManagerDlg.h"
#include "CFunctionDiagramView.h"
#include "CJOGButton.h"
#include "CMainFrame.h"
#include "CMACSettingChildDialog.h"
#include "CMonitorChildDialog.h"
#include "CTelegramMonitorChildDialog.h"
#include "CPortTable.h"
#include "CScriptedPrompt.h"
#include "CSysParam.h"
#include "CTessalineApp.h"
#include "CWebWnd.h"
#include "DriveSim.h"
#include "FaultSequence.h"
#include "MonitorSequence.h"
#include "MotionSequence.h"
#include "CPositionJog.h"
#include "CSpeedJogDlg.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CDDLAllIndentifyDlg.h"
#include "CDDRIdentifyDlg.h"
#include "ThreadStall.h"
#include "CZeroDlg.h"
#include "CompensationSequence.h"
#include "SimRegisterLoader.h"
#include "common/ini/GbkText.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

void SavePicture(QWidget* w, const QString& name) {
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
}

TEST(FunctionViewTree, OffersTheItemsOfEachModelFamily) {
  TestApp();
  TempDataFolder folder;
  struct Case {
    int model;
    bool modes;    // the mode and preset pages of the pulse family
    bool network;  // the EtherCAT program's item
  };
  const Case cases[] = {{2, false, true}, {33, false, true}, {7, true, false}, {34, true, false},
                        {0, true, false}, {11, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    CSysParam sys;
    sys.m_nModelCode = c.model;
    CFunctionDiagramView view(sys);
    for (const char* always : {"功能视图", "向导", "初始化", "设定", "监控", "参数监视", "其他", "参数备份&恢复"})
      EXPECT_NE(view.FindItem(U(always)), nullptr) << always;
    for (const char* pulse : {"位置模式", "速度模式", "转矩模式", "预设位置任务", "预设速度任务"})
      EXPECT_EQ(view.FindItem(U(pulse)) != nullptr, c.modes) << pulse;
    EXPECT_EQ(view.FindItem(U("组网参数调试")) != nullptr, c.network);
    // Cards that are not part of the program yet leave no item of their own,
    // and the kept items carry no card.
    EXPECT_NE(qobject_cast<CMotorOverloadSettingDialog*>(view.CardOf(view.FindItem(U("电机过载保护")))), nullptr);
    EXPECT_NE(view.CardOf(view.FindItem(U("控制模式"))), nullptr);
    EXPECT_NE(view.CardOf(view.FindItem(U("初始化"))), nullptr);
    EXPECT_NE(qobject_cast<CMonitorChildDialog*>(view.CardOf(view.FindItem(U("参数监视")))), nullptr);
    // The PROFINET models' MAC address card and telegram monitor.
    EXPECT_EQ(qobject_cast<CMACSettingChildDialog*>(view.CardOf(view.FindItem(U("MAC设置")))) != nullptr, c.model == 11);
    EXPECT_EQ(qobject_cast<CTelegramMonitorChildDialog*>(view.CardOf(view.FindItem(U("PN报文监控")))) != nullptr,
              c.model == 11);
  }
}

TEST(FunctionViewTree, OnlyClicksOnAnItemsLabelShowItsCard) {
  TestApp();
  TempDataFolder folder;
  CSysParam sys;
  sys.m_nModelCode = 2;
  CFunctionDiagramView view(sys);
  int started = 0;
  view.m_startNetworkProgram = [&] { ++started; };
  view.resize(1000, 700);
  view.show();
  QTreeWidget* tree = view.Tree();
  CCardContainerDlg* container = view.Container();
  // The first card made (the commissioning wizard, first in the tree) is the one on show.
  ASSERT_NE(container->ActivePage(), nullptr);
  EXPECT_EQ(container->ActivePage()->page, view.CardOf(view.FindItem(U("初始化"))));
  view.OnTreeClick(view.FindItem(U("参数监视")));
  auto click = [&](const char* label, int xFromLabelStart) {
    QTreeWidgetItem* item = view.FindItem(U(label));
    tree->scrollToItem(item);
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + xFromLabelStart, r.center().y()));
  };
  click("参数备份&恢复", 30);
  QDialog* backup = view.CardOf(view.FindItem(U("参数备份&恢复")));
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(container->ActivePage()->page, backup);
  EXPECT_TRUE(backup->isVisible());
  click("参数监视", 300);  // beside the label: nothing changes
  EXPECT_EQ(container->ActivePage()->page, backup);
  click("监控", 20);  // a group
  EXPECT_EQ(container->ActivePage()->page, backup);
  click("参数监视", 30);
  EXPECT_NE(qobject_cast<CMonitorChildDialog*>(container->ActivePage()->page), nullptr);
  EXPECT_FALSE(backup->isVisible());
  click("组网参数调试", 30);
  EXPECT_EQ(started, 1);
  // Card container above the help pane, both right of the tree.
  EXPECT_LT(tree->geometry().right(), container->geometry().left());
  EXPECT_LE(container->geometry().bottom(), view.HelpPane()->geometry().top());
}

class FunctionScreensTest : public AppDriveTest {
 protected:
  static constexpr int kPort = 251;

  void SetUp() override {
    AppDriveTest::SetUp();
    LoadShippedRegisters();
    StartConnected(kPort);
    frame->resize(1280, 800);
  }

  CScriptedPrompt prompt;
};

TEST_F(FunctionScreensTest, TheFrameOpensEveryScreenWithLiveData) {
  // The function view came up with the connection, its monitor page live.
  CFunctionDiagramView* view = frame->FunctionView();
  ASSERT_NE(view, nullptr);
  auto* monitor = qobject_cast<CMonitorChildDialog*>(view->CardOf(view->FindItem(U("参数监视"))));
  ASSERT_NE(monitor, nullptr);
  view->OnTreeClick(view->FindItem(U("参数监视")));
  QAbstractItemModel* rows = monitor->Table()->model();
  EXPECT_TRUE(WaitFor([&] {
    for (int r = 0; r < 14; ++r)
      if (rows->index(r, 3).data().toString() == "--") return false;
    return true;
  }, 5000));
  SavePicture(frame, "tarnwick-function-view.png");
  view->OnTreeClick(view->FindItem(U("参数备份&恢复")));
  SavePicture(frame, "tarnwick-backup-restore.png");
  view->OnTreeClick(view->FindItem(U("参数监视")));
  // The cards' controls open their help pages in the pane below.
  const std::string page = folder->File("P0600.html");
  ASSERT_TRUE(tw::WriteFileBytes(page, "<html><body>P0600</body></html>"));
  CControlServices::Instance().NavigateHelp("file://" + page);
  EXPECT_EQ(view->HelpPane()->View()->source().toLocalFile().toStdString(), page);

  // The real-time monitor: made once, then only shown again.
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kRealTimeMonitor));
  CDlgParamRealData* realData = frame->RealTimeMonitor();
  ASSERT_NE(realData, nullptr);
  EXPECT_TRUE(realData->isVisible());
  EXPECT_TRUE(WaitFor([&] { return !realData->ValueField(0)->text().isEmpty(); }, 3000));
  SavePicture(realData, "tarnwick-real-time-monitor.png");
  realData->hide();
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kRealTimeMonitor));
  EXPECT_EQ(frame->RealTimeMonitor(), realData);

  // A fault raised in the drive reaches the status bar, then the manager.
  sim::RaiseFault(drive.Registers(), 0x10000E11);  // E11.1
  ASSERT_TRUE(WaitFor([&] { return frame->PaneText(3).contains("E11.1"); }, 4000)) << frame->PaneText(3).toStdString();
  QString shownKey;
  size_t historyRows = 0;
  AnswerNextModal<CErrorManagerDlg>([&](CErrorManagerDlg& d) {
    shownKey = d.CurrentPage()->Panel()->FieldText(6738);
    SavePicture(&d, "tarnwick-fault-manager.png");
    d.Tabs()->setCurrentIndex(1);
    d.HistoryPage()->OnQuery();
    EXPECT_TRUE(WaitFor([&] { return d.HistoryPage()->QueryButton()->isEnabled(); }, 20000));
    historyRows = d.HistoryPage()->Entries().size();
    d.HistoryPage()->List()->selectRow(0);
    SavePicture(&d, "tarnwick-fault-history.png");
    d.done(0);
  });
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kFaultManager));
  EXPECT_EQ(shownKey, "E11.1");
  EXPECT_EQ(historyRows, 10u);

  int devices = 0;
  AnswerNextModal<CErrorDictionaryDlg>([&](CErrorDictionaryDlg& d) {
    devices = d.DeviceBox()->count();
    SavePicture(&d, "tarnwick-fault-dictionary.png");
    d.done(0);
  });
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kFaultDictionary));
  EXPECT_GT(devices, 0);
}

}  // namespace

TEST_F(FunctionScreensTest, TheMotionCommandsOpenTheirDialogsOnTheConnectedDrive) {
  auto motion = sim::InstallMotionSequence(drive.Registers());
  const auto open = [&](int command) -> QDialog* {
    EXPECT_TRUE(frame->ExecuteCommand(command));
    for (QDialog* d : frame->findChildren<QDialog*>()) {
      const bool kind = command == cmd::kHoming         ? qobject_cast<CZeroDlg*>(d) != nullptr
                        : command == cmd::kPositionJog ? qobject_cast<CPositionJog*>(d) != nullptr
                                                        : qobject_cast<CSpeedJogDlg*>(d) != nullptr;
      if (kind && d->isVisible()) return d;
    }
    return nullptr;
  };
  auto* homing = qobject_cast<CZeroDlg*>(open(cmd::kHoming));
  ASSERT_NE(homing, nullptr);
  ASSERT_TRUE(WaitFor([&] { return homing->DriveIdle(); }));  // its values read in
  EXPECT_EQ(homing->ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->count(), 38);
  // The offset type's options come from the parameter catalogue.
  EXPECT_EQ(homing->ControlAs<QComboBox>(CZeroDlg::IDC_OFFSET_TYPE)->count(), 2);
  SavePicture(homing, "tarnwick-homing.png");
  // The same command shows the same window; after a close a new one comes.
  EXPECT_EQ(open(cmd::kHoming), homing);
  QPointer<CZeroDlg> gone(homing);
  homing->close();
  EXPECT_TRUE(WaitFor([&] { return gone.isNull(); }, 2000));
  EXPECT_NE(open(cmd::kHoming), nullptr);

  auto* jog = qobject_cast<CPositionJog*>(open(cmd::kPositionJog));
  ASSERT_NE(jog, nullptr);
  ASSERT_TRUE(WaitFor([&] { return jog->DriveIdle(); }));  // its set-up read in
  EXPECT_TRUE(jog->Text(CPositionJog::IDC_JOG_SPEED_RANGE)
                  .endsWith("[1, " + QString::number(drive.Registers().Get16(0x0011)) + "]"));
  SavePicture(jog, "tarnwick-position-jog.png");
  // While the axis jogs the status bar shows its speed, position and torque;
  // they settle when it stops.
  jog->ControlAs<QAbstractButton>(CPositionJog::IDC_SERVO)->click();
  ASSERT_TRUE(WaitFor([&] { return jog->ServoOn(); }));
  auto* forward = jog->ControlAs<CJOGButton>(CPositionJog::IDC_JOG_FORWARD);
  QTest::mousePress(forward, Qt::LeftButton);
  const QString jogging = QString::asprintf("%s%11d %s", "速度：", 60, "mm/s");
  EXPECT_TRUE(WaitFor([&] { return frame->PaneText(5) == jogging; }, 3000)) << frame->PaneText(5).toStdString();
  EXPECT_NE(frame->PaneText(4), QString::asprintf("%s%11d %s", "转矩：", 0, "指令"));
  const int32_t moved = sim::MotionPosition(motion);
  QTest::mouseRelease(forward, Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return frame->PaneText(5) == QString::asprintf("%s%11d %s", "速度：", 0, "mm/s"); }, 3000));
  EXPECT_GT(moved, 0);
  EXPECT_TRUE(WaitFor([&] {
    return frame->PaneText(6) == QString::asprintf("%s%11d %s", "位置：", sim::MotionPosition(motion), "指令");
  }, 3000)) << frame->PaneText(6).toStdString();
  jog->close();
  auto* speed = qobject_cast<CSpeedJogDlg*>(open(cmd::kSpeedJog));
  ASSERT_NE(speed, nullptr);
  SavePicture(speed, "tarnwick-speed-jog.png");
  speed->close();
}

TEST_F(FunctionScreensTest, ThePrecisionCommandOpensOneWindowPerAxisKind) {
  auto motion = sim::InstallMotionSequence(drive.Registers());
  sim::InstallCompensationSequence(drive.Registers());
  const auto shown = [&] {
    for (auto* d : frame->findChildren<CPrecisionManageDlg*>())
      if (d->isVisible()) return d;
    return static_cast<CPrecisionManageDlg*>(nullptr);
  };
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPrecision));
  CPrecisionManageDlg* window = shown();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), U("精度补偿"));
  EXPECT_EQ(window->Kind(), frame->findChild<CPrecisionManageDlg*>()->Kind());
  // The command again brings the same window back.
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPrecision));
  EXPECT_EQ(shown(), window);
  SavePicture(window, "tarnwick-precision.png");
  QPointer<CPrecisionManageDlg> gone(window);
  window->close();
  EXPECT_TRUE(WaitFor([&] { return gone.isNull(); }, 3000));
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPrecision));
  EXPECT_NE(shown(), nullptr);
  shown()->close();
}

// The precision page's servo-on: the program's checks read the drive on the
// page's queue. On a drive that answers nothing the window goes on
// answering and the check's message follows; with the pole of a drive of
// that family not identified, the yes of the question opens the pole
// identification. The servo stays off.
TEST_F(FunctionScreensTest, ThePrecisionServoOnChecksLeaveTheWindowAnswering) {
  auto motion = sim::InstallMotionSequence(drive.Registers());
  sim::InstallCompensationSequence(drive.Registers());
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPrecision));
  CPrecisionManageDlg* window = nullptr;
  for (auto* d : frame->findChildren<CPrecisionManageDlg*>())
    if (d->isVisible()) window = d;
  ASSERT_NE(window, nullptr);
  CPrecisionMeasureDlg* page = window->MeasurePage();
  auto* servo = page->findChild<QPushButton*>("c6797");
  ASSERT_TRUE(WaitFor([&] { return servo->isEnabled(); }, 8000));
  const auto said = [&](const char* text) {
    for (const auto& s : prompt.shown)
      if (s.text == U(text)) return true;
    return false;
  };

  prompt.shown.clear();
  drive.GetFaults().DropReplies();
  qint64 stall = twtest::LongestStallMs([&] { servo->click(); },
                                        [&] { return said("设备通信已断开！") && servo->isEnabled(); }, 15000);
  EXPECT_TRUE(said("设备通信已断开！"));
  // The drive answers nothing: a wait for it on the window's thread lasts at
  // least one whole reply time (200 ms). A busy machine's scheduling alone
  // has stalled the thread for about 70 ms.
  EXPECT_LT(stall, 150) << "the window's thread waited for the drive";
  drive.GetFaults().Clear();
  EXPECT_FALSE(page->ServoIsOn());
  ASSERT_TRUE(WaitFor([&] { return page->DriveIdle(); }, 8000));

  const uint16_t type = drive.Registers().Get16(0x0100);
  drive.Registers().Set16(0x0100, static_cast<uint16_t>(type / 1000 * 1000 + 100 + type % 100));  // a family with a pole to identify
  drive.Registers().Set16(0x3044, 0);
  prompt.shown.clear();
  prompt.answers = {CPrompt::kIdYes};
  stall = twtest::LongestStallMs([&] { servo->click(); },
                                 [&] { return said("未进行磁极辨识，是否进入磁极辨识界面") && servo->isEnabled(); }, 8000);
  EXPECT_TRUE(said("未进行磁极辨识，是否进入磁极辨识界面"));
  EXPECT_LT(stall, 50);
  EXPECT_TRUE(WaitFor([&] {
    for (QDialog* d : frame->findChildren<QDialog*>())
      if (d->isVisible() && (qobject_cast<CDDLAllIndentifyDlg*>(d) || qobject_cast<CDDRIdentifyDlg*>(d))) return true;
    return false;
  }, 3000)) << "the pole identification did not open";
  EXPECT_FALSE(page->ServoIsOn());
  drive.Registers().Set16(0x0100, type);
  drive.Registers().Set16(0x3044, 1);
  window->close();
}

// The DI/DO monitor forces on the connected drive; closing the program with
// the monitor open still releases the forcing before the port closes.
TEST_F(FunctionScreensTest, ClosingTheProgramReleasesTheMonitorsForcing) {
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kDiDoStatus));
  CDIDOStatusDlg* monitor = frame->findChild<CDIDOStatusDlg*>();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->isVisible());
  ASSERT_TRUE(WaitFor([&] { return monitor->OpeningModeShown(); }, 3000));
  CScriptedPrompt yes;  // Yes to the forcing question
  monitor->OnForceMode(2);
  ASSERT_TRUE(WaitFor([&] { return !monitor->IsBusy(); }, 3000));
  EXPECT_EQ(drive.Registers().Get16(CDIDOStatusDlg::kForceMode), 2);
  drive.Registers().Set16(CDIDOStatusDlg::kDoForce, 0x0003);
  SavePicture(monitor, "tarnwick-dido-monitor.png");
  frame->close();
  EXPECT_EQ(drive.Registers().Get16(CDIDOStatusDlg::kForceMode), 0);
  EXPECT_EQ(drive.Registers().Get16(CDIDOStatusDlg::kDoForce), 0);
}
