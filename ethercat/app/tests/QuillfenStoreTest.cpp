// The motor-parameter store of the EtherCAT program on a simulated slave over
// veth, from both of its callers: the motor window's context (after a
// download) and the rotary pole identification's (after a run). The store's
// writes and polls run on the calling window's queue while the window keeps
// handling its events, also when every read of the slave is slow; whatever
// the slave does, the caller's end comes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "CDDRIdentifyDlg.h"
#include "CEcatStationDrive.h"
#include "CProgressCustomDlg.h"
#include "CWindowCommands.h"
#include "DataPrompts.h"
#include "EcatIdentify.h"
#include "EcatMotorContext.h"
#include "EcatParamTarget.h"
#include "EcatWindowFixture.h"
#include "MotorSequence.h"
#include "ThreadStall.h"

namespace {

using ectest::WaitFor;

// Frames that pass before the slow slave takes a request.
constexpr int kSlowFrames = 1200;

const std::string kRefused = "操作失败，可能原因：需停机状态设定；设备通信失败。";
const std::string kRestart = "电机参数写入成功，重新上电后生效，点击“是”重新上电，否则点击“否”";

// Which caller starts the store, on which window.
enum class Caller { kMotorWindow, kIdentify };

class QuillfenStoreTest : public ectest::WindowFixture {
 protected:
  void Build() {
    regs = StartReadySlave();
    if (!regs) return;
    motor = sim::InstallMotorSequence(*regs, options);
    OpenLogged(*regs);
    dataprompt::SetHandler([this](void*, const std::string& text, unsigned buttons) {
      told.push_back(text);
      return int(buttons == dataprompt::kYesNo ? dataprompt::kIdYes : dataprompt::kIdOk);
    });
  }
  void TearDown() override {
    dataprompt::SetHandler({});
    WindowFixture::TearDown();
    motor.reset();
  }

  // The slave takes each mailbox request only frames later: every transfer
  // of the store is slow. Returns how long one read takes now, in ms.
  qint64 SlowSlave(int frames) {
    seg.Slave(1).mailboxDelayFrames = frames;
    CEcatStationDrive drive(sys, 1);
    uint32_t v = 0;
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(drive.ReadRegister16(0x2006, v, 1));
    return t.elapsed();
  }

  // Runs the caller's store from the window's event loop until its end came
  // back (or limitMs); whileWaiting runs on the window's thread every 20 ms.
  // Returns the longest time the window's thread went without its events.
  qint64 Store(Caller caller, int limitMs, const std::function<void()>& whileWaiting = {}) {
    ended = false;
    QTimer side;
    if (whileWaiting) {
      QObject::connect(&side, &QTimer::timeout, whileWaiting);
      side.start(20);
    }
    const auto done = [this] { return ended; };
    const auto end = [this] { ended = true; };
    if (caller == Caller::kMotorWindow) {
      ecat::EcatParamTarget target(sys);
      const MotorWindowContext c = ecat::SelectedSlaveMotorContext(sys, target);
      QWidget window;
      CWindowCommands cmds(&window);
      const QueueRun run = [&cmds](std::function<void(const CDriveCommands::Context&)> work,
                                   std::function<void()> then) { cmds.Post(std::move(work), std::move(then)); };
      const qint64 stall = twtest::LongestStallMs([&] { c.storeMotorParameters(&window, run, end); }, done, limitMs);
      EXPECT_TRUE(WaitFor([&] { return cmds.Idle(); }));
      return stall;
    }
    const IdentifyWindowContext c = ecatidentify::SelectedSlaveIdentifyContext(sys);
    CDDRIdentifyDlg window(c);
    const qint64 stall = twtest::LongestStallMs([&] { c.rotary.storeMotorParameters(&window, end); }, done, limitMs);
    EXPECT_TRUE(WaitFor([&] { return window.DriveIdle(); }));
    return stall;
  }

  static CProgressCustomDlg* ShownProgress() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CProgressCustomDlg*>(w); d && d->isVisible()) return d;
    return nullptr;
  }

  sim::MotorOptions options;
  sim::RegisterMap* regs = nullptr;
  std::shared_ptr<sim::MotorSequence> motor;
  std::vector<std::string> told;
  bool ended = false;
};

const Caller kCallers[] = {Caller::kMotorWindow, Caller::kIdentify};
const char* Name(Caller c) { return c == Caller::kMotorWindow ? "motor window" : "pole identification"; }

