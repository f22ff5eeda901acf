// Time from an emergency-stop click in Quillfen to the 0x2002 write reaching
// the selected slave (its application taking the request), while the other
// windows keep the master busy: a JOG window's watch of slave 1 (the stop
// look every 100 ms, ahead of the ordinary callers), the parameter view's
// refresh of its rows and the status poll, each asking again as soon as it
// has its answer. The click goes the way the toolbar's does: its turn at the
// master taken at once, the write on the stop's own worker. On one slave,
// on three, and on three of which the last:
// - is hung (it counts its datagrams but takes no request) while a window
//   of its own keeps reading it; and the same with slave 1 refusing the
//   stop's first try of each click, so that a retry takes it;
// - falls back to INIT before each click (a local reset of its
//   application), and the click comes while the status poll's slave check
//   brings it back;
// - was power-cycled and its application is not up yet: its controller
//   answers, but takes no state request, so that each slave check sets it
//   up and waits for it to reach PRE-OP until its deadline.
//
// The figures (ms):
//   p50_ms, p99_ms, max_ms  click to the slave's taking of the 0x2002 write
//                           (the try it did not refuse).
//   told_p50_ms, told_p99_ms, told_max_ms
//                           click to the stop's worker knowing the outcome
//                           (what the button's state and the message wait
//                           for).
//   idle_p50_ms             the same with no other caller: the stop's own
//                           path (its worker, the transfer's first frames).
//   transfer_p50_ms         one transfer of another caller, its whole round
//                           trip, measured before the row on an idle master:
//                           what a click may find on the line.
//   floor_ms                idle_p50_ms + transfer_p50_ms: a click that lands
//                           as another transfer begins.
//   p99_per_floor           p99_ms over floor_ms.
//   over_10ms               clicks whose stop took longer than 10 ms.
//   between_max             requests the slaves took between the click and
//                           the stop: 1 is the transfer already under way at
//                           the click, whose request a slave may take just
//                           after it; more is a request that went first.
//                           A hung slave takes none, so its transfers do not
//                           count here (they show in the times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CDriveCommands.h"
#include "CECATMaster.h"
#include "CEcatStationDrive.h"
#include "CEmergencyStop.h"
#include "EcSimSegment.h"
#include "EcTestSupport.h"
#include "EcatEmergencyStop.h"
#include "EcatReadyDrive.h"
#include "EcatStatusPoll.h"
#include "EcatSysParam.h"
#include "WindowLoad.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double At(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

const std::vector<uint16_t> kPollReads = {0x0A05, 0x0100, 0x303F, 0x0902, 0x0904, 0x0922, 0x0500};

struct Segment {
  ectest::VethNetns net;
  ecsim::SimSegment seg;
  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  std::string why;
  bool ok = false;

  explicit Segment(int slaves) {
    if (!net.Create(&why)) return;
    for (int i = 1; i <= slaves; ++i) {
      ecsim::SimSlave& s = seg.AddSlave();
      s.SetVersion(static_cast<uint16_t>(2100 + i));
      for (uint16_t reg : kPollReads)
        s.SetRegister(reg, 0, reg == 0x303F || reg == 0x0922 ? 32 : 16);
      s.SetRegister(0x0200, 2100 + i);
      s.SetRegister(0x300B, 0);
      ectest::PrepareReadyDrive(seg, i);
    }
    if (!seg.Start(net.ns, net.slave, &why)) return;
    master = std::make_shared<ecat::CECATMaster>(net.master, &sys);
    ok = master->OpenNetwork() != 0;
    why = ok ? "" : "the master found no slave";
    sys.SetMaster(master);
    sys.m_nStation = 1;
    sys.m_bConnected = ok ? 1 : 0;
  }
  ~Segment() {
    sys.SetMaster(nullptr);
    master.reset();
    seg.Stop();
    net.Destroy();
  }
  long Taken() {
    long n = 0;
    for (int i = 1; i <= seg.Count(); ++i) n += seg.Slave(i).sdoRequests.load();
    return n;
  }
};

