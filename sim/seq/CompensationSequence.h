// The simulated drive's pitch-error compensation: the table header
// registers (0x1A48-0x1A54), the table itself in the blocks at 0xFFE0 + k
// (written by 0x10, returned by 0x03 as they were written), a point count
// above the drive's 2000 words refused, and the live status: while
// compensation is on, the point in use (0x1A4D) walks through the table
// and 0x1A4E gives that point's table word. A drive with no table yet
// starts with its factory table (kFactoryPoints points).
#pragma once

#include "RegisterMap.h"

namespace sim {

constexpr int kCompensationTableWords = 2000;
constexpr int kFactoryPoints = 11;

// Word i of the factory table's forward run (the reverse run adds 150).
int16_t FactoryCompensationWord(int i);

void InstallCompensationSequence(RegisterMap& map);
// Table word i as the drive holds it (from the blocks).
int16_t CompensationWord(RegisterMap& map, int i);

}  // namespace sim
