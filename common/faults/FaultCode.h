#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Fault codes and their keys.
//
// A fault is stored and found by its code key: three hexadecimal digits, a
// point and one hexadecimal digit, upper case ("E11.1": main fault E11,
// sub-fault 1). The dictionary's code texts are "0x" followed by eight
// hexadecimal digits d1 d2 d3 d4 w1 w2 w3 w4: d1 is the sub-fault, d2-d4
// the main fault, and the low word w1-w4 carries the level (bits 15-14)
// and the resettable flag (bit 13).

namespace tw {

// The key of a dictionary code text, or "" when it has none: texts
// shorter than 8 characters, or with fewer than four characters after the
// first "0x".
std::string FaultKeyFromText(std::string_view codeText);

// The whole code text as a number: decimal, or hexadecimal with a "0x"
// prefix; leading blanks and a sign are accepted, the digits end at the
// first other character; 0 when no digit follows.
uint32_t FaultCodeValue(std::string_view codeText);

// Level from bits 15-14: 00 -> 1 (class-1 fault), 01 -> 2 (class-2 fault),
// 11 -> 3 (warning), 10 -> 0 (no level).
int FaultLevel(uint32_t codeValue);
// Bit 13.
bool FaultResettable(uint32_t codeValue);

// Keys of the codes the drive reports: a 16-bit code as "%04X" gives its
// first three digits "." its last (0x0E11 -> "0E1.1"); a 32-bit code as
// "%08X" gives its last three digits "." its first (0x10000E11 -> "E11.1").
std::string FaultKey16(uint16_t code);
std::string FaultKey32(uint32_t code);

}  // namespace tw
