// Answer time of the simulated drive against libmodbus's own slave serving
// the same registers on an identical pty, both asked by a libmodbus master in
// the same run. The ratio of the two is the figure to read.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "DriveSim.h"

namespace {

modbus_t* Master(const std::string& path) {
  modbus_t* ctx = modbus_new_rtu(path.c_str(), 115200, 'N', 8, 2);
  modbus_set_slave(ctx, 1);
  if (modbus_connect(ctx) != 0) {
    modbus_free(ctx);
    return nullptr;
  }
  return ctx;
}

void Ask(benchmark::State& state, modbus_t* ctx, int count) {
  uint16_t v[125];
  for (auto _ : state) {
    if (modbus_read_registers(ctx, 0x1000, count, v) != count) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(v[0]);
  }
}

void BM_Read_DriveSim(benchmark::State& state) {
  sim::DriveSim drive;
  for (uint16_t a = 0; a < 125; ++a) drive.Registers().Define(static_cast<uint16_t>(0x1000 + a), 16, a);
  modbus_t* ctx = Master(drive.Start());
  if (!ctx) {
    state.SkipWithError("cannot open the simulated drive");
    return;
  }
  Ask(state, ctx, static_cast<int>(state.range(0)));
  modbus_close(ctx);
  modbus_free(ctx);
}

// libmodbus as the slave, on the master side of its own pty pair.
void BM_Read_LibmodbusSlave(benchmark::State& state) {
  int m = -1, s = -1;
  char name[256] = {};
  if (openpty(&m, &s, name, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty");
    return;
  }
  termios t{};
  tcgetattr(s, &t);
  cfmakeraw(&t);
  tcsetattr(s, TCSANOW, &t);
  modbus_t* slave = modbus_new_rtu(name, 115200, 'N', 8, 2);
  modbus_set_slave(slave, 1);
  modbus_set_socket(slave, m);
  modbus_mapping_t* map = modbus_mapping_new_start_address(0, 0, 0, 0, 0x1000, 125, 0, 0);
  for (int a = 0; a < 125; ++a) map->tab_registers[a] = static_cast<uint16_t>(a);
  std::atomic<bool> quit{false};
  std::thread server([&] {
    uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    modbus_set_indication_timeout(slave, 0, 50000);
    while (!quit) {
      const int n = modbus_receive(slave, req);
      if (n > 0) modbus_reply(slave, req, n, map);
    }
  });
  modbus_t* ctx = Master(name);
  if (ctx) {
    Ask(state, ctx, static_cast<int>(state.range(0)));
    modbus_close(ctx);
    modbus_free(ctx);
  } else {
    state.SkipWithError("cannot open the reference slave");
  }
  quit = true;
  server.join();
  modbus_mapping_free(map);
  modbus_free(slave);
  close(m);
  close(s);
}

}  // namespace

BENCHMARK(BM_Read_DriveSim)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Read_LibmodbusSlave)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints, after the table, the drive's time as a share of the reference slave's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* n : {"1", "100"}) {
      const auto a = times_.find(std::string("BM_Read_DriveSim/") + n + "/real_time");
      const auto b = times_.find(std::string("BM_Read_LibmodbusSlave/") + n + "/real_time");
      if (a != times_.end() && b != times_.end() && b->second > 0)
        std::printf("ratio simulated drive / libmodbus slave, %s register(s): %.2f\n", n, a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
