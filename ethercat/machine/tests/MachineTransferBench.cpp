// Reading and writing 600 parameters on each of three simulated slaves over
// a veth pair through the transfer engine, against the bare SDO round trips
// of the same registers made one after the other on the master in the same
// run. Reported: seconds per run and the ratio to the bare round trips.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "CECATMaster.h"
#include "CParamTransferEngine.h"
#include "EcSimSegment.h"
#include "EcTestSupport.h"
#include "EcatSysParam.h"
#include "EntryAccess.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSlaves = 3;
constexpr int kParameters = 600;

struct Bench {
  ectest::VethNetns net;
  ecsim::SimSegment seg;
  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  std::shared_ptr<ecat::CGlobalModule> dictionary = std::make_shared<ecat::CGlobalModule>();
  std::string why;
  bool ok = false;
  double bareSeconds[2] = {0, 0};

  Bench() {
    // 600 parameters, every fifth of them 32 bits wide, two addresses apart
    // in objects 0x2040 onwards.
    dictionary->m_strName = "BENCH";
    for (int i = 0; i < kParameters; ++i) {
      auto* v = new ecat::CGlobalVariable;
      v->m_strCode = "P" + std::to_string(10000 + i);
      v->m_nAddress = 0x4000 + (((i * 2) / 250) << 8) + (i * 2) % 250;
      v->m_nWidth = i % 5 == 4 ? 32 : 16;
      v->m_nDecimalPlaces = i % 3;
      v->m_llMax = 65535;
      dictionary->m_Variables.Add(v->m_strCode, v, 1);
    }
    if (!net.Create(&why)) return;
    for (int s = 1; s <= kSlaves; ++s) {
      ecsim::SimSlave& slave = seg.AddSlave();
      for (ecat::CGlobalVariable* v : dictionary->m_Variables.m_array)
        slave.SetRegister(static_cast<uint16_t>(v->m_nAddress), static_cast<uint32_t>(s * 100), v->m_nWidth);
      sys.m_pProjectModuleAgent->Add(ecat::BuildProjectModule(dictionary, std::to_string(s)));
    }
    if (!seg.Start(net.ns, net.slave, &why)) return;
    master = std::make_shared<ecat::CECATMaster>(net.master, &sys);
    ok = master->OpenNetwork() != 0;
    if (!ok) why = "the master found no slave";
    sys.SetMaster(master);
  }
};

Bench& Setup() {
  static Bench b;
  return b;
}

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Argument: 1 reading, 0 writing.
void BM_BareSdoRoundTrips(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  const bool reading = state.range(0) == 1;
  int failures = 0;
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int s = 1; s <= kSlaves; ++s)
      for (ecat::CGlobalVariable* v : b.dictionary->m_Variables.m_array) {
        int64_t raw = 0;
        const bool ok = reading ? ecat::ReadEntryRaw(*b.master, static_cast<uint8_t>(s), *v, 1, 1, 0, raw)
                                : ecat::WriteEntryRaw(*b.master, static_cast<uint8_t>(s), *v, s * 100, 1, 1, 0);
        if (!ok) ++failures;
      }
    total += Seconds(t0);
  }
  b.bareSeconds[reading ? 1 : 0] = total / static_cast<double>(state.iterations());
  state.counters["s_per_run"] = b.bareSeconds[reading ? 1 : 0];
  state.counters["failures"] = failures;
}
BENCHMARK(BM_BareSdoRoundTrips)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EngineThreeSlaves(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  const bool reading = state.range(0) == 1;
  ecat::CParamTransferEngine engine(b.sys);
  for (int s = 1; s <= kSlaves; ++s) {
    auto module = b.sys.m_pProjectModuleAgent->FindModule(std::to_string(s));
    engine.AddSlaveJob(s, module->m_Variables.m_array);
  }
  size_t failures = 0;
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    engine.Run(reading ? ecat::CParamTransferEngine::kRead : ecat::CParamTransferEngine::kWrite);
    total += Seconds(t0);
    failures += engine.GetFailures().size();
  }
  const double perRun = total / static_cast<double>(state.iterations());
  state.counters["s_per_run"] = perRun;
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["of_3s_goal"] = perRun / 3.0;
  if (b.bareSeconds[reading ? 1 : 0] > 0) state.counters["x_bare_sdo"] = perRun / b.bareSeconds[reading ? 1 : 0];
}
BENCHMARK(BM_EngineThreeSlaves)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole-machine read of 200 parameters on each of three slaves with the
// last slave failed: gone from the segment (argument 0) or its application
// hung, the datagrams counted and the mailbox silent (argument 1). Its 200
// rows fail, the others are read.
void BM_EngineReadFailedSlave(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  const bool hung = state.range(0) == 1;
  constexpr size_t kEach = 200;
  ecat::CParamTransferEngine engine(b.sys);
  for (int s = 1; s <= kSlaves; ++s) {
    auto module = b.sys.m_pProjectModuleAgent->FindModule(std::to_string(s));
    std::vector<ecat::CProjectVariable*> list(module->m_Variables.m_array.begin(),
                                              module->m_Variables.m_array.begin() + kEach);
    engine.AddSlaveJob(s, list);
  }
  ecsim::SimSlave& failed = b.seg.Slave(kSlaves);
  (hung ? failed.hung : failed.dropped) = true;
  size_t wrongRows = 0;
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    engine.Run(ecat::CParamTransferEngine::kRead);
    total += Seconds(t0);
    size_t gone = 0;
    for (const ecat::CRWDataItem* f : engine.GetFailures())
      gone += f->m_nStation == kSlaves && !f->m_strReason.empty() ? 1 : 0;
    if (gone != kEach || engine.GetFailures().size() != kEach) ++wrongRows;
  }
  (hung ? failed.hung : failed.dropped) = false;
  const double perRun = total / static_cast<double>(state.iterations());
  state.counters["s_per_run"] = perRun;
  state.counters["runs_with_wrong_rows"] = static_cast<double>(wrongRows);
  state.counters["of_3s_goal"] = perRun / 3.0;
}
BENCHMARK(BM_EngineReadFailedSlave)->ArgName("hung")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
