// The EtherCAT program's main-frame commands against three simulated slaves:
// the resets, the factory restore, the connect and disconnect and the status
// poll run on the frame's command queue, never on the window's thread; a
// command is disabled while its work is queued.
#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <atomic>
#include <thread>

#include "CPaneStatusBar.h"
#include "QuillfenCommands.h"
#include "QuillfenFixture.h"
#include "ThreadStall.h"

using qftest::QuillfenTest;
using qftest::WaitFor;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class FrameCommandsTest : public QuillfenTest {
 protected:
  // The command's control: its toolbar button, or the factory restore on
  // the parameter window's toolbar.
  QAction* Control(int id) {
    if (QAction* a = frame->Action(id)) return a;
    if (!frame->ParameterFrame()) return nullptr;
    for (QAction* a : frame->ParameterFrame()->ToolBar()->actions())
      if (a->data().toInt() == id) return a;
    return nullptr;
  }
  std::vector<QString> Texts() {
    std::vector<QString> out;
    for (const auto& s : prompt.shown) out.push_back(s.text);
    return out;
  }
  // Counts the writes to reg of the selected slave.
  void CountWrites(uint16_t reg) {
    seg.Slave(1).Registers().OnWrite(reg, [this](sim::RegisterMap&, sim::RegisterAccess& a) {
      if (a.value == 1) ++writes;
      return uint8_t{0};
    });
  }
  std::atomic<int> writes{0};
};

}  // namespace

// Each control command on a slave whose application is silent: its read
// and write wait on the frame's queue while the window runs on; the command
// and its control are disabled (a second one is refused) until the
// completion, which says the command failed. On a slave whose servo reads
// enabled the command is refused with its message, nothing written; on an
// answering slave two quick commands write once.
TEST_F(FrameCommandsTest, ControlCommandsOnASilentSlaveNeverStallTheWindow) {
  StartUp();
  ASSERT_FALSE(HasFatalFailure());
  frame->StopStatusThread();
  struct Case {
    int command;
    uint16_t reg;
    const char* silent;   // what the completion says on the silent slave
    const char* enabled;  // the refusal while the servo is enabled
    const char* live;     // what it says when written (null: nothing)
  };
  const Case cases[] = {
      {qcmd::kSoftReset, 0x2004, "无法进行复位操作,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。",
       "伺服使能状态，无法进行软件复位！",
       "设备软件复位已经触发！\n注：如设备存在过热类故障，复位动作会有延时（约10s），请耐心等待。"},
      {qcmd::kFaultReset, 0x2003, "无法进行故障复位,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。",
       "伺服使能状态，无法进行故障复位！", nullptr},
      {qcmd::kFactoryRestore, 0x0501, "确认将驱动器所有参数恢复至出厂？", "伺服使能状态，无法进行恢复出厂设置！",
       "确认将驱动器所有参数恢复至出厂？"},
  };
  ecsim::SimSlave& slave = seg.Slave(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    slave.SetRegister(c.reg, 0);
    writes = 0;
    CountWrites(c.reg);
    QAction* control = Control(c.command);
    ASSERT_NE(control, nullptr);

    slave.SetRegister(0x2028, 0x1000);
    slave.silentMailbox = -1;
    prompt.shown.clear();
    bool posted = false, disabled = false, secondRefused = false;
    const qint64 stall = twtest::LongestStallMs(
        [&] {
          posted = frame->ExecuteCommand(c.command);
          disabled = !frame->IsCommandEnabled(c.command) && !control->isEnabled();
          secondRefused = !frame->ExecuteCommand(c.command);
        },
        [&] { return posted && !frame->CommandQueued(c.command); }, 60000);
    slave.silentMailbox = 0;
    EXPECT_LT(stall, 150) << "the window's thread waited for the slave";
    EXPECT_TRUE(posted);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(secondRefused);
    EXPECT_TRUE(control->isEnabled()) << "enabled again after the completion";
    EXPECT_EQ(Texts(), std::vector<QString>{U(c.silent)});
    EXPECT_EQ(writes.load(), 0);
    // The parameter window's reads sent in the silence have ended once a
    // read gets through again (a read waiting behind one of them fails).
    ASSERT_TRUE(WaitFor([&] {
      int v = 0;
      return sys->GetMaster()->ReadRegister16(1, 0x2028, v, 1) != 0;
    }, 10000));

    // The servo enabled: refused, nothing written.
    slave.SetRegister(0x2028, 0x2000);
    prompt.shown.clear();
    ASSERT_TRUE(frame->ExecuteCommand(c.command));
    ASSERT_TRUE(WaitFor([&] { return !frame->CommandQueued(c.command); }, 20000));
    EXPECT_EQ(Texts(), std::vector<QString>{U(c.enabled)});
    EXPECT_EQ(writes.load(), 0);

    // Answering: two quick commands write once.
    slave.SetRegister(0x2028, 0x1000);
    prompt.shown.clear();
    ASSERT_TRUE(frame->ExecuteCommand(c.command));
    EXPECT_FALSE(frame->ExecuteCommand(c.command));
    ASSERT_TRUE(WaitFor([&] { return !frame->CommandQueued(c.command); }, 20000));
    EXPECT_EQ(writes.load(), 1);
    EXPECT_EQ(slave.Registers().Get16(c.reg), 1);
    EXPECT_EQ(Texts(), c.live ? std::vector<QString>{U(c.live)} : std::vector<QString>{});
  }
}

