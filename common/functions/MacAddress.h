#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The drive's MAC address: six bytes and their CRC-16/MODBUS (high byte
// first) in the registers 0xFFC0 to 0xFFC3.
namespace macaddress {

constexpr uint16_t kRegister = 0xFFC0;
constexpr int kRegisterCount = 4;

using Bytes = std::array<uint8_t, 6>;

// Six ":"-separated groups of one or two hexadecimal digits; false (bytes
// untouched) for any other text.
bool Parse(const std::string& text, Bytes& bytes);
// "00:1b:2c:3d:4e:5f".
std::string Format(const Bytes& bytes);
// The 8 bytes written to 0xFFC0: the address, then its CRC high byte first.
std::vector<uint8_t> Block(const Bytes& bytes);
// The address text of the bytes read from 0xFFC0 (the CRC not checked):
// every byte but the last two as "%02x", joined by ":".
std::string TextOfBlock(const std::vector<uint8_t>& data);
// The probe before a write: true when the drive answered more than six bytes
// and the first six are all zero (no address stored yet).
bool BlankAddress(const std::vector<uint8_t>& data);

// The pool's addresses from start: start to start + count - 1, every
// step-th one first (offsets 0, step, 2 step ..., then 1, 1 + step ...).
// False with a message when the start is not an address; an empty pool for
// a count or step below 1.
bool Generate(const std::string& start, int count, int step, std::vector<std::string>& out, std::string* error);
// The first twelve digits of "%012llx" of value, in pairs joined by ":".
std::string TextOfValue(uint64_t value);

}  // namespace macaddress
