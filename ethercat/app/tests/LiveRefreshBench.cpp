// One live-refresh pass of the parameter view over 40 rows on screen on
// each of three simulated slaves behind a veth pair: the time per SDO of the
// pass against the bare SDO round trip of the master measured in the same
// run (goal: under 1.5 times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "CECATMaster.h"
#include "CParaDisplay.h"
#include "EcSimSegment.h"
#include "EcTestSupport.h"
#include "EcatParamTarget.h"
#include "EcatSysParam.h"

namespace {

struct Bench {
  ectest::VethNetns net;
  ecsim::SimSegment seg;
  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  std::shared_ptr<ecat::CGlobalModule> dictionary;
  std::string why;
  bool ok = false;

  Bench() {
    const char* bin = std::getenv("TW_BINARY_DIR");
    const std::string db = std::string(bin ? bin : ".") + "/bin/RiriData/Devices/ECAT_210.5.mdb";
    if (!std::ifstream(db)) {
      why = "the shipped databases are not built";
      return;
    }
    if (!net.Create(&why)) return;
    for (int i = 0; i < 3; ++i) {
      ecsim::SimSlave& s = seg.AddSlave();
      s.LoadParameterDatabase(db);
      s.SetVersion(2105);
    }
    if (!seg.Start(net.ns, net.slave, &why)) return;
    master = std::make_shared<ecat::CECATMaster>(net.master, &sys);
    if (!master->OpenNetwork()) {
      why = "the master found no slave";
      return;
    }
    sys.SetMaster(master);
    dictionary = ecat::LoadGlobalModule("ECAT_210.5.mdb", db);
    for (int station = 1; station <= 3 && dictionary; ++station)
      sys.m_pProjectModuleAgent->Add(ecat::BuildProjectModule(dictionary, std::to_string(station)));
    sys.m_bConnected = 1;
    ok = dictionary != nullptr;
    if (!ok) why = "the database does not load";
  }
};

Bench& Setup() {
  static Bench b;
  return b;
}

void BM_LiveRefreshPassPerSdo(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ok) return state.SkipWithError(("skipped: " + b.why).c_str());
  // The reference: bare 16-bit uploads through the master.
  auto t0 = std::chrono::steady_clock::now();
  int v = 0;
  for (int i = 0; i < 200; ++i) b.master->ReadRegister16(static_cast<uint8_t>(1 + i % 3), 0x0600, v, 1);
  const double bareUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / 200;

  ecat::EcatParamTarget target(b.sys);
  CParaDisplay display(target);
  display.m_readPauseMs = 0;  // the rests between reads are not the reads' cost
  display.SetAccessLevel(2);
  double passUs = 0;
  long reads = 0;
  for (auto _ : state) {
    for (int station = 1; station <= 3; ++station) {
      state.PauseTiming();
      b.sys.SetSelectedModule(b.sys.m_pProjectModuleAgent->GetAt(station - 1));
      b.sys.m_nStation = static_cast<uint8_t>(station);
      display.ShowSelection("");
      display.SetVisibleRows(0, 39);  // 39 rows on a page, and the one the pass adds
      state.ResumeTiming();
      auto t1 = std::chrono::steady_clock::now();
      reads += display.RefreshVisibleParameters(nullptr);
      passUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t1).count();
    }
  }
  const double perSdo = reads > 0 ? passUs / static_cast<double>(reads) : 0;
  state.counters["reads_per_pass"] = static_cast<double>(reads) / (3.0 * static_cast<double>(state.iterations()));
  state.counters["sdo_us_in_pass"] = perSdo;
  state.counters["bare_sdo_us"] = bareUs;
  state.counters["x_bare_sdo"] = bareUs > 0 ? perSdo / bareUs : 0;
}
BENCHMARK(BM_LiveRefreshPassPerSdo)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
