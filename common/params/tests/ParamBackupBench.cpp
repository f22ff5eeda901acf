// A full backup of the shipped catalogue (every parameter of the database,
// factory ones included) from the simulated drive on a pseudo-terminal paced
// at 115,200 baud (8-N-2), reported as the share of the backup's time that
// the line time of its requests and replies takes (11 bits a byte; 100 %
// would be a line that never idles).
#include <benchmark/benchmark.h>

#include <chrono>

#include "CSysParam.h"
#include "DriveSim.h"
#include "ParamBackup.h"
#include "RiriDataFixture.h"
#include "SimRegisterLoader.h"
#include "common/ini/GbkText.h"

namespace {

void BM_FullBackup(benchmark::State& state) {
  TempRiriData data;
  sim::DriveSim sim;
  LoadSimRegistersFromDatabase(data.data + "Devices/ECAT_210.5.mdb", sim.Registers());
  const std::string path = sim.Start();
  sim.SetLinePacing(true);
  tw::WriteGbkTextFile(data.data + "config.ini",
                       "[SerialPort]\r\nComNum=5\r\nDevice5=" + path +
                           "\r\nComBaud=115200\r\nModAddr=1\r\nProtocol=8-N-2\r\n[Database]\r\nDSN=ECAT_210.5.mdb\r\n");
  CSysParam sys;
  if (!sys.LoadAll() || !sys.ReadDeviceType()) {
    state.SkipWithError("no connection to the simulated drive");
    return;
  }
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
  sim.Stop();
}
BENCHMARK(BM_FullBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
