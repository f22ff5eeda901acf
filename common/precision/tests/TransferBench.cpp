// A 2,000-word compensation table down to the simulated drive and back at
// 115,200 baud, against the line time of the frames it takes. The drive
// paces its replies to the baud rate; the ratio counter is measured time
// over line time (both directions counted in the line time).
#include <benchmark/benchmark.h>

#include <chrono>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "CompensationSequence.h"
#include "CompensationTransfer.h"
#include "DriveSim.h"
#include "LinkOperations.h"
#include "SerialDriveLink.h"

using namespace precision;

namespace {

constexpr int kBaud = 115200;
constexpr double kBitsPerByte = 11;  // start, 8 data, 2 stop

double LineSeconds(double bytes) { return bytes * kBitsPerByte / kBaud; }

struct Rig {
  sim::DriveSim drive;
  CModbusRTU2 master;
  CSimpleLinkContext context{&master};
  CModbusRTUOper oper{context};
  SerialDriveLink link{&oper};
  Rig() {
    sim::InstallCompensationSequence(drive.Registers());
    drive.SetLinePacing(true);
    CPortTable::SetAlias(397, drive.Start());
    OpenComPort(397, &master, kBaud, 0, 2);
  }
  ~Rig() {
    ClosePort(&oper);
    CPortTable::RemoveAlias(397);
    drive.Stop();
  }
};

void Report(benchmark::State& state, double total, double line) {
  const double mean = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
  state.counters["line_ms"] = line * 1000;
  state.counters["x_line"] = mean / line;
}

CompensationTable Table() {
  CompensationTable t;
  for (int i = 0; i < kTableWords; ++i) t.rows.push_back({i + 1, i * 0.5, (i % 200) * 0.5 - 50});
  t.interval = 0.5;
  t.count = kTableWords;
  return t;
}

void BM_Download2000(benchmark::State& state) {
  Rig rig;
  DownloadImage img;
  std::string why;
  PrepareDownload(Table(), AxisKind::Linear, kTableWords, img, why);
  // Header: one 32-bit write (13 + 8 bytes), two 16-bit writes (8 + 8 each);
  // blocks: 20 requests of 209 bytes, replies of 8.
  const double line = LineSeconds(13 + 8 + 2 * 16 + 20 * (209 + 8));
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!DownloadCompensationTable(rig.link, img)) state.SkipWithError("download failed");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    total += took;
    state.SetIterationTime(took);
  }
  Report(state, total, line);
}

void BM_Upload2000(benchmark::State& state) {
  Rig rig;
  DownloadImage img;
  std::string why;
  PrepareDownload(Table(), AxisKind::Linear, kTableWords, img, why);
  DownloadCompensationTable(rig.link, img);
  // Header: 32-bit read (8 + 9), two 16-bit reads (8 + 7 each); blocks: 20
  // requests of 8 bytes, replies of 205.
  const double line = LineSeconds(8 + 9 + 2 * 15 + 20 * (8 + 205));
  double total = 0;
  for (auto _ : state) {
    CompensationTable back;
    const auto t0 = std::chrono::steady_clock::now();
    if (!UploadCompensationTable(rig.link, AxisKind::Linear, back)) state.SkipWithError("upload failed");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    total += took;
    state.SetIterationTime(took);
  }
  Report(state, total, line);
}

}  // namespace

BENCHMARK(BM_Download2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Upload2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
