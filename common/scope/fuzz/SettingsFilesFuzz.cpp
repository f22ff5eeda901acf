// Fuzz target: the scope settings file and the channel-bit definition file
// on any bytes. The sample count is one the drive's memory takes, every
// definition has its sixteen bit texts within their limits, and whatever
// is left out is named.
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
  size_t tokens = 0;
  for (size_t i = 0; i < size;) {
    while (i < size && std::isspace(data[i])) ++i;
    if (i < size) ++tokens;
    while (i < size && !std::isspace(data[i])) ++i;
  }
  // Records after the heading: at most one each, and a short last one named.
  if (list.size() > (tokens / 19 > 0 ? tokens / 19 - 1 : 0)) std::abort();
  if (tokens > 19 && tokens % 19 != 0 && warning.find("the file ends") == std::string::npos) std::abort();
  for (const CHBit& b : list)
    if (b.bitTexts.size() != 16) std::abort();
  return 0;
}
