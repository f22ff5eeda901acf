// What the EtherCAT program's oscilloscope keeps while the program runs,
// across openings of its window: the six trigger values, the DI and DO
// bit selections and the bit table of the bit channels (saved in
// RiriData/channelBit.dat).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ScopeTypes.h"

namespace ecatscope {

// One entry of the bit table: a bit channel's identifier (1 DI, 2 DO, or a
// word-bit channel) and its chosen bits.
struct BitSetCh {
  int id = 0;
  uint16_t bits = 0;
};

struct SharedScopeState {
  // Trigger A word, A level, B word, B level, logic, pre-trigger depth.
  std::array<int32_t, 6> trigger{};
  CBitChannelSel di, dout;
  std::vector<BitSetCh> bitTable;

  uint16_t GetChannelBits(int id) const;
  void SetChannelBits(uint16_t bits, int id);
  bool TriggerUnset() const;
};

// The one state of the program.
SharedScopeState& Shared();

// Reads the bit table: the header line skipped, then "id<TAB>bits" lines,
// the bits as 16 characters '0'/'1', bit 15 first. A line that is not a
// whole decimal identifier and 16 such characters is left out and named
// through `warn` (the debug trace when none is given). False when the file
// cannot be opened (the table keeps its entries).
bool LoadBitTable(const std::string& path, std::vector<BitSetCh>& table,
                  const std::function<void(const std::string&)>& warn = {});
// Writes the header and one line per entry; false when the file cannot be
// written (an existing file is replaced only by a complete one).
bool SaveBitTable(const std::string& path, const std::vector<BitSetCh>& table);

}  // namespace ecatscope
