// The registers a freshly started simulated drive holds.
#pragma once

#include <cstdint>
#include <vector>

#include "RegisterMap.h"

namespace sim {

// Device identity, status words, read-outs, resets, the scope block and the
// keyed blocks (fault records 0xFF01-0xFF0A, data window 0xFFC0, table
// blocks 0xFFE0-0xFFFF).
void InstallDefaultRegisters(RegisterMap& map);

// The electronic label the device query returns: 16 words, LOW byte first.
std::vector<uint8_t> DefaultLabel();

}  // namespace sim
