#include "MonitorSequence.h"

#include <chrono>

namespace sim {

void InstallMonitorSequence(RegisterMap& m) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto elapsedMs = [start] {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  };
  struct Wave {
    uint16_t reg;
    uint32_t (*value)(uint32_t ms);
  };
  static const Wave kWaves[] = {
      {kTemperatureRegister, [](uint32_t ms) { return 35u + (ms / 1000u) % 10u; }},
      {kBusVoltageRegister, [](uint32_t ms) { return 3100u + (ms / 100u) % 20u; }},
      {kPhaseCurrentRegister, [](uint32_t ms) { return 120u + (ms / 50u) % 40u; }},
      {kLoadRateRegister, [](uint32_t ms) { return (ms / 200u) % 100u; }},
  };
  for (const Wave& w : kWaves) {
    if (!m.IsDefined(w.reg)) m.Define(w.reg, 16, w.value(0));
    m.OnRead(w.reg, [w, elapsedMs](RegisterMap&, RegisterAccess& a) -> uint8_t {
      a.value = w.value(elapsedMs());
      return 0;
    });
  }
}

}  // namespace sim
