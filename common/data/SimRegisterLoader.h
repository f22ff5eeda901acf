#pragma once
#include <string>

namespace sim {
class RegisterMap;
}

// Defines every parameter of a parameter database (listed or not) in a
// simulated drive's register map: its address, width, sign and default
// value. Returns the number of values defined, or -1 with an error text when
// the database cannot be read.
int LoadSimRegistersFromDatabase(const std::string& path, sim::RegisterMap& map, std::string* error = nullptr);
