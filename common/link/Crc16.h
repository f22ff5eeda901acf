#pragma once
// The two CRC-16 of the serial line, table-driven.
// - CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF, no final XOR): every
//   command frame carries it low byte first, and a frame with its CRC
//   appended gives 0 over all its bytes. The drive's boot loader also checks
//   its YModem blocks with it, high byte first.
// - CRC-16/XMODEM (0x1021, initial 0, not reflected): the block check of the
//   published YModem, which the firmware sender can use instead.
#include <cstddef>
#include <cstdint>
#include <vector>

uint16_t ModbusCrc16(const uint8_t* data, size_t length);
inline uint16_t ModbusCrc16(const std::vector<uint8_t>& data) { return ModbusCrc16(data.data(), data.size()); }
// Appends the CRC of the frame, low byte first.
void AppendModbusCrc(std::vector<uint8_t>& frame);
// A frame of at least three bytes whose CRC over all of it, its own CRC
// bytes included, is 0.
bool ModbusCrcHolds(const uint8_t* frame, size_t length);
inline bool ModbusCrcHolds(const std::vector<uint8_t>& frame) { return ModbusCrcHolds(frame.data(), frame.size()); }

uint16_t XmodemCrc16(const uint8_t* data, size_t length);
