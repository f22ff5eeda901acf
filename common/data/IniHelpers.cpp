#include "IniHelpers.h"

#include "CNumberText.h"
#include "CPortTable.h"
#include "common/ini/IniProfile.h"

std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue) {
  std::string out;
  tw::GetPrivateProfileString(section, key, defaultValue, out, 260, path);
  return out;
}

int GetIniSectionNames(std::vector<std::string>& out, const std::string& path) {
  for (uint32_t size = 1024; size <= 8192; size *= 2) {
    std::vector<std::string> names;
    uint32_t n = tw::GetPrivateProfileSectionNames(names, size, path);
    if (n == size - 2) continue;
    out.insert(out.end(), names.begin(), names.end());
    return 1;
  }
  return 0;
}

int GetIniSectionEntries(const std::string& path, const std::string& section, std::map<std::string, std::string>& out) {
  for (uint32_t size = 1024; size <= 32768; size *= 2) {
    std::vector<std::string> lines;
    uint32_t n = tw::GetPrivateProfileSection(section, lines, size, path);
    if (n == size - 2) continue;
    for (const std::string& line : lines) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      out.emplace(textutil::Trim(line.substr(0, eq)), textutil::Trim(line.substr(eq + 1)));
    }
    return 1;
  }
  return 0;
}

void EnumSerialPorts(std::vector<std::string>& out) {
  out.clear();
  for (int n : CPortTable::ListPorts()) out.push_back(numtext::Format("COM%d", n));
}
