#pragma once
#include <cstddef>
#include <cstdint>

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final
// inversion. Command frames carry it low byte first; YModem blocks of the
// drive's boot loader carry it high byte first.
uint16_t Crc16Modbus(const uint8_t* data, size_t length);

// CRC-16/XMODEM (polynomial 0x1021, initial value 0, not reflected): the block
// check of the published YModem, used only to check the sender's framing
// against an outside receiver.
uint16_t Crc16Xmodem(const uint8_t* data, size_t length);
