#pragma once
#include <string>
#include <vector>

#include "IOConfigParam.h"

// Reads a drive model's DI/DO definition file (XML: Version > DIs > DI,
// Version > DOs > DO). Empties both lists first; a missing or malformed file
// leaves them empty, or filled up to where the structure stopped matching.
void ReadDiDoDefinitions(const std::string& path, std::vector<IOConfigParam>& dis, std::vector<IOConfigParam>& dos);
