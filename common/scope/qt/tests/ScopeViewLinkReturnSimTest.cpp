// The stream's stop after a lost link comes back, against the simulated
// drive: it goes out once, on the view's queue after the commands already
// there, from the queue's worker and never from the stream's drain thread;
// a start made as the link returns has the stop before its own start write.
#include <QAction>
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "CDriveCommands.h"
#include "CVScope.h"
#include "RequestLogQuery.h"
#include "ScopeViewSimFixture.h"

namespace {

// The link's stream hand-off as the view gets it, noting the thread of
// every stream stop before handing it on.
class StopRecordingPort : public IScopeStreamPort {
 public:
  explicit StopRecordingPort(IScopeStreamPort& inner) : m_inner(inner) {}
  void SetStreamReceiver(InterfaceOSCDataChang* receiver) override { m_inner.SetStreamReceiver(receiver); }
  void StopScopeStream() override {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_stops.push_back(std::this_thread::get_id());
    }
    m_inner.StopScopeStream();
  }
  std::vector<std::thread::id> Stops() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_stops;
  }

 private:
  IScopeStreamPort& m_inner;
  mutable std::mutex m_lock;
  std::vector<std::thread::id> m_stops;
};

class LinkReturnViewTest : public ViewSimTest {
 protected:
  void SetUp() override {
    ViewSimTest::SetUp();
    context.drive.stream = &spy;
    // Who asks whether the link is up once it is back: besides the view's
    // thread and the queue's worker, only the stream's drain asks.
    context.drive.connected = [this] {
      const bool up = connected.load();
      const std::thread::id self = std::this_thread::get_id();
      if (up && watchLink && self != mainThread && self != Worker()) {
        std::lock_guard<std::mutex> g(lock);
        drainThread = self;
        drainSawLink = true;
      }
      return up;
    };
  }
  void TearDown() override {
    // The view's close writes use the port and the link test above.
    view.reset();
    CDriveCommands::DrainReleased(5000);
    ViewSimTest::TearDown();
  }
  std::thread::id Worker() const {
    std::lock_guard<std::mutex> g(lock);
    return worker;
  }
  // The view's queue worker, noted by a command on it.
  void NoteWorker() {
    std::atomic<bool> ran{false};
    view->Commands().Post([this, &ran](const CDriveWindow::Context&) {
      {
        std::lock_guard<std::mutex> g(lock);
        worker = std::this_thread::get_id();
      }
      ran = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return ran.load(); }, 5000));
  }
  void StartStream() {
    drive.SetStreamPeriod(std::chrono::microseconds(1000));
    view->Card()->SetContinuous(true);
    ASSERT_TRUE(StartSampling(2)) << messages.join("|").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return view->Plot()->m_live.Length() > 200; }, 5000));
  }
  // Takes the link down and waits until the view has ended the recording.
  void LoseLinkUntilIdle() {
    connected = false;
    ASSERT_TRUE(WaitUntil([&] { return view->m_state == 0 && !view->IsStopping(); }, 5000));
  }
  bool LossMessageShown() const {
    return messages.size() == 1 && messages[0].startsWith(QString::fromStdString(GetLangString("IDS_NewScopeView_140")));
  }
  void BringLinkBack() {
    {
      std::lock_guard<std::mutex> g(lock);
      drainSawLink = false;
    }
    watchLink = true;
    connected = true;
  }
  bool DrainSawLink() const {
    std::lock_guard<std::mutex> g(lock);
    return drainSawLink;
  }
  std::thread::id DrainThread() const {
    std::lock_guard<std::mutex> g(lock);
    return drainThread;
  }

  StopRecordingPort spy{port};
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<bool> watchLink{false};
  mutable std::mutex lock;
  std::thread::id worker, drainThread;
  bool drainSawLink = false;
};

}  // namespace

