// Fuzz target: the scope settings file and the channel-bit definition file
// on any bytes. The sample count is one the drive's memory takes, every
// definition has its sixteen bit texts within their limits, and whatever
// is left out is named.
#include <algorithm>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ScopeSettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string f = "/tmp/scope_settings_fuzz_" + std::to_string(::getpid());
    ::mkdir(f.c_str(), 0755);
    return f;
  }();
  for (const char* name : {"/scope.ini", "/ChBit.txt"}) {
    FILE* f = std::fopen((folder + name).c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  const ScopeSettings s = LoadScopeSettings(folder + "/scope.ini", folder + "/", [](const std::string&) {});
  if (s.scopePoints < 4000 || s.scopePoints > 240000 || s.scopePoints % 64 != 0) std::abort();

  std::vector<CHBit> list;
  std::string warning;
  if (LoadChBitDefinitions(2052, folder, list, [&](const std::string& w) { warning = w; }) != 1) std::abort();
  // One record a line at most, after the heading; every record line of
  // another field count is named.
  size_t lines = 0, wrong = 0;
  for (size_t i = 0; i < size;) {
    size_t fields = 0;
    while (i < size && data[i] != '\n' && data[i] != '\r') {
      while (i < size && data[i] != '\n' && data[i] != '\r' && std::isspace(data[i])) ++i;
      if (i < size && data[i] != '\n' && data[i] != '\r') ++fields;
      while (i < size && !std::isspace(data[i])) ++i;
    }
    if (fields > 0 && lines++ > 0 && fields != 19) ++wrong;
    if (i < size) ++i;
  }
  if (list.size() + 1 > std::max<size_t>(lines, 1)) std::abort();
  if (wrong > 0 && warning.find("个字段，应为19个") == std::string::npos &&
      warning.find("最后一行没有行尾") == std::string::npos)
    std::abort();
  for (const CHBit& b : list)
    if (b.bitTexts.size() != 16) std::abort();
  return 0;
}
