// Monitoring values of the simulated drive that change while it runs, so a
// monitor that refreshes shows new values: drive temperature, bus voltage,
// phase current and load rate follow the time since the sequence started.
#pragma once

#include "RegisterMap.h"

namespace sim {

// Registers with a value that follows the time (defined when missing).
constexpr uint16_t kTemperatureRegister = 0x090C;  // P0912, 35-44 degrees, one step a second
constexpr uint16_t kBusVoltageRegister = 0x0906;   // P0906, 0.1 V
constexpr uint16_t kPhaseCurrentRegister = 0x0908; // P0908, 0.01 A
constexpr uint16_t kLoadRateRegister = 0x0928;     // P0940, %

void InstallMonitorSequence(RegisterMap& map);

}  // namespace sim
