// Round trip of one 16-bit register read against the simulated drive on a
// pty: through the program's drive-access object, and through libmodbus's
// own master on an identical simulated drive, in the same run.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <chrono>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "DriveSim.h"
#include "LinkOperations.h"

static void BM_ReadRegister16_CModbusRTUOper(benchmark::State& state) {
  sim::DriveSim drive;
  CPortTable::SetAlias(400, drive.Start());
  CModbusRTU2 master;
  CSimpleLinkContext context(&master);
  CModbusRTUOper oper(context);
  if (!OpenComPort(400, &master, 115200, 0, 2)) {
    state.SkipWithError("cannot open the simulated drive");
    return;
  }
  uint32_t v = 0;
  for (auto _ : state) {
    if (!oper.ReadRegister16(0x0100, v, 1)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(v);
  }
  ClosePort(&oper);
}
BENCHMARK(BM_ReadRegister16_CModbusRTUOper)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_ReadRegister16_libmodbus(benchmark::State& state) {
  sim::DriveSim drive;
  std::string path = drive.Start();
  modbus_t* ctx = modbus_new_rtu(path.c_str(), 115200, 'N', 8, 2);
  modbus_set_slave(ctx, 1);
  if (modbus_connect(ctx) != 0) {
    state.SkipWithError("libmodbus cannot open the simulated drive");
    modbus_free(ctx);
    return;
  }
  uint16_t v = 0;
  for (auto _ : state) {
    if (modbus_read_registers(ctx, 0x0100, 1, &v) != 1) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(v);
  }
  modbus_close(ctx);
  modbus_free(ctx);
}
BENCHMARK(BM_ReadRegister16_libmodbus)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Both masters in one run, interleaved in blocks, so that the ratio does not
// depend on how busy the machine is.
static void BM_ReadRegister16_RatioToLibmodbus(benchmark::State& state) {
  sim::DriveSim ourDrive, theirDrive;
  CPortTable::SetAlias(401, ourDrive.Start());
  CModbusRTU2 master;
  CSimpleLinkContext context(&master);
  CModbusRTUOper oper(context);
  modbus_t* ctx = modbus_new_rtu(theirDrive.Start().c_str(), 115200, 'N', 8, 2);
  modbus_set_slave(ctx, 1);
  if (!OpenComPort(401, &master, 115200, 0, 2) || modbus_connect(ctx) != 0) {
    state.SkipWithError("cannot open the simulated drives");
    modbus_free(ctx);
    return;
  }
  using clock = std::chrono::steady_clock;
  double ours = 0, theirs = 0;
  uint32_t v = 0;
  uint16_t w = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    for (int i = 0; i < 50; ++i)
      if (!oper.ReadRegister16(0x0100, v, 1)) state.SkipWithError("read failed");
    auto t1 = clock::now();
    for (int i = 0; i < 50; ++i)
      if (modbus_read_registers(ctx, 0x0100, 1, &w) != 1) state.SkipWithError("read failed");
    auto t2 = clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
  }
  const double reads = 50.0 * static_cast<double>(state.iterations());
  state.counters["ours_us"] = 1e6 * ours / reads;
  state.counters["libmodbus_us"] = 1e6 * theirs / reads;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  ClosePort(&oper);
  modbus_close(ctx);
  modbus_free(ctx);
}
BENCHMARK(BM_ReadRegister16_RatioToLibmodbus)->Unit(benchmark::kMillisecond)->UseRealTime();

// A read-all of a catalogue at line speed (the simulated drive paced at
// 115200 baud): 400 (and 2,000) one-register reads whose values all differ,
// against the same catalogue whose every other row holds its neighbour's
// value. Counter
// "ratio" is equal-values time over distinct-values time; arg 1 runs it on a
// port that sends a reply again every 100 reads, so that it stays in doubt
// (equal replies then proven) through the measured reads.
static void BM_ReadAll_EqualNeighbours(benchmark::State& state) {
  const bool shownRepeats = state.range(0) != 0;
  sim::DriveSim drive;
  drive.SetLinePacing(true);
  const uint16_t kRows = static_cast<uint16_t>(state.range(1));
  for (uint16_t i = 0; i < 2 * kRows; ++i) drive.Registers().Define(static_cast<uint16_t>(0x4000 + i), 16, 0, false);
  for (uint16_t i = 0; i < kRows; ++i) {
    drive.Registers().Set16(static_cast<uint16_t>(0x4000 + i), static_cast<uint16_t>(i + 1));  // distinct
    drive.Registers().Set16(static_cast<uint16_t>(0x4000 + kRows + i), static_cast<uint16_t>(i / 2 + 1));  // pairs
  }
  CPortTable::SetAlias(402 + state.range(0), drive.Start());
  CModbusRTU2 master;
  CSimpleLinkContext context(&master);
  CModbusRTUOper oper(context);
  if (!OpenComPort(402 + static_cast<int>(state.range(0)), &master, 115200, 0, 2)) {
    state.SkipWithError("cannot open the simulated drive");
    return;
  }
  uint32_t v = 0;
  using clock = std::chrono::steady_clock;
  double distinct = 0, equal = 0;
  // Reads made while the port proved equal replies rather than trusting
  // them, and those of them whose value was wrong.
  double doubtfulReads = 0, wrong = 0;
  const size_t logFrom = drive.RequestLog().size();
  auto readAll = [&](uint16_t first, auto expected) {
    for (uint16_t i = 0; i < kRows; ++i) {
      if (shownRepeats && i % 100 == 0) drive.GetFaults().RepeatReply(1);
      doubtfulReads += master.Doubtful() ? 1 : 0;
      if (!oper.ReadRegister16(static_cast<uint16_t>(first + i), v, 10)) state.SkipWithError("read failed");
      wrong += v != expected(i) ? 1 : 0;
    }
  };
  for (auto _ : state) {
    auto t0 = clock::now();
    readAll(0x4000, [](uint16_t i) { return i + 1u; });
    auto t1 = clock::now();
    readAll(0x4000 + kRows, [](uint16_t i) { return i / 2 + 1u; });
    auto t2 = clock::now();
    distinct += std::chrono::duration<double>(t1 - t0).count();
    equal += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["distinct_ms"] = 1e3 * distinct / n;
  state.counters["equal_ms"] = 1e3 * equal / n;
  state.counters["ratio"] = distinct > 0 ? equal / distinct : 0;
  // Share of the reads made on a port in doubt: a repeating port must be in
  // doubt for (nearly) all of them, or the figure is a clean port's.
  state.counters["doubtful_share"] = doubtfulReads / (2.0 * kRows * n);
  state.counters["wrong"] = wrong;
  // Requests sent per read (fences, proofs and copies included).
  state.counters["requests_per_read"] =
      static_cast<double>(drive.RequestLog().size() - logFrom) / (2.0 * kRows * n);
  ClosePort(&oper);
}
BENCHMARK(BM_ReadAll_EqualNeighbours)
    ->Args({0, 400})
    ->Args({1, 400})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The long catalogue in one run: its 4,000 reads are more than the two runs
// of a short row.
BENCHMARK(BM_ReadAll_EqualNeighbours)
    ->Args({0, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
