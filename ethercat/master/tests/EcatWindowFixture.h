// What the tests of the shared windows on a simulated slave need: one
// application for the process, a wait that keeps the windows' events going,
// and a ready slave 1 behind an open master whose register writes are logged.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "CDriveCommands.h"
#include "EcatReadyDrive.h"
#include "EcatSegmentFixture.h"
#include "EcatSysParam.h"

namespace ectest {

inline QApplication* WindowApp() {
  static int argc = 1;
  static char name[] = "ecat_window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

inline bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

using WriteList = std::vector<std::pair<uint16_t, uint32_t>>;

// Logs every register write the slave takes into writes.
inline void LogWrites(sim::RegisterMap& r, std::mutex& lock, WriteList& writes) {
  r.OnWrite(0x0000, 0xFFFF, [&lock, &writes](sim::RegisterMap&, sim::RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(lock);
    writes.push_back({a.address, a.value});
    return 0;
  });
}

// The values written to one register, in order.
inline std::vector<uint32_t> WritesTo(std::mutex& lock, const WriteList& writes, uint16_t reg) {
  std::lock_guard<std::mutex> g(lock);
  std::vector<uint32_t> out;
  for (auto& [a, v] : writes)
    if (a == reg) out.push_back(v);
  return out;
}

class WindowFixture : public SegmentFixture {
 protected:
  // Starts slave 1 ready to switch on (behind it, slaves - 1 plain ones);
  // null when the segment is skipped.
  sim::RegisterMap* StartReadySlave(int slaves = 1) {
    WindowApp();
    StartSegment(slaves);
    if (IsSkipped() || HasFatalFailure()) return nullptr;
    return &PrepareReadyDrive(seg, 1);
  }
  // Logs the slave's writes and opens the master on station 1, connected.
  void OpenLogged(sim::RegisterMap& r) {
    LogWrites(r, lock, writes);
    master = std::shared_ptr<ecat::CECATMaster>(OpenMaster(&sys).release());
    sys.SetMaster(master);
    sys.m_nStation = 1;
    sys.m_bConnected = 1;
    sys.m_nLastDriveState = 1;
  }
  void TearDown() override {
    CDriveCommands::DrainReleased(5000);  // close writes of windows gone
    sys.SetMaster(nullptr);
    master.reset();
    SegmentFixture::TearDown();
  }
  std::vector<uint32_t> WritesTo(uint16_t reg) { return ectest::WritesTo(lock, writes, reg); }
#ifdef TW_ARTIFACT_DIR
  // A picture of the window in the build's artifacts.
  static void Save(QWidget* w, const char* name) {
    QDir().mkpath(TW_ARTIFACT_DIR);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
  }
#endif
  void ClearWrites() {
    std::lock_guard<std::mutex> g(lock);
    writes.clear();
  }
  size_t WriteCount() {
    std::lock_guard<std::mutex> g(lock);
    return writes.size();
  }
  // Waits until a write to reg has reached the slave after its first `since` writes.
  bool WaitForWriteTo(uint16_t reg, size_t since, int ms = 5000) {
    return WaitFor(
        [&] {
          std::lock_guard<std::mutex> g(lock);
          for (size_t i = since; i < writes.size(); ++i)
            if (writes[i].first == reg) return true;
          return false;
        },
        ms);
  }
  // Presses the button and lets it go after holdMs; a negative hold (the
  // taps table's "in flight") lets it go once the press's first write, to
  // firstWrite, has reached the slave, while the rest are under way.
  void Tap(QWidget* button, int holdMs, uint16_t firstWrite) {
    const size_t before = WriteCount();
    QTest::mousePress(button, Qt::LeftButton);
    if (holdMs < 0) EXPECT_TRUE(WaitForWriteTo(firstWrite, before)) << "the press wrote nothing";
    else if (holdMs > 0) QTest::qWait(holdMs);
    QTest::mouseRelease(button, Qt::LeftButton);
  }
  // The window's commands done (idle), the slave's register that its stop
  // writes back at its stop value, then the slave's motion watched a while.
  void ExpectStopped(sim::RegisterMap& r, const std::function<bool()>& idle, uint16_t reg, uint32_t stopValue,
                     const std::function<int64_t()>& position, const std::string& what) {
    ASSERT_TRUE(WaitFor(idle)) << what;
    EXPECT_EQ(r.Get16(reg), stopValue) << what;
    const int64_t at = position();
    QTest::qWait(150);
    EXPECT_EQ(position(), at) << what << ": the slave moved after the stop";
    EXPECT_EQ(r.Get16(reg), stopValue) << what << ": written again after the stop";
  }

  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  std::mutex lock;
  WriteList writes;
};

}  // namespace ectest
