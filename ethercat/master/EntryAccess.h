#pragma once
#include <cstdint>

#include "CGlobalVariable.h"
#include "EcatInterfaceModbusRtu.h"

namespace ecat {

// Register access of one parameter through a dictionary entry: its address,
// its width (16 bits, otherwise 32) and its sign. The raw value is widened
// as the entry says. tries16 goes to 16-bit accesses, tries32 to 32-bit ones.
// The raw value of the entry from the word(s) read at its address, widened
// as its width and sign say.
int64_t EntryRaw(const CGlobalVariable& entry, uint32_t bits);
int ReadEntryRaw(CInterfaceModbusRtu& drive, uint8_t station, const CGlobalVariable& entry, int tries16, int tries32,
                 int wordOrder, int64_t& raw);
int WriteEntryRaw(CInterfaceModbusRtu& drive, uint8_t station, const CGlobalVariable& entry, int64_t raw,
                  int tries16, int tries32, int wordOrder);

}  // namespace ecat
