#pragma once
#include <string>

// Folder of the running program (where config.dat, config.ini and log.txt
// live). Tests and the --data-dir option point it elsewhere.
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);