// Disconnect and connect close and reopen the network on the frame's
// queue: on a segment that returns no frames the connect's tries wait there
// while the window runs on, and its completion says it failed.
TEST_F(FrameCommandsTest, ConnectAndDisconnectRunOnTheFramesQueue) {
  StartUp();
  ASSERT_FALSE(HasFatalFailure());
  frame->StopStatusThread();
  auto master = sys->GetMaster();
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kDisconnect));
  EXPECT_FALSE(frame->IsCommandEnabled(qcmd::kDisconnect));
  ASSERT_TRUE(WaitFor([&] { return !frame->CommandQueued(qcmd::kDisconnect); }, 10000));
  EXPECT_FALSE(master->IsPortOpen());
  sys->m_bConnected = 0;
  frame->OnStatusUpdate();

  seg.unplugged = true;
  prompt.shown.clear();
  bool posted = false, disabled = false;
  const qint64 stall = twtest::LongestStallMs(
      [&] {
        posted = frame->ExecuteCommand(qcmd::kConnect);
        disabled = !frame->IsCommandEnabled(qcmd::kConnect) && !frame->IsCommandEnabled(qcmd::kPaneConnection);
      },
      [&] { return posted && !frame->CommandQueued(qcmd::kConnect); }, 60000);
  EXPECT_LT(stall, 150) << "the window's thread waited for the connect";
  EXPECT_TRUE(posted);
  EXPECT_TRUE(disabled);
  EXPECT_EQ(sys->m_bConnected, 0);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_TRUE(prompt.shown[0].text.startsWith(U("连接失败"))) << prompt.shown[0].text.toStdString();

  seg.unplugged = false;
  prompt.shown.clear();
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kConnect));
  ASSERT_TRUE(WaitFor([&] { return !frame->CommandQueued(qcmd::kConnect); }, 20000));
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(sys->m_bConnected, 1);
  EXPECT_TRUE(master->IsPortOpen());

  // The status pane's reconnect while another caller's read waits out a
  // silent slave: the network closes after that read, on the queue.
  ecsim::SimSlave& slave = seg.Slave(1);
  slave.silentMailbox = -1;
  const int requests = slave.sdoRequests;
  std::thread other([&] {
    int v = 0;
    master->ReadRegister16(1, 0x0200, v, 1);
  });
  ASSERT_TRUE(WaitFor([&] { return slave.sdoRequests > requests; }, 5000));
  posted = false;
  const qint64 waitedBehind = twtest::LongestStallMs(
      [&] { posted = frame->ExecuteCommand(qcmd::kPaneConnection); },
      [&] { return posted && !frame->CommandQueued(qcmd::kConnect); }, 20000);
  other.join();
  slave.silentMailbox = 0;
  EXPECT_LT(waitedBehind, 150) << "the window's thread waited for the line";
  EXPECT_TRUE(posted);
  EXPECT_EQ(sys->m_bConnected, 1);
  EXPECT_TRUE(master->IsPortOpen());
}

