#pragma once
#include <string>
#include <vector>

class CSysParam;

// The custom parameter group, kept in table CUSTOMS (column NUM) of the
// model's parameter database. Codes are bound as statement values, never
// pasted into the statement text.
namespace paramcustom {

// Inserts one row per code (in order), then reloads the custom list.
// False when the database is not open.
bool AddCodes(CSysParam& sys, const std::vector<std::string>& codes);
// Deletes the rows of each code, then reloads the custom list.
bool RemoveCodes(CSysParam& sys, const std::vector<std::string>& codes);

}  // namespace paramcustom