// The link comes back while earlier commands still hold the view's queue:
// the drain sees it and only reports; the stop reaches the drive once,
// after the queued command's request, written by the queue's worker.
TEST_F(LinkReturnViewTest, TheStopWaitsBehindTheCommandAlreadyQueued) {
  MakeView();
  NoteWorker();
  StartStream();
  // A command holding the queue, and a read queued behind it.
  std::atomic<bool> entered{false}, release{false}, markerRead{false};
  view->Commands().Post([&](const CDriveWindow::Context&) {
    entered = true;
    QElapsedTimer held;
    held.start();
    while (!release && held.elapsed() < 20000) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  view->Commands().Post([&](const CDriveWindow::Context&) {
    uint32_t hz = 0;
    markerRead = context.drive.access->ReadRegister16(scopereg::kBaseFrequency, hz, 3) != 0;
  });
  ASSERT_TRUE(WaitUntil([&] { return entered.load(); }, 5000));
  connected = false;
  // The loss is taken; the recording's end waits behind the command.
  ASSERT_TRUE(WaitUntil([&] { return view->IsStopping(); }, 5000));
  drive.ClearRequestLog();
  BringLinkBack();
  ASSERT_TRUE(WaitUntil([&] { return DrainSawLink(); }, 5000));
  EXPECT_FALSE(WaitUntil([&] { return !spy.Stops().empty() || !drive.IsStreaming(); }, 300))
      << "a stop went out while the earlier command held the queue";
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return !drive.IsStreaming() && view->m_state == 0 && !view->IsStopping(); }, 5000));
  ASSERT_TRUE(view->Commands().Queue().WaitIdle(5000));
  EXPECT_TRUE(markerRead.load());

  const std::vector<std::thread::id> stops = spy.Stops();
  ASSERT_EQ(1u, stops.size());
  EXPECT_EQ(Worker(), stops[0]);
  EXPECT_NE(DrainThread(), stops[0]);
  const requestlog::Log log = drive.RequestLog();
  EXPECT_EQ(std::vector<uint32_t>{2}, requestlog::WritesTo(log, scopereg::kRunControl));
  const long stop = requestlog::FirstWrite(log, 0, scopereg::kRunControl, 2);
  ASSERT_GE(stop, 0);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(0x03, log[0].function);
  EXPECT_EQ(scopereg::kBaseFrequency, log[0].address) << "the queued command's read comes first";
  EXPECT_TRUE(LossMessageShown()) << messages.join("|").toStdString();
}

// The view went idle while the link was down: the drive, still streaming,
// gets its stop once the link is back (nothing tried while it was down).
// A start made as the link returns has the stop go first, and the new
// stream runs on.
TEST_F(LinkReturnViewTest, AnIdleViewStopsTheDriveWhenTheLinkIsBack) {
  MakeView();
  NoteWorker();
  StartStream();
  LoseLinkUntilIdle();
  EXPECT_TRUE(LossMessageShown()) << messages.join("|").toStdString();
  EXPECT_TRUE(spy.Stops().empty());
  EXPECT_TRUE(drive.IsStreaming());
  drive.ClearRequestLog();
  BringLinkBack();
  ASSERT_TRUE(WaitUntil([&] { return !drive.IsStreaming(); }, 5000)) << "the drive still streams";
  ASSERT_TRUE(view->Commands().Queue().WaitIdle(5000));
  std::vector<std::thread::id> stops = spy.Stops();
  ASSERT_EQ(1u, stops.size());
  EXPECT_EQ(Worker(), stops[0]);
  EXPECT_TRUE(DrainSawLink());
  EXPECT_NE(DrainThread(), stops[0]);
  EXPECT_EQ(std::vector<uint32_t>{2}, requestlog::WritesTo(drive.RequestLog(), scopereg::kRunControl));
  view->UpdateCommandStates();
  EXPECT_TRUE(view->Action(scopecmd::kStart)->isEnabled());

  // Lost again; the start comes as the link returns, before the drain can
  // have seen it.
  messages.clear();
  StartStream();
  LoseLinkUntilIdle();
  EXPECT_TRUE(LossMessageShown()) << messages.join("|").toStdString();
  drive.ClearRequestLog();
  const size_t stopsBefore = spy.Stops().size();
  BringLinkBack();
  ASSERT_TRUE(StartSampling(2)) << messages.join("|").toStdString();
  // Long enough for a stop that came late to have ended the new stream.
  ASSERT_TRUE(WaitUntil([&] { return view->Plot()->m_live.Length() > 4000; }, 8000)) << "the new stream runs";
  EXPECT_TRUE(drive.IsStreaming());
  EXPECT_EQ(2, view->m_state);
  stops = spy.Stops();
  ASSERT_EQ(stopsBefore + 1, stops.size());
  EXPECT_EQ(Worker(), stops.back());
  EXPECT_EQ((std::vector<uint32_t>{2, 1}), requestlog::WritesTo(drive.RequestLog(), scopereg::kRunControl))
      << "the owed stop goes before the new start, and only once";
}
