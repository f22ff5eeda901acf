// What the tests of the shared windows on a simulated slave need: one
// application for the process, a wait that keeps the windows' events going,
// and a ready slave 1 behind an open master whose register writes are logged.
#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <QElapsedTimer>
#include <functional>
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
  // Starts one slave ready to switch on; null when the segment is skipped.
  sim::RegisterMap* StartReadySlave() {
    WindowApp();
    StartSegment(1);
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

  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  std::mutex lock;
  WriteList writes;
};

}  // namespace ectest