// A slave that answers every read of 0x2006 late stores in its time: the
// write, the poll and the restart go out in order, the window's thread keeps
// running its events, and the restart question is asked once.
TEST_F(QuillfenStoreTest, AStoreOnASlowSlaveRunsOnTheQueueAndRestarts) {
  options.storeMs = 600;
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  const qint64 readMs = SlowSlave(kSlowFrames);
  ASSERT_GE(readMs, 100) << "each transfer of the slave is slow";
  for (Caller caller : kCallers) {
    SCOPED_TRACE(Name(caller));
    told.clear();
    ClearWrites();
    const int storesBefore = motor->Stores();
    int barWhileWaiting = -1;
    const qint64 stall = Store(caller, 20000, [&] {
      if (CProgressCustomDlg* p = ShownProgress()) barWhileWaiting = std::max(barWhileWaiting, p->ProgressBar()->value());
    });
    ASSERT_TRUE(ended) << "the caller's end came back";
    EXPECT_LT(stall, readMs * 2 / 3) << "each transfer takes " << readMs << " ms; none of them on the window's thread";
    EXPECT_EQ(motor->Stores(), storesBefore + 1);
    EXPECT_GE(barWhileWaiting, 0) << "the progress window showed while the slave stored";
    EXPECT_EQ(WritesTo(0x2006), std::vector<uint32_t>{1});
    EXPECT_EQ(WritesTo(0x2004), std::vector<uint32_t>{1}) << "Yes to the restart question";
    EXPECT_EQ(told, std::vector<std::string>{kRestart});
    EXPECT_EQ(ShownProgress(), nullptr);
  }
}

// The slave refuses the store command, never reports the store done, or the
// progress window is closed while it waits: each ends bounded, with its
// message where there is one, without the restart, and the end comes back.
TEST_F(QuillfenStoreTest, AStoreThatDoesNotFinishEndsBoundedWithoutTheRestart) {
  options.storeStuck = true;
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* name;
    bool refuse;       // the slave aborts the write of 0x2006
    bool closeWindow;  // the user closes the progress window after ~500 ms
    int atLeastMs, atMostMs;
    std::vector<std::string> told;
  } cases[] = {
      // The message names the slave's abort code and its meaning.
      {"store command refused", true, false, 0, 3000,
       {kRefused + "\nregister 0x2006 of station 1: slave 1 aborted the transfer of object 0x2020:07: SDO abort "
                   "code 0x08000020 (data cannot be transferred or stored to the application)"}},
      // The drive's store never ends: the wait ends at its 10 s, and the user
      // learns the parameters may not be stored.
      {"never done", false, false, 10000, 14000,
       {"电机参数可能未写入EEPROM：设备未在规定时间内完成存储，或通信中断。请检查连接后重新写入，此前请勿断电。"}},
      {"progress window closed", false, true, 400, 3000, {}},
  };
  for (Caller caller : kCallers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(caller)) + ": " + c.name);
      told.clear();
      regs->Set16(0x2006, 0);
      ClearWrites();
      seg.Slave(1).SetAbort(0x2020, 0x07, c.refuse ? 0x08000020 : 0);
      QElapsedTimer shown;
      bool closed = false;
      // Taken while the window thread is measured, written to disk after.
      QPixmap picture;
      const auto start = std::chrono::steady_clock::now();
      const qint64 stall = Store(caller, 20000, [&] {
        CProgressCustomDlg* p = ShownProgress();
        if (!p || closed || !c.closeWindow) return;
        if (!shown.isValid()) shown.start();
        if (shown.elapsed() < 500) return;
        EXPECT_GE(p->ProgressBar()->value(), 1) << "the bar moves while the slave stores";
        picture = p->grab();
        closed = true;
        p->close();
      });
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
#ifdef TW_ARTIFACT_DIR
      if (!picture.isNull()) {
        QDir().mkpath(TW_ARTIFACT_DIR);
        EXPECT_TRUE(picture.save(QString(TW_ARTIFACT_DIR) + "/quillfen-store-progress.png"));
      }
#endif
      ASSERT_TRUE(ended) << "the caller's end came back";
      EXPECT_GE(ms, c.atLeastMs);
      EXPECT_LE(ms, c.atMostMs);
      EXPECT_LT(stall, 250);
      EXPECT_EQ(told, c.told);
      EXPECT_TRUE(WritesTo(0x2004).empty()) << "no restart";
      EXPECT_EQ(ShownProgress(), nullptr);
    }
  }
  seg.Slave(1).SetAbort(0x2020, 0x07, 0);
}

// The identification's store needs its window's queue: an owner that has
// none writes nothing and its end still comes back.
TEST_F(QuillfenStoreTest, AnIdentifyStoreWithoutAWindowQueueWritesNothing) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  ClearWrites();
  const IdentifyWindowContext c = ecatidentify::SelectedSlaveIdentifyContext(sys);
  QWidget plain;
  bool done = false;
  c.rotary.storeMotorParameters(&plain, [&] { done = true; });
  EXPECT_TRUE(done);
  QTest::qWait(200);
  EXPECT_TRUE(WritesTo(0x2006).empty());
}

}  // namespace
