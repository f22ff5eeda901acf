// SDO round trip and scan times against the simulated segment over a veth
// pair, without loss and with 2 % of the frames lost before and 2 % after
// the slaves. The plain datagram round trip without loss is the reference
// in the same run. Reported: median and p99 of the round trip, failures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CECATMaster.h"
#include "EcSimSegment.h"
#include "EcTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Bench {
  ectest::VethNetns net;
  ecsim::SimSegment seg;
  std::unique_ptr<ecat::CECATMaster> master;
  std::string why;
  bool ok = false;
  double datagramMedianUs = 0;

  Bench() {
    if (!net.Create(&why)) return;
    for (int i = 0; i < 3; ++i) seg.AddSlave().SetVersion(static_cast<uint16_t>(2101 + i));
    seg.Slave(3).SetDeviceName(std::string(300, 'n'));
    if (!seg.Start(net.ns, net.slave, &why)) return;
    master = std::make_unique<ecat::CECATMaster>(net.master);
    ok = master->OpenNetwork() != 0;
    if (!ok) why = "the master found no slave";
  }
  void Lose(double percent) {
    seg.lossBeforePercent = percent;
    seg.lossAfterPercent = percent;
  }
};

Bench& Setup() {
  static Bench b;
  return b;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

double Us(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

void BM_DatagramRoundTrip(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  b.Lose(0);
  std::vector<double> t;
  uint8_t st[2];
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (b.master->Stack().FPRD(0x1001, ecat::REG_ALSTAT, st, 2) <= 0) state.SkipWithError("datagram lost");
    t.push_back(Us(t0));
  }
  b.datagramMedianUs = Percentile(t, 0.5);
  state.counters["median_us"] = b.datagramMedianUs;
  state.counters["p99_us"] = Percentile(t, 0.99);
}
BENCHMARK(BM_DatagramRoundTrip)->Unit(benchmark::kMicrosecond);

// Argument: percent of the frames lost in each direction.
void BM_SdoUploadRoundTrip(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  b.Lose(static_cast<double>(state.range(0)));
  std::vector<double> t;
  int failures = 0;
  for (auto _ : state) {
    int v = 0;
    auto t0 = Clock::now();
    if (!b.master->ReadRegister16(3, 0x0200, v, 1) || v != 2103) ++failures;
    t.push_back(Us(t0));
  }
  b.Lose(0);
  const double median = Percentile(t, 0.5);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = Percentile(t, 0.99);
  state.counters["failures"] = failures;
  if (b.datagramMedianUs > 0) state.counters["x_datagram"] = median / b.datagramMedianUs;
  state.counters["of_1ms_goal"] = median / 1000.0;
}
BENCHMARK(BM_SdoUploadRoundTrip)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// A 300-byte object (the device name): its first part and two segments,
// against the expedited upload of one register measured just before.
void BM_SegmentedUpload300(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  b.Lose(0);
  std::vector<double> expedited, segmented;
  int failures = 0;
  std::vector<uint8_t> buf(400);
  for (auto _ : state) {
    int v = 0;
    auto t0 = Clock::now();
    if (!b.master->ReadRegister16(3, 0x0200, v, 1) || v != 2103) ++failures;
    expedited.push_back(Us(t0));
    int size = static_cast<int>(buf.size());
    t0 = Clock::now();
    if (b.master->Stack().SDOread(3, 0x1008, 0, false, &size, buf.data(), 700000) <= 0 || size != 300) ++failures;
    segmented.push_back(Us(t0));
  }
  const double median = Percentile(segmented, 0.5);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = Percentile(segmented, 0.99);
  state.counters["expedited_median_us"] = Percentile(expedited, 0.5);
  state.counters["x_expedited"] = median / std::max(1.0, Percentile(expedited, 0.5));
  state.counters["failures"] = failures;
}
BENCHMARK(BM_SegmentedUpload300)->Unit(benchmark::kMicrosecond);

void BM_ScanThreeSlaves(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  b.Lose(static_cast<double>(state.range(0)));
  std::vector<double> t;
  int failures = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ecat::CECATMaster m(b.net.master);
    std::vector<std::pair<int, int>> list;
    std::vector<std::pair<int, int>> want{{1, 2101}, {2, 2102}, {3, 2103}};
    if (!m.OpenNetwork() || !m.ScanSlaves(list) || list != want) ++failures;
    m.ClosePort();
    t.push_back(Us(t0) / 1000.0);
  }
  b.Lose(0);
  state.counters["median_ms"] = Percentile(t, 0.5);
  state.counters["p99_ms"] = Percentile(t, 0.99);
  state.counters["failures"] = failures;
}
BENCHMARK(BM_ScanThreeSlaves)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
