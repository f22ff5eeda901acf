#include "Crc16.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> MakeModbusTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> MakeXmodemTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    table[i] = crc;
  }
  return table;
}

constexpr auto kModbusTable = MakeModbusTable();
constexpr auto kXmodemTable = MakeXmodemTable();

}  // namespace

uint16_t ModbusCrc16(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kModbusTable[(crc ^ data[i]) & 0xFF]);
  return crc;
}

void AppendModbusCrc(std::vector<uint8_t>& frame) {
  const uint16_t crc = ModbusCrc16(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool ModbusCrcHolds(const uint8_t* frame, size_t length) { return length >= 3 && ModbusCrc16(frame, length) == 0; }

uint16_t XmodemCrc16(const uint8_t* data, size_t length) {
  uint16_t crc = 0;
  for (size_t i = 0; i < length; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kXmodemTable[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}