// The stop's write as the toolbar's click makes it; told (if any) receives
// when the worker knew its outcome.
CEmergencyStop::Write StopWrite(const std::shared_ptr<ecat::CECATMaster>& master, uint8_t station,
                                std::atomic<int64_t>* told = nullptr) {
  return [master, station, told](uint32_t v, QString& reason) {
    std::string why;
    const bool sent =
        ecat::WriteEmergencyStop(master.get(), station, static_cast<uint16_t>(v), why) == estop::Failure::kNone;
    if (told) *told = Clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    if (!sent) reason = QString::fromStdString(why);
    return sent;
  };
}

// What befalls the last slave of the segment while the clicks go.
enum LastSlave : int { kWell = 0, kHung = 1, kFallsBackToInit = 2, kBooting = 3, kHungFirstTryRefused = 4 };

// Arguments: slaves on the segment; what befalls the last of them.
void BM_EcatEmergencyStopToSlave(benchmark::State& state) {
  const int slaves = static_cast<int>(state.range(0));
  const auto last = static_cast<LastSlave>(state.range(1));
  const bool hung = last == kHung || last == kHungFirstTryRefused;
  Segment s(slaves);
  if (!s.ok) return state.SkipWithError(("skipped: " + s.why).c_str());
  ecat::CECATMaster& master = *s.master;
  // The 0x2002 write's arrival at slave 1, and the requests taken by then.
  std::atomic<bool> armed{false};
  std::atomic<int64_t> reachedNs{0};
  std::atomic<long> takenAtStop{0};
  std::atomic<int> refusals{0};  // of the click under way
  bool refuseFirst = false;       // once the others run, in the row that refuses
  s.seg.Slave(1).Registers().OnWrite(0x2002, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    if (armed && refusals > 0) {
      --refusals;
      return sim::kExDeviceFailure;
    }
    if (armed.exchange(false)) {
      takenAtStop = s.Taken();
      reachedNs = Clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    }
    return 0;
  });
  CEmergencyStop estop(nullptr, StopWrite(s.master, 1));
  std::atomic<int64_t> toldNs{0};
  double toldMs = 0;  // of the last click
  const auto click = [&] {
    s.seg.Slave(1).Registers().Set16(0x2002, 0);
    reachedNs = 0;
    toldNs = 0;
    const long before = s.Taken();
    const int refused = refuseFirst ? 1 : 0;
    refusals = refused;
    armed = true;
    const Clock::time_point clicked = Clock::now();
    estop.Post(StopWrite(s.master, 1, &toldNs), 1, {}, &master.Lock(),
               [&master](CDriveAccessLock::Turn& turn) { ecat::HandFirstTry(turn, &master, 1, 1); });
    estop.WaitIdle(5000);
    if (reachedNs.load() == 0) return std::pair<double, long>(-1, 0);
    const Clock::time_point reached{std::chrono::nanoseconds(reachedNs.load())};
    toldMs = MsBetween(clicked, Clock::time_point{std::chrono::nanoseconds(toldNs.load())});
    // (The refused try is the stop's own.)
    return std::pair<double, long>(MsBetween(clicked, reached), takenAtStop.load() - before - 1 - refused);
  };
  // Before the others start: one transfer's round trip, and the stop alone.
  std::vector<double> transfer, idle;
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100 + 50 * (i % 5)));
    int v = 0;
    const Clock::time_point t0 = Clock::now();
    master.ReadRegister16(1, 0x0200, v, 1);
    transfer.push_back(MsBetween(t0, Clock::now()));
    const auto [ms, ahead] = click();
    if (ms >= 0) idle.push_back(ms);
  }
  if (idle.empty()) return state.SkipWithError("the emergency stop never reached the slave");
  ecsim::SimSlave& lastSlave = s.seg.Slave(slaves);
  if (hung) lastSlave.hung = true;
  refuseFirst = last == kHungFirstTryRefused;
  if (last == kFallsBackToInit) lastSlave.initCode = 0x001B;  // its error indicator set until the check's acknowledge
  if (last == kBooting) {
    lastSlave.PowerCycle();
    lastSlave.hung = true;
  }

  // The other windows of slave 1: the JOG window's watch, the parameter
  // view's refresh of its visible rows, the status poll; and, with a hung
  // slave, the parameter view of that slave, refreshing it.
  CEcatStationDrive drive1(s.sys, 1), driveLast(s.sys, static_cast<uint8_t>(slaves));
  CDriveCommands watch, view, other;
  std::atomic<bool> quit{false};
  windowload::RepeatWatch(watch, &drive1);
  windowload::RepeatRefresh(view, &drive1, quit);
  if (hung) windowload::RepeatRefresh(other, &driveLast, quit);
  ecat::EcatStatusPoll poll(s.sys);
  poll.m_nReconnectAllowed = 0;
  std::thread poller([&] {
    while (!quit) poll.PollDeviceStatus();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  std::mt19937 random(11);
  // Clicks within two transfers of each other; with a hung or booting slave
  // spread over its cycle of time-outs and waits.
  const bool slowCycle = hung || last == kBooting;
  std::uniform_real_distribution<double> when(0.0, slowCycle ? 50.0 : 2.0 * std::max(0.1, At(transfer, 0.5)));
  std::vector<double> ms, told;
  long betweenMax = 0, over10 = 0;
  // The slave check's restart of a slave fallen back to INIT is under way
  // once its error indicator is acknowledged.
  const auto restartBegun = [&] {
    const uint16_t al = lastSlave.AlStatus();
    return (al & 0x0F) == ecat::EC_STATE_INIT && (al & ecat::EC_STATE_ACK) == 0;
  };
  std::uniform_real_distribution<double> intoRestart(0.0, 1.0);
  for (auto _ : state) {
    if (last == kFallsBackToInit) {
      // The last click's restart over (the stop no longer waits for it).
      const Clock::time_point over = Clock::now() + std::chrono::seconds(2);
      while (master.Stack().SettingUp() != 0 && Clock::now() < over) std::this_thread::yield();
      lastSlave.FallToInit();
      const Clock::time_point until = Clock::now() + std::chrono::seconds(2);
      while (!restartBegun() && Clock::now() < until) std::this_thread::yield();
      if (!restartBegun()) {
        state.SkipWithError("the slave check never brought the slave back");
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(intoRestart(random) * 1000.0)));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(when(random) * 1000.0)));
    }
    const auto [t, between] = click();
    if (t < 0) {
      state.SkipWithError("the emergency stop never reached the slave");
      break;
    }
    ms.push_back(t);
    told.push_back(toldMs);
    betweenMax = std::max(betweenMax, between);
    if (t > 10.0) ++over10;
    state.SetIterationTime(t / 1000.0);
  }
  quit = true;
  poller.join();
  for (CDriveCommands* q : {&watch, &view, &other}) {
    q->StopRepeating();
    q->WaitIdle(3000);
  }
  if (ms.empty()) return;
  const double floorMs = At(idle, 0.5) + At(transfer, 0.5);
  state.counters["p50_ms"] = At(ms, 0.5);
  state.counters["p99_ms"] = At(ms, 0.99);
  state.counters["max_ms"] = At(ms, 1.0);
  state.counters["told_p50_ms"] = At(told, 0.5);
  state.counters["told_p99_ms"] = At(told, 0.99);
  state.counters["told_max_ms"] = At(told, 1.0);
  state.counters["idle_p50_ms"] = At(idle, 0.5);
  state.counters["transfer_p50_ms"] = At(transfer, 0.5);
  state.counters["floor_ms"] = floorMs;
  state.counters["p99_per_floor"] = At(ms, 0.99) / floorMs;
  state.counters["between_max"] = static_cast<double>(betweenMax);
  state.counters["over_10ms"] = static_cast<double>(over10);
}

}  // namespace

// Slaves, what befalls the last one. A hung slave's transfer waits out its
// reply time-out, and the clicks beside a hung or booting slave are spread
// over its cycle, so those rows take fewer clicks.
BENCHMARK(BM_EcatEmergencyStopToSlave)
    ->Args({1, kWell})
    ->Args({3, kWell})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EcatEmergencyStopToSlave)
    ->Args({3, kHung})
    ->Args({3, kFallsBackToInit})
    ->Args({3, kBooting})
    ->Args({3, kHungFirstTryRefused})
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
