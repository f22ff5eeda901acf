#pragma once
#include <map>
#include <string>
#include <vector>

// Ini reading helpers with the buffer limits the screens rely on.

// One value, cut at 259 bytes; the default when the key or section is missing.
std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue);
// Appends every section name (file order); 0 when the names need more than
// 8192 bytes, and nothing is added then.
int GetIniSectionNames(std::vector<std::string>& out, const std::string& path);
// Adds the "key=value" lines of a section (trimmed, first of a key wins);
// 0 when the section needs more than 32768 bytes.
int GetIniSectionEntries(const std::string& path, const std::string& section, std::map<std::string, std::string>& out);
// "COM<n>" for every serial port the port table knows, in number order.
void EnumSerialPorts(std::vector<std::string>& out);
