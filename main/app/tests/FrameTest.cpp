// The main program's shell against the simulated drive on a pty: start-up,
// the add-device dialog, the status poll and bar, a lost link, and the drive
// control commands.
#include "CDriveCommands.h"
#include "CMotorParamDlg.h"
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextBrowser>
#include <QFileInfo>
#include <QSignalSpy>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <unistd.h>

#include "AppCommands.h"
#include "AppDriveTest.h"
#include "AppTestSupport.h"
#include "CBrandingArea.h"
#include "CDeviceAddDlg.h"
#include "CErrorManagerDlg.h"
#include "CMainFrame.h"
#include "CMotionDialog.h"
#include "CParaFrame.h"
#include "CModbusRTU2.h"
#include "CPortTable.h"
#include "CPrompt.h"
#include "CRibbonBar.h"
#include "CScriptedPrompt.h"
#include "CSingleInstance.h"
#include "CTessalineApp.h"
#include "CMechanicalBodeChart.h"
#include "DriveSim.h"
#include "FrfSequence.h"
#include "LanguageTexts.h"
#include "MotionSequence.h"
#include "LinkOperations.h"
#include "RequestLogQuery.h"
#include "ThreadStall.h"
#include "WindowPlacement.h"
#include "common/ini/GbkText.h"
#include "common/ini/ThreadLocale.h"

namespace {

constexpr int kPort = 250;
const QColor kWhite(255, 255, 255);

QString U(const char* s) { return QString::fromUtf8(s); }

class ShellTest : public AppDriveTest {
 protected:
  void TearDown() override {
    AppDriveTest::TearDown();
    tw::SetThreadLocale(2052);
  }

  void StartConnected() { AppDriveTest::StartConnected(kPort); }

  bool WaitForPane(int pane, const std::function<bool(const QString&)>& pred, int ms = 20000) {
    return WaitFor([&] { return pred(frame->PaneText(pane)); }, ms);
  }
  bool WaitForPaneText(int pane, const QString& text, int ms = 20000) {
    return WaitForPane(pane, [&](const QString& t) { return t == text; }, ms);
  }
  // Waits for n more status updates.
  void WaitUpdates(int n) {
    int seen = 0;
    auto c = QObject::connect(frame, &CMainFrame::statusUpdated, [&] { ++seen; });
    WaitFor([&] { return seen >= n; }, 10000 * n);
    QObject::disconnect(c);
  }
  bool Connected() const { return app->Settings().m_nConnected.load() != 0; }
  // The command's queued work and its completion have run.
  bool Settled(int id, int ms = 20000) {
    return WaitFor([&] { return !frame->CommandQueued(id); }, ms);
  }
  // No request reached the drive for quietMs (a poll pass still running
  // has ended).
  bool Quiet(int quietMs = 300) {
    size_t seen = drive.RequestLog().size();
    QElapsedTimer still;
    still.start();
    return WaitFor([&] {
      const size_t now = drive.RequestLog().size();
      if (now != seen) {
        seen = now;
        still.restart();
      }
      return still.elapsed() >= quietMs;
    }, 20000);
  }

  CScriptedPrompt prompt;
};

void ExpectDisconnectedBar(const CMainFrame& f) {
  const QString expected[] = {"MCU: --", "--", U("急停"), U("[双击查看详情>>]故障信息"), U("转矩：--"), U("速度：--"),
                              U("位置：--")};
  for (int i = 0; i < CMainFrame::kPaneCount; ++i) {
    EXPECT_EQ(f.PaneText(i), expected[i]) << "pane " << i;
    EXPECT_EQ(f.PaneColor(i), kWhite) << "pane " << i;
  }
}

TEST_F(ShellTest, StartsInEachLanguageAndCancellingLoadsNothing) {
  struct Case {
    const char* value;
    const char* file;
    int locale;
    const char* monitorLabel;
  };
  const Case cases[] = {{"ChineseS", "Default.ini", 2052, "实时监控"},
                        {"ChineseT", "chinese_T.ini", 1028, "即時監控"},
                        {"EnglishUS", "english_US.ini", 1033, "Real-time Monitor"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    folder->SetSetting("Language", c.value);
    app = std::make_unique<CTessalineApp>();
    AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) { d.reject(); });
    ASSERT_TRUE(app->InitInstance());
    frame = app->MainFrame();
    EXPECT_EQ(app->LanguageFilePath(), folder->Data(c.file));
    EXPECT_EQ(tw::GetThreadLocale(), c.locale);
    EXPECT_EQ(frame->Action(cmd::kRealTimeMonitor)->text(), U(c.monitorLabel));
    EXPECT_EQ(frame->windowTitle(), U("交流伺服驱动器调试软件"));
    EXPECT_TRUE(frame->isMaximized());
    // Cancelled: no views, no poll, the disconnected bar.
    WaitFor([&] { return frame->PaneText(0) == "MCU: --"; });
    EXPECT_FALSE(frame->HasStatusThread());
    EXPECT_EQ(frame->ParameterFrame(), nullptr);
    EXPECT_EQ(frame->FunctionFrame(), nullptr);
    EXPECT_EQ(frame->Ribbon()->CategoryCaption(), "[--]Device[--]");
    EXPECT_FALSE(frame->IsCommandEnabled(cmd::kEmergencyStop));
    ExpectDisconnectedBar(*frame);
    app.reset();
  }
}

