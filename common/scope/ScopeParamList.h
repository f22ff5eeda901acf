// The scope-parameter list: the drive parameters kept with the scope's
// recordings, read from and written to the drive row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "ScopeDrive.h"

// Column 2 of the list: an option parameter's option text, else "%d" of the
// low 32 bits.
std::string ScopeParamValueText(const CDBPARAMETER& p);

// A cell as the value to write: an option text maps back to its number, a
// number must lie within the parameter's minimum and maximum; anything else
// is refused (false).
bool ParseScopeParamCell(const CDBPARAMETER& p, const std::string& cell, int64_t& value);

struct ScopeParamOutcome {
  int done = 0;          // rows read or written
  int failedRow = -1;    // the row whose exchange failed
  int refusedRow = -1;   // the row whose text is no value of the parameter
};

// Reads the ticked rows in order (16 or 32 bits, 10 tries), stopping at the
// first failure; a read value is taken as an unsigned 32-bit number.
ScopeParamOutcome ReadScopeParams(const ScopeDrive& drive, std::vector<CDBPARAMETER>& list,
                                  const std::vector<bool>& ticked);
// Writes the ticked rows' cells in order, stopping at the first refusal or failure.
ScopeParamOutcome WriteScopeParams(const ScopeDrive& drive, std::vector<CDBPARAMETER>& list,
                                   const std::vector<bool>& ticked, const std::vector<std::string>& cells);

// The wave-file reader's way back: the first record with that code gets the
// value (sign-extended); 0 when no record has it.
int SetCommonParamValue(std::vector<CDBPARAMETER>& list, const std::string& code, int value);
