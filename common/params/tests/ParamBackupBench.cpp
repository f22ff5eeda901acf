// A full backup of the shipped catalogue (every parameter of the database,
// factory ones included) from the simulated drive on a pseudo-terminal paced
// at 115,200 baud (8-N-2), reported as the share of the backup's time that
// the line time of its requests and replies takes (11 bits a byte; 100 %
// would be a line that never idles).
#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchDrive.h"
#include "ParamBackup.h"

namespace {

void BM_FullBackup(benchmark::State& state) {
  BenchDrive drive(115200);
  if (!drive.connected) {
    state.SkipWithError("no connection to the simulated drive");
    return;
  }
  CSysParam& sys = *drive.sys;
  sim::DriveSim& sim = drive.sim;
  const double byteTime = 11.0 / 115200.0;
  double lineSeconds = 0, backupSeconds = 0;
  size_t values = 0, failed = 0;
  for (auto _ : state) {
    sim.ClearRequestLog();
    const auto t0 = std::chrono::steady_clock::now();
    parambackup::Unlock(sys.GetDriveAccess());
    const parambackup::BackupResult r = parambackup::ReadAll(nullptr, sys, nullptr);
    backupSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    values = r.values.size();
    failed = r.failedCodes.size();
    for (const auto& req : sim.RequestLog()) {
      const size_t reply = req.function == 0x03 ? 5 + 2 * req.count : 8;
      lineSeconds += byteTime * double(req.frame.size() + reply);
    }
  }
  state.counters["parameters"] = double(values);
  state.counters["failed"] = double(failed);
  state.counters["line_share_percent"] = backupSeconds > 0 ? 100.0 * lineSeconds / backupSeconds : 0;
  state.counters["backup_ms"] = 1000.0 * backupSeconds / double(state.iterations());
}
BENCHMARK(BM_FullBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
