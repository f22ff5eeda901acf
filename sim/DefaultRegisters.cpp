#include "DefaultRegisters.h"

namespace sim {

void InstallDefaultRegisters(RegisterMap& m) {
  struct R {
    uint16_t addr;
    int width;
    uint32_t value;
    bool isSigned;
  };
  static const R kRegs[] = {
      {0x0100, 16, 1305, false},    // device type
      {0x0200, 16, 2105, false},    // software version
      {0x0202, 32, 0, true},        // non-standard version
      {0x0500, 16, 0, false},       // unlock / factory permission
      {0x0501, 16, 0, false},       // factory restore
      {0x0902, 16, 0, true},        // torque read-out
      {0x0904, 16, 0, true},        // speed read-out
      {0x0922, 32, 0, true},        // position read-out
      {0x0A05, 16, 0, false},       // word order of 32-bit values
      {0x2002, 16, 0, false},       // emergency stop
      {0x2003, 16, 0, false},       // fault reset
      {0x2004, 16, 0, false},       // soft reset
      {0x2028, 16, 0x1000, false},  // status word: ready
      {0x303C, 16, 0x000C, false},  // scope may arm, FRF supported
      {0x303F, 32, 0, false},       // current fault code
      // Scope block.
      {0x3107, 16, 0, false},     // upload page
      {0x3108, 16, 0, false},
      {0x3109, 16, 8000, false},  // base sampling frequency, Hz
      {0x310A, 16, 0, false},     // sampling mode
      {0x310B, 16, 100, false},   // interval multiplier
      {0x310C, 16, 0, false},     // channels 1, 2
      {0x310D, 16, 0, false},     // channels 3, 4
      {0x310E, 16, 0, false},     // trigger A
      {0x310F, 32, 0, true},      // trigger A level
      {0x3111, 16, 0, false},
      {0x3112, 16, 0, false},  // trigger logic
      {0x3113, 16, 0, false},  // pre-trigger depth
      {0x3114, 16, 0, false},  // run control
      {0x3115, 16, 0, false},  // capture state
      {0x3116, 16, 0, false},  // trigger position
      {0x3117, 16, 0, false},
      {0x3118, 16, 0, false},  // trigger B
      {0x3119, 32, 0, true},   // trigger B level
  };
  for (const R& r : kRegs) m.Define(r.addr, r.width, r.value, r.isSigned);

  for (uint16_t i = 0; i < 10; ++i) m.DefineBlock(static_cast<uint16_t>(0xFF01 + i), 44, std::vector<uint8_t>(44, 0));
  m.DefineBlock(0xFFC0, 120, std::vector<uint8_t>(8, 0));
  for (uint32_t a = 0xFFE0; a <= 0xFFFF; ++a) m.DefineBlock(static_cast<uint16_t>(a), 254);
}

std::vector<uint8_t> DefaultLabel() {
  // company, product line, series, model, MCU, FPGA; the rest not stated.
  const uint16_t words[16] = {0x0001, 0x0001, 0x0013, 0x0005, 0x0001, 0x0001, 0xFFFF, 0xFFFF,
                              0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

}  // namespace sim