// What the reading of config.ini refused is told once at start-up, in one
// box of the real prompt service, before the add-device dialog connects
// with the defaults; a UTF-16 config.ini is named whole and never saved over.
TEST_F(ShellTest, RefusedSettingsAreToldOnceBeforeTheFirstConnection) {
  folder->SetConfig("SerialPort", "ModAddr", "300");
  folder->SetConfig("SerialPort", "ComBaud", "19200x");
  {
    CPrompt::SetInstance(nullptr);  // the program's own message box
    QString boxText;
    int boxes = 0;
    AnswerNextModal<QMessageBox>([&](QMessageBox& box) {
      ++boxes;
      boxText = box.text();
      QTest::qWait(200);
      QDir().mkpath(TW_ARTIFACT_DIR);
      EXPECT_TRUE(box.grab().save(QString(TW_ARTIFACT_DIR) + "/tarnwick-settings-warnings.png"));
      EXPECT_GE(box.width(), box.sizeHint().width());
      box.accept();
    });
    int boxesBeforeDialog = -1;
    app = std::make_unique<CTessalineApp>();
    AnswerNextModal<CDeviceAddDlg>([&](CDeviceAddDlg& d) {
      boxesBeforeDialog = boxes;
      d.reject();
    });
    ASSERT_TRUE(app->InitInstance());
    CPrompt::SetInstance(&prompt);
    EXPECT_EQ(boxesBeforeDialog, 1) << "told before the add-device dialog";
    EXPECT_EQ(boxes, 1);
    for (const char* part : {"ModAddr", "“300”", "1 到 247", "ComBaud", "19200x", "config.ini"})
      EXPECT_TRUE(boxText.contains(U(part))) << part << " in " << boxText.toStdString();
    EXPECT_EQ(app->Settings().ModAddr, 1);
    app.reset();
  }
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[SerialPort]\r\nComNum=3\r\n")) utf16 += std::string{c, '\0'};
  ASSERT_TRUE(tw::WriteFileBytes(folder->Data("config.ini"), utf16));
  prompt.shown.clear();
  app = std::make_unique<CTessalineApp>();
  AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) { d.reject(); });
  ASSERT_TRUE(app->InitInstance());
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].caption, U("设置文件"));
  EXPECT_TRUE(prompt.shown[0].text.contains(QString::fromStdString(folder->Data("config.ini"))));
  EXPECT_TRUE(prompt.shown[0].text.contains("UTF-16"));
  app.reset();
  // The save at the end is refused, says why, and leaves the file.
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_TRUE(prompt.shown[1].text.contains(U("无法写入设置文件"))) << prompt.shown[1].text.toStdString();
  std::string raw;
  tw::ReadFileBytes(folder->Data("config.ini"), raw);
  EXPECT_EQ(raw, utf16);
}

TEST_F(ShellTest, AnUnknownLanguageStartsWithoutTexts) {
  folder->SetSetting("Language", "englishUS");
  app = std::make_unique<CTessalineApp>();
  AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) { d.reject(); });
  ASSERT_TRUE(app->InitInstance());
  EXPECT_TRUE(app->LanguageFilePath().empty());
  EXPECT_EQ(app->MainFrame()->Action(cmd::kRealTimeMonitor)->text(), "Not found");
}

TEST_F(ShellTest, ConfirmedDeviceSavesConnectsAndPollsTheDrive) {
  drive.Registers().Set16(0x0902, static_cast<uint16_t>(-12));
  drive.Registers().Set16(0x0904, 1500);
  drive.Registers().Set32(0x0922, static_cast<uint32_t>(-70000));
  StartConnected();
  EXPECT_EQ(frame->Ribbon()->CategoryCaption(), U("[COM250]_[ECAT型_ECAT_210.5]"));
  EXPECT_NE(frame->ParameterFrame(), nullptr);
  EXPECT_NE(frame->FunctionFrame(), nullptr);
  EXPECT_EQ(frame->ScopeFrame(), nullptr);
  EXPECT_TRUE(frame->HasStatusThread());
  EXPECT_EQ(tw::GetPrivateProfileInt("SerialPort", "ComNum", 0, folder->Data("config.ini")), kPort);
  EXPECT_EQ(tw::GetPrivateProfileString("Database", "DSN", "", folder->Data("config.ini")), "ECAT_210.5.mdb");

  ASSERT_TRUE(WaitForPaneText(4, QString::asprintf("%s%11d %s", "转矩：", -12, "指令")));
  EXPECT_EQ(frame->PaneText(5), QString::asprintf("%s%11d %s", "速度：", 1500, "mm/s"));
  EXPECT_EQ(frame->PaneText(6), QString::asprintf("%s%11d %s", "位置：", -70000, "指令"));
  EXPECT_EQ(frame->PaneText(1), "RDY");
  EXPECT_EQ(frame->PaneColor(1), QColor(193, 245, 247));
  EXPECT_EQ(frame->PaneText(3), U("[双击查看详情>>]故障信息"));
  EXPECT_EQ(frame->m_nDriveStateCopy.load(), 1);
  EXPECT_EQ(frame->m_nFactoryPermission.load(), 0);
  drive.Registers().Set16(0x0500, 1);
  EXPECT_TRUE(WaitFor([&] { return frame->m_nFactoryPermission.load() == 1; }));

  // Double-clicking the fault pane opens the fault manager.
  bool managerShown = false;
  AnswerNextModal<CErrorManagerDlg>([&](CErrorManagerDlg& d) {
    managerShown = d.windowTitle() == U("故障&警告");
    d.done(0);
  });
  QTest::mouseDClick(frame->Pane(3), Qt::LeftButton);
  EXPECT_TRUE(managerShown);

  // A picture of the live window for the CI artifacts.
  QDir().mkpath(TW_ARTIFACT_DIR);
  frame->resize(1280, 800);
  WaitUpdates(1);
  const QImage shot = frame->grab().toImage();
  EXPECT_TRUE(shot.save(QString(TW_ARTIFACT_DIR) + "/tarnwick-main-window.png"));
  // The status bar is drawn with its panes' colours.
  const QLabel* state = frame->Pane(1);
  const QPoint inState = state->mapTo(frame, QPoint(state->width() / 2, 2));
  EXPECT_EQ(shot.pixelColor(inState), QColor(193, 245, 247));
  // And one with the parameter editor in front, after its first refresh.
  frame->OpenParameterView();
  QTest::qWait(1500);
  EXPECT_TRUE(frame->grab().save(QString(TW_ARTIFACT_DIR) + "/tarnwick-parameter-editor.png"));
}