// The status poll is the queue's watch: about every half second while it
// runs, one pass at a time between the frame's commands, and stopping it
// while a pass waits on a silent slave does not wait for that pass.
TEST_F(FrameCommandsTest, TheStatusPollIsTheQueuesWatch) {
  StartUp();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<qint64> at;
  QElapsedTimer clock;
  clock.start();
  auto c = QObject::connect(frame.get(), &ecat::CMainFrame::statusUpdated, [&] { at.push_back(clock.elapsed()); });
  ASSERT_TRUE(WaitFor([&] { return at.size() >= 4; }, 10000));
  QObject::disconnect(c);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 480) << "passes closer than the rest";

  // A pass waiting out the silent slave's reply time-out.
  ecsim::SimSlave& slave = seg.Slave(1);
  const int requests = slave.sdoRequests;
  slave.silentMailbox = -1;
  ASSERT_TRUE(WaitFor([&] { return slave.sdoRequests > requests; }, 5000));
  bool stopped = false;
  const qint64 stall = twtest::LongestStallMs(
      [&] {
        frame->StopStatusThread();
        stopped = true;
      },
      [&] { return stopped; }, 1000);
  EXPECT_TRUE(stopped);
  EXPECT_LT(stall, 150) << "stopping the poll waited for its pass";
  EXPECT_FALSE(frame->HasStatusThread());
  slave.silentMailbox = 0;
  // No more passes once the pass running has ended.
  int updates = 0;
  WaitFor([&] { return false; }, 1500);
  c = QObject::connect(frame.get(), &ecat::CMainFrame::statusUpdated, [&] { ++updates; });
  WaitFor([&] { return false; }, 1200);
  QObject::disconnect(c);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(frame->StartStatusThread(), 1);
  EXPECT_EQ(frame->StartStatusThread(), 0) << "one poll at a time";
  EXPECT_TRUE(WaitFor([&] { return frame->StatusBar()->PaneText(0) == U("在线"); }, 10000));
}

// Another slave selected while its application is silent: its motor kind
// is read on the frame's queue (and taken from its database when it does
// not answer) while the window runs on; meanwhile the selector and the
// commands wait, but for the emergency stop.
TEST_F(FrameCommandsTest, ASlaveIsSetUpOnTheQueue) {
  StartUp();
  ASSERT_FALSE(HasFatalFailure());
  ecsim::SimSlave& slave = seg.Slave(2);
  slave.silentMailbox = -1;
  bool selected = false, waiting = false, estop = false;
  const qint64 stall = twtest::LongestStallMs(
      [&] {
        frame->SelectSlave(1);
        selected = true;
        waiting = !frame->SlaveSelector()->isEnabled() && !frame->IsCommandEnabled(qcmd::kSpeedJog) &&
                  !frame->Action(qcmd::kSoftReset)->isEnabled() && frame->CommandQueued(qcmd::kSlaveSelector);
        estop = frame->IsCommandEnabled(qcmd::kEmergencyStop);
      },
      [&] { return selected && !frame->CommandQueued(qcmd::kSlaveSelector); }, 20000);
  slave.silentMailbox = 0;
  EXPECT_LT(stall, 150) << "the window's thread waited for the slave";
  EXPECT_TRUE(waiting);
  EXPECT_TRUE(estop);
  EXPECT_EQ(sys->m_nStation, 2);
  EXPECT_EQ(sys->m_bDirectDriveLinear, 0);
  EXPECT_NE(frame->ParameterFrame(), nullptr);
  EXPECT_TRUE(frame->HasStatusThread());
  EXPECT_TRUE(frame->SlaveSelector()->isEnabled());
  EXPECT_TRUE(WaitFor([&] { return frame->StatusBar()->PaneText(0) == U("在线"); }, 12000));
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
