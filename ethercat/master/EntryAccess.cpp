#include "EntryAccess.h"

namespace ecat {

int64_t EntryRaw(const CGlobalVariable& entry, uint32_t bits) {
  if (entry.m_nWidth == 16)
    return entry.m_bSign ? static_cast<int64_t>(static_cast<int16_t>(bits)) : static_cast<int64_t>(bits & 0xFFFFu);
  return entry.m_bSign ? static_cast<int64_t>(static_cast<int32_t>(bits)) : static_cast<int64_t>(bits);
}

int ReadEntryRaw(CInterfaceModbusRtu& drive, uint8_t station, const CGlobalVariable& entry, int tries16, int tries32,
                 int wordOrder, int64_t& raw) {
  const auto address = static_cast<uint16_t>(entry.m_nAddress);
  int r = 0;
  if (entry.m_nWidth == 16) {
    if (!drive.ReadRegister16(station, address, r, tries16)) return 0;
  } else {
    // A failed 32-bit read stores 0 into its output: read into r only.
    if (!drive.ReadRegister32(station, address, r, wordOrder, tries32)) return 0;
  }
  raw = EntryRaw(entry, static_cast<uint32_t>(r));
  return 1;
}

int WriteEntryRaw(CInterfaceModbusRtu& drive, uint8_t station, const CGlobalVariable& entry, int64_t raw,
                  int tries16, int tries32, int wordOrder) {
  const auto address = static_cast<uint16_t>(entry.m_nAddress);
  const auto bits = static_cast<int32_t>(raw);
  if (entry.m_nWidth == 16) return drive.WriteRegister16(station, address, static_cast<uint16_t>(bits), tries16);
  return drive.WriteRegister32(station, address, bits, wordOrder, tries32);
}

}  // namespace ecat