TEST_F(ShellTest, StatusBarShowsEachDriveStateStopAndFault) {
  StartConnected();
  struct State {
    uint16_t status;
    const char* text;
    QColor colour;
  };
  const State states[] = {{0x1000, "RDY", QColor(193, 245, 247)},
                          {0x2000, "RUN", QColor(0, 255, 64)},
                          {0x3000, "ERR", QColor(255, 0, 0)},
                          {0x0000, "NRDY", QColor(255, 255, 128)}};
  for (const State& s : states) {
    drive.Registers().Set16(0x2028, s.status);
    ASSERT_TRUE(WaitForPaneText(1, s.text)) << s.text;
    EXPECT_EQ(frame->PaneColor(1), s.colour) << s.text;
  }

  struct Fault {
    uint32_t code;
    const char* text;
    QColor colour;
    const char* key;
  };
  const Fault faults[] = {
      {0x00000E10, "[双击查看详情>>][可复位] EE10.0 过流", QColor(233, 73, 27), "E10.0"},
      {0x00000E01, "[双击查看详情>>][不可复位] EE01.0 参数存储故障", QColor(233, 73, 27), "E01.0"},
      {0x00000E20, "[双击查看详情>>][可复位] EE20.0 通信故障", QColor(238, 116, 81), "E20.0"},
      {0x00000A90, "[双击查看详情>>][可复位] AA90.0 过载预警", QColor(255, 255, 128), "A90.0"},
      {0x00000ABC, "[双击查看详情>>]ABC.0", QColor(238, 116, 81), "ABC.0"},
      {0, "[双击查看详情>>]故障信息", kWhite, ""},
  };
  for (const Fault& f : faults) {
    drive.Registers().Set32(0x303F, f.code);
    ASSERT_TRUE(WaitForPaneText(3, U(f.text))) << f.text << " got " << frame->PaneText(3).toStdString();
    EXPECT_EQ(frame->PaneColor(3), f.colour) << f.text;
    EXPECT_EQ(frame->m_strCurrentFaultKey, f.key);
  }

  // An emergency stop makes its pane blink: white and red by turns.
  drive.Registers().Set16(0x2002, 1);
  WaitUpdates(2);
  std::vector<QColor> seen;
  auto c = QObject::connect(frame, &CMainFrame::statusUpdated, [&] { seen.push_back(frame->PaneColor(2)); });
  WaitFor([&] { return seen.size() >= 4; }, 20000);
  QObject::disconnect(c);
  ASSERT_GE(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_NE(seen[i], seen[i - 1]);
    EXPECT_TRUE(seen[i] == kWhite || seen[i] == QColor(233, 73, 27));
  }
  drive.Registers().Set16(0x2002, 0);
  WaitUpdates(2);
  EXPECT_EQ(frame->PaneColor(2), kWhite);
}

TEST_F(ShellTest, PulledLinkIsDetectedAndReconnected) {
  StartConnected();
  drive.GetFaults().DropReplies(sim::Faults::kAlways);
  ASSERT_TRUE(WaitForPaneText(0, "MCU: --", 20000));
  EXPECT_FALSE(Connected());
  ExpectDisconnectedBar(*frame);

  drive.GetFaults().Clear();
  ASSERT_TRUE(WaitForPane(0, [](const QString& t) { return t != "MCU: --"; }, 20000));
  EXPECT_TRUE(Connected());
  EXPECT_TRUE(IsPortOpen(app->Settings().GetDriveAccess()));

  // After the Disconnect command nothing reconnects until Connect.
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kDisconnect));
  ASSERT_TRUE(WaitForPaneText(0, "MCU: --"));
  WaitUpdates(3);
  EXPECT_FALSE(Connected());
  EXPECT_FALSE(IsPortOpen(app->Settings().GetDriveAccess()));
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kConnect));
  ASSERT_TRUE(Settled(cmd::kConnect));
  EXPECT_TRUE(Connected());
  ASSERT_TRUE(WaitForPane(0, [](const QString& t) { return t != "MCU: --"; }));
}

