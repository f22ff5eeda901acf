// SDO round trip and scan times against the simulated segment over a veth
// pair. The plain datagram round trip is the reference in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "CECATMaster.h"
#include "EcSimSegment.h"
#include "EcTestSupport.h"

namespace {

struct Bench {
  ectest::VethNetns net;
  ecsim::SimSegment seg;
  std::unique_ptr<ecat::CECATMaster> master;
  std::string why;
  bool ok = false;

  Bench() {
    if (!net.Create(&why)) return;
    for (int i = 0; i < 3; ++i) seg.AddSlave().SetVersion(static_cast<uint16_t>(2101 + i));
    if (!seg.Start(net.ns, net.slave, &why)) return;
    master = std::make_unique<ecat::CECATMaster>(net.master);
    ok = master->OpenNetwork() != 0;
    if (!ok) why = "the master found no slave";
  }
};

Bench& Setup() {
  static Bench b;
  return b;
}

void BM_DatagramRoundTrip(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  uint8_t st[2];
  for (auto _ : state)
    if (b.master->Stack().FPRD(0x1001, ecat::REG_ALSTAT, st, 2) <= 0) state.SkipWithError("datagram lost");
}
BENCHMARK(BM_DatagramRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_SdoUploadRoundTrip(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  // The reference: plain datagram round trips measured in the same run.
  uint8_t st[2];
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) b.master->Stack().FPRD(0x1003, ecat::REG_ALSTAT, st, 2);
  double datagramUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / 200;
  auto t1 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    int v = 0;
    if (!b.master->ReadRegister16(3, 0x0200, v, 1)) state.SkipWithError("upload failed");
  }
  double sdoUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t1).count() /
                 static_cast<double>(state.iterations());
  state.counters["sdo_us"] = sdoUs;
  state.counters["x_datagram"] = sdoUs / datagramUs;
  state.counters["of_1ms_goal"] = sdoUs / 1000.0;
}
BENCHMARK(BM_SdoUploadRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_ScanThreeSlaves(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  for (auto _ : state) {
    ecat::CECATMaster m(b.net.master);
    std::vector<std::pair<int, int>> list;
    if (!m.OpenNetwork() || !m.ScanSlaves(list) || list.size() != 3) state.SkipWithError("scan failed");
    m.ClosePort();
  }
}
BENCHMARK(BM_ScanThreeSlaves)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
