// Where the program finds its data files.
//
// The data folder is "RiriData/" beside the running executable. Tests
// point it elsewhere with SetDataFolder() or the environment variable
// TW_DATA_DIR (the setter wins). Folder texts always end with '/'.
#pragma once

#include <string>
#include <string_view>

namespace tw {

// Folder of the running executable, with a trailing '/'.
std::string ProgramFolder();

// The data folder, with a trailing '/'.
std::string DataFolder();

// Redirects the data folder; an empty text restores the default.
void SetDataFolder(std::string folder);

// A path inside the data folder. Stored paths may use '\' as separator
// ("Devices\x.mdb"); it is read as '/'.
std::string DataPath(std::string_view relative);

// Replaces every '\' with '/'.
std::string NormalizeSeparators(std::string_view path);

}  // namespace tw