TEST_F(ShellTest, UnpluggedAdapterIsDetectedAndThePortComesBack) {
  // The program reaches the drive through a link that follows the pty, as a
  // device node follows an adapter that is pulled and plugged in again.
  drive.SetLinkPath(folder->File("adapter"));
  drive.Start();
  folder->SetConfig("SerialPort", "Device" + std::to_string(kPort), folder->File("adapter"));
  folder->SetConfig("SerialPort", "ComNum", std::to_string(kPort));
  app = std::make_unique<CTessalineApp>();
  AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) { d.OnConfirm(); });
  ASSERT_TRUE(app->InitInstance());
  frame = app->MainFrame();
  ASSERT_TRUE(WaitForPane(0, [](const QString& t) { return t != "MCU: --"; }));

  drive.Unplug();
  ASSERT_TRUE(WaitForPaneText(0, "MCU: --", 20000));
  EXPECT_FALSE(Connected());
  EXPECT_EQ(frame->PaneText(1), "--");
  // Meanwhile the reconnect finds no device: the old pty number may already
  // be another test program's.
  EXPECT_FALSE(QFileInfo(QString::fromStdString(folder->File("adapter"))).isSymLink());
  drive.Reopen();
  ASSERT_TRUE(WaitForPane(0, [](const QString& t) { return t != "MCU: --"; }, 20000));
  EXPECT_EQ(frame->PaneText(1), "RDY");
}

TEST_F(ShellTest, EscapeWritesTheEmergencyStopOnlyWhileConnected) {
  StartConnected();
  // The commands return at once; their ends come in on the window's thread.
  const auto ended = [&] {
    EXPECT_TRUE(WaitFor([&] { return frame->EmergencyStopIdle(); }, 5000));
    QTest::qWait(20);
  };
  frame->activateWindow();
  QTest::keyClick(frame->windowHandle(), Qt::Key_Escape);
  ended();
  EXPECT_EQ(drive.Registers().Get16(0x2002), 1);
  EXPECT_EQ(frame->m_nEmergencyStopCommand, 1);
  frame->UpdateCommandStates();
  EXPECT_TRUE(frame->Action(cmd::kEmergencyStop)->isChecked());
  EXPECT_FALSE(frame->Action(cmd::kCancelEmergencyStop)->isChecked());

  ASSERT_TRUE(frame->ExecuteCommand(cmd::kCancelEmergencyStop));
  ended();
  EXPECT_EQ(drive.Registers().Get16(0x2002), 0);
  EXPECT_EQ(frame->m_nEmergencyStopCommand, 0);

  // A refused write leaves the flag as it was, and says that the emergency
  // stop did not reach the drive, and why.
  prompt.shown.clear();
  drive.GetFaults().SetException(0x2002, 4, sim::Faults::kAlways, 0x06);
  QTest::keyClick(frame->windowHandle(), Qt::Key_Escape);
  ended();
  EXPECT_EQ(frame->m_nEmergencyStopCommand, 0);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text,
            QString::fromUtf8("急停未送达驱动器：驱动器拒绝了写入（异常码 4）\n请用硬件急停停机！"));
  drive.GetFaults().Clear();

  ASSERT_TRUE(frame->ExecuteCommand(cmd::kDisconnect));
  ASSERT_TRUE(WaitForPaneText(0, "MCU: --"));
  drive.ClearRequestLog();
  QTest::keyClick(frame->windowHandle(), Qt::Key_Escape);
  for (const sim::RequestRecord& r : drive.RequestLog()) EXPECT_NE(r.address, 0x2002);
  EXPECT_EQ(frame->m_nEmergencyStopCommand, 0);
}

