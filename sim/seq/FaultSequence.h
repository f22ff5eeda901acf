// The simulated drive's current fault and fault history: faults raised by a
// test or the command line, the fault reset (0x2003) and the history clear
// (bit 1 of 0x052A).
#pragma once

#include <cstdint>
#include <vector>

#include "RegisterMap.h"

namespace sim {

constexpr uint16_t kCurrentFaultRegister = 0x303F;
constexpr uint16_t kStatusWordRegister = 0x2028;
constexpr uint16_t kFaultResetRegister = 0x2003;
constexpr uint16_t kHistoryClearRegister = 0x052A;
constexpr uint16_t kFirstHistoryRecord = 0xFF01;
constexpr int kHistoryRecords = 10;
constexpr int kHistoryRecordWords = 22;

// Hooks the fault reset and the history clear into the map. A reset while
// the servo is on (status word bits 13-12 = 2) is refused with exception 4;
// otherwise it clears the current fault and a fault state becomes ready.
void InstallFaultSequence(RegisterMap& map);

// The 16-bit history form of a 32-bit current-fault code (0x10000E11 -> 0xE111).
uint16_t HistoryCode(uint32_t currentFaultCode);

// Raises a fault: the current fault register, the fault state and a new
// history record 0 (the older records move down, the oldest drops).
void RaiseFault(RegisterMap& map, uint32_t currentFaultCode);

// Puts a record in front of the history (22 words; word 1 the fault code).
void PushHistoryRecord(RegisterMap& map, const std::vector<uint16_t>& words);
// A record with the given code and a plausible snapshot.
std::vector<uint16_t> SampleHistoryRecord(uint16_t code, uint32_t totalTenthSeconds);

}  // namespace sim
