// CRC-16/MODBUS as the drive computes it over its frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// Reflected polynomial 0xA001, initial value 0xFFFF, no final XOR.
uint16_t Crc16(const uint8_t* data, size_t size);
inline uint16_t Crc16(const std::vector<uint8_t>& data) { return Crc16(data.data(), data.size()); }

// Appends the CRC of the frame, low byte first.
void AppendCrc(std::vector<uint8_t>& frame);

// A frame is intact when the CRC over all of it, CRC bytes included, is 0.
bool CrcIntact(const uint8_t* frame, size_t size);
inline bool CrcIntact(const std::vector<uint8_t>& frame) { return CrcIntact(frame.data(), frame.size()); }

}  // namespace sim