TEST_F(ShellTest, ResetsAndRestoreAreRefusedOnlyWhileTheServoReadsEnabled) {
  StartConnected();
  enum class Servo { Enabled, Unreadable, Ready };
  struct Case {
    int command;
    Servo servo;
    const char* message;  // "" for none
    uint16_t reg;
    bool written;
  };
  const Case cases[] = {
      {cmd::kSoftReset, Servo::Enabled, "伺服使能状态，无法进行软件复位！", 0x2004, false},
      {cmd::kSoftReset, Servo::Unreadable,
       "设备软件复位已经触发！\n注：如设备存在过热类故障，复位动作会有延时（约10s），请耐心等待。", 0x2004, true},
      {cmd::kSoftReset, Servo::Ready,
       "设备软件复位已经触发！\n注：如设备存在过热类故障，复位动作会有延时（约10s），请耐心等待。", 0x2004, true},
      {cmd::kFaultReset, Servo::Enabled, "伺服使能状态，无法进行故障复位！", 0x2003, false},
      {cmd::kFaultReset, Servo::Unreadable, "", 0x2003, true},
      {cmd::kFaultReset, Servo::Ready, "", 0x2003, true},
      {cmd::kFactoryRestore, Servo::Enabled, "伺服使能状态，无法进行恢复出厂设置！", 0x0501, false},
      {cmd::kFactoryRestore, Servo::Unreadable, "确认将驱动器所有参数恢复至出厂？", 0x0501, true},
      {cmd::kFactoryRestore, Servo::Ready, "确认将驱动器所有参数恢复至出厂？", 0x0501, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    drive.Registers().Set16(c.reg, 0);
    drive.Registers().Set16(0x2028, c.servo == Servo::Enabled ? 0x2000 : 0x1000);
    if (c.servo == Servo::Unreadable) drive.GetFaults().SetException(0x2028, 4, sim::Faults::kAlways, 0x03);
    prompt.shown.clear();
    drive.ClearRequestLog();
    ASSERT_TRUE(frame->ExecuteCommand(c.command));
    ASSERT_TRUE(Settled(c.command));
    drive.GetFaults().Clear();
    if (*c.message) {
      ASSERT_EQ(prompt.shown.size(), 1u);
      EXPECT_EQ(prompt.shown[0].text, U(c.message));
    } else {
      EXPECT_TRUE(prompt.shown.empty());
    }
    bool wrote = false;
    for (const sim::RequestRecord& r : drive.RequestLog()) wrote |= r.function == 0x06 && r.address == c.reg;
    EXPECT_EQ(wrote, c.written);
    EXPECT_EQ(drive.Registers().Get16(c.reg), c.written ? 1 : 0);
  }
}

// The control commands on a drive that answers nothing: their reads and
// writes wait on the frame's queue while the frame runs on, the command is
// disabled (a second one is refused) until its completion, which says that
// the command failed. On a live drive two quick commands write once.
TEST_F(ShellTest, ControlCommandsOnASilentDriveNeverStallTheFrame) {
  StartConnected();
  drive.Registers().Set16(0x2028, 0x1000);
  // The poll rests, so that only the command talks to the drive.
  frame->StopStatusThread();
  ASSERT_TRUE(Quiet());
  struct Case {
    int command;
    uint16_t reg;
    const char* message;  // the completion's, on the silent drive
  };
  const Case cases[] = {
      {cmd::kSoftReset, 0x2004, "无法进行复位操作,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。"},
      {cmd::kFaultReset, 0x2003, "无法进行故障复位,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。"},
      {cmd::kFactoryRestore, 0x0501, "确认将驱动器所有参数恢复至出厂？"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    drive.Freeze();
    drive.ClearRequestLog();
    prompt.shown.clear();
    bool posted = false, disabled = false, secondRefused = false;
    const qint64 stall = twtest::LongestStallMs(
        [&] {
          posted = frame->ExecuteCommand(c.command);
          disabled = !frame->IsCommandEnabled(c.command) && !frame->Action(c.command)->isEnabled();
          secondRefused = !frame->ExecuteCommand(c.command);
        },
        [&] { return posted && !frame->CommandQueued(c.command); }, 60000);
    EXPECT_LT(stall, 150) << "the frame's thread waited for the drive";
    EXPECT_TRUE(posted);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(secondRefused);
    EXPECT_TRUE(frame->IsCommandEnabled(c.command)) << "enabled again after the completion";
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, U(c.message));
    EXPECT_EQ(drive.Registers().Get16(c.reg), 0);

    drive.Resume();
    drive.Registers().Set16(c.reg, 0);
    drive.ClearRequestLog();
    prompt.shown.clear();
    ASSERT_TRUE(frame->ExecuteCommand(c.command));
    EXPECT_FALSE(frame->ExecuteCommand(c.command));
    ASSERT_TRUE(Settled(c.command));
    EXPECT_EQ(requestlog::WritesTo(drive.RequestLog(), c.reg), (std::vector<uint32_t>{1}));
    EXPECT_EQ(prompt.shown.size(), c.command == cmd::kFaultReset ? 0u : 1u);
  }

  // The connect: the port opened and the drive asked on the queue.
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kDisconnect));
  ASSERT_TRUE(Settled(cmd::kDisconnect));
  EXPECT_FALSE(IsPortOpen(app->Settings().GetDriveAccess()));
  app->Settings().m_nConnected = 0;
  frame->UpdateCommandStates();
  drive.Freeze();
  prompt.shown.clear();
  bool posted = false, disabled = false;
  const qint64 stall = twtest::LongestStallMs(
      [&] {
        posted = frame->ExecuteCommand(cmd::kConnect);
        disabled = !frame->IsCommandEnabled(cmd::kConnect);
      },
      [&] { return posted && !frame->CommandQueued(cmd::kConnect); }, 60000);
  EXPECT_LT(stall, 150) << "the frame's thread waited for the connect";
  EXPECT_TRUE(disabled);
  EXPECT_FALSE(Connected());
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_TRUE(prompt.shown[0].text.startsWith(U("连接失败"))) << prompt.shown[0].text.toStdString();
  // The port the failed connect left open is the poll's to use again.
  drive.Resume();
  frame->StartStatusThread();
  EXPECT_TRUE(WaitFor([&] { return Connected(); }, 20000));
}

TEST_F(ShellTest, FrequencyResponseIsRefusedWhileTheScopeStreams) {
  StartConnected();
  struct Receiver : InterfaceOSCDataChang {
    void OnDataChanged(const uint8_t*, size_t) override {}
  } receiver;
  CModbusRTU2* master = app->Settings().GetMaster();
  master->SetStreamReceiver(&receiver);
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kFrf));
  master->SetStreamReceiver(nullptr);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("示波器连续采样过程中，无法进行频域分析。"));
}

