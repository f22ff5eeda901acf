// Round trip of one 16-bit register read against the simulated drive on a
// pty: through the program's drive-access object, and through libmodbus's
// own master on an identical simulated drive, in the same run.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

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

BENCHMARK_MAIN();