TEST_F(ShellTest, ConfirmingAgainReopensTheViewsAndTheCategory) {
  StartConnected();
  QMdiSubWindow* oldParameters = frame->ParameterFrame();
  frame->OpenScope();
  ASSERT_NE(frame->ScopeFrame(), nullptr);
  AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) {
    d.ModelList()->setCurrentIndex(1);  // 脉冲型
    emit d.ModelList()->activated(1);
    d.OnConfirm();
  });
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kNewDevice));
  ASSERT_TRUE(Settled(cmd::kNewDevice));
  EXPECT_EQ(frame->ScopeFrame(), nullptr);
  EXPECT_NE(frame->ParameterFrame(), nullptr);
  EXPECT_NE(frame->ParameterFrame(), oldParameters);
  EXPECT_TRUE(frame->Ribbon()->CategoryCaption().startsWith(U("[COM250]_[脉冲型_")))
      << frame->Ribbon()->CategoryCaption().toStdString();
  EXPECT_TRUE(frame->HasStatusThread());
}

// The station is a setting the EtherCAT program shares (it keeps its slave
// there): a confirmed device on a station no drive answers says so, as the
// connect command does; the drive's own station connects without a word.
TEST_F(ShellTest, ConfirmingAStationNoDriveAnswersSaysSo) {
  StartConnected();
  struct Case {
    int station;
    bool refused;
  } cases[] = {{2, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station);
    prompt.shown.clear();
    AnswerNextModal<CDeviceAddDlg>([&](CDeviceAddDlg& d) {
      d.StationList()->setCurrentIndex(c.station - 1);
      d.OnConfirm();
    });
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kNewDevice));
    ASSERT_TRUE(Settled(cmd::kNewDevice));
    EXPECT_EQ(tw::GetPrivateProfileInt("SerialPort", "ModAddr", 0, folder->Data("config.ini")), c.station);
    if (c.refused) {
      ASSERT_EQ(prompt.shown.size(), 1u);
      EXPECT_TRUE(prompt.shown[0].text.contains(U("请确认站号是否正确"))) << prompt.shown[0].text.toStdString();
      // The status bar no longer shows the drive that was there before.
      EXPECT_EQ(frame->PaneText(0), "MCU: --");
      EXPECT_FALSE(frame->PaneText(1) == "RDY");
    } else {
      EXPECT_TRUE(prompt.shown.empty()) << prompt.shown[0].text.toStdString();
      EXPECT_TRUE(WaitFor([&] { return frame->PaneText(1) == "RDY"; }));
    }
  }
}

TEST_F(ShellTest, TheAddDeviceDialogRestsThePollAndCancelChangesNothing) {
  StartConnected();
  // The connect flow opened the parameter editor and the function view with
  // its monitor page. Both refresh on their own workers; without them only
  // the status poll talks to the drive.
  ASSERT_NE(frame->ParameterFrame(), nullptr);
  EXPECT_NE(qobject_cast<CParaFrame*>(frame->ParameterFrame()->widget()), nullptr);
  delete frame->ParameterFrame();
  ASSERT_EQ(frame->ParameterFrame(), nullptr);
  ASSERT_NE(frame->FunctionView(), nullptr);
  delete frame->FunctionFrame();
  // The close writes of its pages go out after them, on their queues.
  ASSERT_TRUE(CDriveCommands::DrainReleased(10000));
  QTest::qWait(100);
  QMdiSubWindow* parameters = frame->ParameterFrame();
  const QString caption = frame->Ribbon()->CategoryCaption();
  size_t requestsWhileOpen = 99;
  AnswerNextModal<CDeviceAddDlg>([&](CDeviceAddDlg& d) {
    Quiet();  // a pass running as the dialog opened has ended
    drive.ClearRequestLog();
    QTest::qWait(1200);  // more than two poll passes
    requestsWhileOpen = drive.RequestLog().size();
    d.reject();
  });
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kNewDevice));
  EXPECT_EQ(requestsWhileOpen, 0u);
  EXPECT_TRUE(frame->HasStatusThread());
  EXPECT_EQ(frame->ParameterFrame(), parameters);
  EXPECT_EQ(frame->Ribbon()->CategoryCaption(), caption);
  EXPECT_TRUE(WaitFor([&] { return !drive.RequestLog().empty(); }));
}

TEST(DeviceCategory, CaptionNamesThePortAndTheDevice) {
  EXPECT_EQ(CMainFrame::DeviceCategoryCaption(U("[ECAT型_A_210.5]"), 3), U("[COM3]_[ECAT型_A_210.5]"));
  EXPECT_EQ(CMainFrame::DeviceCategoryCaption("", -1), "[--]_--");
}

}  // namespace

namespace {

TEST_F(ShellTest, HelpOpensOneWindowAndSiblingsComeForwardOrAreReported) {
  folder->SetSetting("Language", "EnglishUS");
  app = std::make_unique<CTessalineApp>();
  AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) { d.reject(); });
  ASSERT_TRUE(app->InitInstance());
  frame = app->MainFrame();

  const QString title = QString::fromStdString(GetLangString("IDS_MainFrm_35"));
  auto helpWindows = [&] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() && w->windowTitle() == title;
    return n;
  };
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kHelp));
  EXPECT_EQ(helpWindows(), 1);
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kHelp));
  EXPECT_EQ(helpWindows(), 1) << "a second help command brings the first window forward";

  // The window stands on the frame's centre with the program's picture; a
  // followed link has its way back.
  QWidget* help = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) help = w;
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(help->windowIcon().isNull());
  EXPECT_EQ(help->windowIcon().cacheKey(), frame->windowIcon().cacheKey());
  // Within the title bar the placement allows for where the window manager
  // has not reported its frame (offscreen it never does).
  const QPoint off = help->frameGeometry().center() - placement::FrameRect(frame).center();
  EXPECT_LE(std::abs(off.x()), 4);
  EXPECT_LE(std::abs(off.y()), help->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4) << off.y();
  auto* view = help->findChild<QTextBrowser*>();
  ASSERT_NE(view, nullptr);
  QAction* back = help->findChild<QAction*>("helpBack");
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->isEnabled()) << "nothing to go back to yet";
  QString link;
  for (QTextBlock b = view->document()->begin(); b.isValid() && link.isEmpty(); b = b.next())
    for (auto it = b.begin(); !it.atEnd() && link.isEmpty(); ++it)
      if (it.fragment().charFormat().isAnchor()) link = it.fragment().charFormat().anchorHref();
  ASSERT_FALSE(link.isEmpty()) << "the index page links to its pages";
  const QUrl index = view->source();
  emit view->anchorClicked(QUrl(link));
  EXPECT_NE(view->source(), index);
  EXPECT_TRUE(back->isEnabled());
  help->grab().save(QString(TW_ARTIFACT_DIR) + "/tarnwick-help-window.png");
  back->trigger();
  EXPECT_EQ(view->source(), index);
  EXPECT_FALSE(back->isEnabled());

  // A running loader is only asked to come forward: no reminder, no start.
  CSingleInstance loader("Morrowgate");
  if (loader.Claim()) {
    QSignalSpy activated(&loader, &CSingleInstance::activateRequested);
    prompt.shown.clear();
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kFirmwareLoader));
    EXPECT_TRUE(WaitFor([&] { return activated.count() == 1; }, 20000));
    EXPECT_TRUE(prompt.shown.empty());
  }

  // A running EtherCAT program is only asked to come forward; none is started.
  CSingleInstance ethercat("KorvoMultiTool");
  if (ethercat.Claim()) {
    QSignalSpy activated(&ethercat, &CSingleInstance::activateRequested);
    prompt.shown.clear();
    frame->OpenEtherCATProgram();
    EXPECT_TRUE(WaitFor([&] { return activated.count() == 1; }, 20000));
    EXPECT_TRUE(prompt.shown.empty());
  }

  // The motor parameter command opens the rotary motor's dialog without
  // a direct-drive choice, the direct drive's with one.
  int rotary = 0, linear = 0;
  AnswerNextModal<CMtDlg>([&](CMtDlg& d) {
    ++rotary;
    d.reject();
  });
  frame->OnMotorSetup();
  EXPECT_EQ(rotary, 1);
  AnswerNextModal<CMotorLineDlg>([&](CMotorLineDlg& d) {
    ++linear;
    d.reject();
  });
  app->Settings().m_nLinearDirectDrive = 1;
  frame->OnMotorSetup();
  app->Settings().m_nLinearDirectDrive = 0;
  EXPECT_EQ(linear, 1);
}

TEST_F(ShellTest, SystemToolsRunTheFirstInstalledCommandAndAreOffNamingTheSettingWithoutOne) {
  const std::string marker = folder->File("notepad ran");
  folder->SetConfig("Tools", "Notepad", "no-such-editor-here | /usr/bin/touch \"" + marker + "\" | /bin/true");
  folder->SetConfig("Tools", "Calculator", "no-such-calculator-here|/no/such/calc");
  folder->SetConfig("Tools", "Paint", "");
  app = std::make_unique<CTessalineApp>();
  AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) { d.reject(); });
  ASSERT_TRUE(app->InitInstance());
  frame = app->MainFrame();
  EXPECT_FALSE(frame->IsCommandEnabled(cmd::kCalculator));
  EXPECT_EQ(frame->Action(cmd::kCalculator)->toolTip(),
            U("未找到计算器程序：请在 config.ini 的 [Tools] 节 Calculator= 设置其命令"));
  EXPECT_FALSE(frame->ExecuteCommand(cmd::kPaint));
  EXPECT_TRUE(frame->Action(cmd::kPaint)->statusTip().contains("Paint="));
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kNotepad));
  EXPECT_FALSE(frame->Action(cmd::kNotepad)->statusTip().contains("[Tools]"));
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(marker); }, 20000));
}

TEST(SiblingPrograms, TheShippedToolEntriesNameTheDesktopsUsualPrograms) {
  const std::string config = std::string(TW_SHIPPED_DATA_DIR) + "/config.ini";
  const struct {
    const char* key;
    const char* program;
  } expected[] = {{"Calculator", "gnome-calculator"}, {"Paint", "kolourpaint"}, {"Notepad", "gedit"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.key);
    const QStringList alternatives = QString::fromStdString(tw::GetPrivateProfileString("Tools", e.key, "", config)).split('|');
    EXPECT_TRUE(alternatives.contains(e.program));
  }
}

TEST_F(ShellTest, BackgroundIsPaintedInTheBrandingColours) {
  folder->SetSetting("BgColor", "0x00FF0000");  // COLORREF: blue
  folder->SetSetting("ShowOwner", "0");
  app = std::make_unique<CTessalineApp>();
  AnswerNextModal<CDeviceAddDlg>([](CDeviceAddDlg& d) { d.reject(); });
  ASSERT_TRUE(app->InitInstance());
  frame = app->MainFrame();
  frame->resize(1000, 700);
  QApplication::processEvents();
  QWidget* area = frame->MdiArea()->viewport();
  const QImage image = area->grab().toImage();
  EXPECT_EQ(image.pixelColor(5, image.height() - 5), QColor(0, 0, 255));
  // The description is drawn centred near the top, in the font colour.
  bool drawn = false;
  const int c = image.width() / 2;
  for (int x = c - 300; x < c + 300 && !drawn; ++x)
    for (int y = 50; y < 110 && !drawn; ++y) drawn = image.pixelColor(x, y) != QColor(0, 0, 255);
  EXPECT_TRUE(drawn);
  if (HasFailure()) {
    QDir().mkpath(TW_ARTIFACT_DIR);
    frame->grab().save(QString(TW_ARTIFACT_DIR) + "/tarnwick-branding-failed.png");
  }
}

TEST_F(ShellTest, FrequencyResponseRunsQuickAndFineTestsAndShowsTheResonance) {
  sim::FrfOptions plant;
  plant.plant.resonanceHz = 600.0;
  sim::FrfSequence sequence(drive, plant);
  StartConnected();
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kFrf));
  auto* dlg = frame->findChild<CMechanicalBodeChart*>();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  // The command again brings back the same window.
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kFrf));
  EXPECT_EQ(frame->findChildren<CMechanicalBodeChart*>().size(), 1);

  for (int id : {CMechanicalBodeChart::IDC_QUICK, CMechanicalBodeChart::IDC_FINE}) {
    if (id == CMechanicalBodeChart::IDC_FINE) dlg->Runner().m_pauses = {1, 0, 1, 1};
    QSignalSpy ended(dlg, &CMechanicalBodeChart::testEnded);
    dlg->Button(id)->click();
    ASSERT_TRUE(dlg->IsRunning());
    // The end, then its stop writes: the next test starts after them.
    ASSERT_TRUE(WaitFor([&] { return ended.count() == 1 && !dlg->IsDriveTaskRunning(); }, 60000));
    EXPECT_EQ(ended[0][0].toInt(), 1);
    EXPECT_NEAR(dlg->Frequency3(), 600, 4);
    EXPECT_EQ(dlg->Edit(CMechanicalBodeChart::IDC_FREQ3)->text().toInt(), dlg->Frequency3());
  }
  EXPECT_TRUE(prompt.shown.empty());
}

// Closing the program after a motion window was open and switched on: the
// windows' close writes reach the drive, and the exit waits for them and
// no longer.
TEST_F(ShellTest, ClosingAfterAMotionWindowWasSwitchedOnIsQuick) {
  struct Window {
    const char* name;
    void (CMainFrame::*open)();
    uint16_t servo;  // the register its switch-on and switch-off write
    uint16_t on, off;
  };
  const Window windows[] = {{"speed JOG", &CMainFrame::OnSpeedJog, 0x2000, 0x01, 0x41},
                            {"position JOG", &CMainFrame::OnPositionJog, 0x3008, 1, 0},
                            {"homing", &CMainFrame::OnZero, 0x3008, 1, 0}};
  const auto lastWrite = [&](uint16_t reg) {
    int last = -1;
    for (const auto& r : drive.RequestLog())
      if (r.function == 0x06 && r.address == reg && !r.values.empty()) last = r.values[0];
    return last;
  };
  for (const auto& [name, open, servo, on, off] : windows) {
    LoadShippedRegisters();
    const auto motion = sim::InstallMotionSequence(drive.Registers());  // the drive's motion registers
    StartConnected();
    (frame->*open)();
    CMotionDialog* window = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CMotionDialog*>(w); d && d->isVisible()) window = d;
      return window != nullptr;
    })) << name;
    ASSERT_TRUE(WaitFor([&] { return window->DriveIdle(); })) << name;  // its start-up read in
    drive.ClearRequestLog();
    QTest::mouseClick(window->Control(6704), Qt::LeftButton);  // the servo switch of each
    ASSERT_TRUE(WaitFor([&] { return lastWrite(servo) == on; }))
        << name << " " << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    QTest::qWait(300);
    drive.ClearRequestLog();
    QElapsedTimer t;
    t.start();
    frame->close();
    app.reset();
    EXPECT_LT(t.elapsed(), 1000) << name;
    // The switch-off reached the drive before the port closed.
    EXPECT_EQ(lastWrite(servo), off) << name;
    drive.Stop();
    CPortTable::ClearAliases();
  }
}

}  // namespace
