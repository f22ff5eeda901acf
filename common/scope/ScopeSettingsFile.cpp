#include "ScopeSettingsFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

#include "CNumberText.h"
#include "DataFolder.h"
#include "DebugOutput.h"
#include "GbkText.h"
#include "IniProfile.h"

namespace {

bool IsFolder(const std::string& path) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') return false;
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string Truncated(std::string s, size_t limit) {
  return s.size() > limit ? s.substr(0, tw::GbkCharBoundary(s, limit)) : s;
}

}  // namespace

ScopeSettings LoadScopeSettings(const std::string& iniPath, const std::string& programFolder,
                                const std::function<void(const std::string&)>& warn) {
  tw::CIniDocument ini;
  ini.Load(iniPath);
  ScopeSettings s;
  const std::string points = ini.GetString("NewScopePoints", "count", "");
  if (!points.empty()) {
    int64_t v = 0;
    const bool whole = numtext::ParseDecimalInteger(points, 4000, 240000, &v);
    if (whole && v % 64 == 0) {
      s.scopePoints = static_cast<int>(v);
    } else {
      const std::string text = ("scope.ini: [NewScopePoints] count " + points + " is not a multiple of 64 in [4000, 240000]; using " +
           std::to_string(kDefaultScopePoints));
      if (warn) warn(text);
      else OutputDebugTrace(text + "\n");
    }
  }
  std::string folder = tw::NormalizeSeparators(ini.GetString("NewScopeFilePath", "path", "C:\\"));
  if (!IsFolder(folder)) {
    folder = programFolder + "WaveFiles";
    ::mkdir(folder.c_str(), 0755);
  }
  s.saveFolder = folder;
  s.channelFilePath = ini.GetString("NewScopeChannelFilePath", "path", "");
  return s;
}

bool SaveScopeSettings(const std::string& iniPath, const std::string& channelFilePath) {
  if (channelFilePath.empty() || !Exists(tw::NormalizeSeparators(channelFilePath))) return false;
  return tw::WritePrivateProfileString("NewScopeChannelFilePath", std::string("path"), channelFilePath, iniPath);
}

bool SaveScopeFolder(const std::string& iniPath, const std::string& folder) {
  return tw::WritePrivateProfileString("NewScopeFilePath", std::string("path"), folder, iniPath);
}

std::string ChBitFileName(int locale) {
  switch (locale) {
    case 2052: return "ChBit.txt";
    case 1028: return "ChBit_T.txt";
    case 1033: return "ChBit_E.txt";
    default: return "";
  }
}

int LoadChBitDefinitions(int locale, const std::string& configFolder, std::vector<CHBit>& list,
                         const std::function<void(const std::string&)>& warn) {
  const std::string name = ChBitFileName(locale);
  if (name.empty()) return 0;
  std::string bytes;
  if (!tw::ReadFileBytes(configFolder + (configFolder.empty() || configFolder.back() == '/' ? "" : "/") + name, bytes))
    return 0;
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < bytes.size()) {
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    const size_t start = i;
    while (i < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
    if (i > start) tokens.emplace_back(bytes, start, i - start);
  }
  std::vector<CHBit> out;
  std::string refused;
  auto refuse = [&](size_t record, const std::string& why) {
    refused += "\n  record " + std::to_string(record) + ": " + why;
  };
  // Record 0 is the heading. Kind and code must each be wholly a decimal
  // integer; a record that is not is left out and named.
  size_t r = 19;
  for (; r + 19 <= tokens.size(); r += 19) {
    const size_t number = r / 19;
    int64_t kind = 0, code = 0;
    if (!numtext::ParseDecimalInteger(Truncated(tokens[r], 11), INT32_MIN, INT32_MAX, &kind)) {
      refuse(number, "kind \"" + tw::GbkToUtf8(Truncated(tokens[r], 11)) + "\" is not an integer");
      continue;
    }
    if (kind != 0) continue;
    if (!numtext::ParseDecimalInteger(Truncated(tokens[r + 1], 11), INT32_MIN, INT32_MAX, &code)) {
      refuse(number, "code \"" + tw::GbkToUtf8(Truncated(tokens[r + 1], 11)) + "\" is not an integer");
      continue;
    }
    CHBit b;
    b.code = static_cast<int>(code);
    b.name = tw::GbkToUtf8(Truncated(tokens[r + 2], 99));
    for (size_t k = 0; k < 16; ++k) b.bitTexts.push_back(tw::GbkToUtf8(Truncated(tokens[r + 3 + k], 99)));
    out.push_back(std::move(b));
  }
  if (r < tokens.size() && tokens.size() > 19)
    refuse(r / 19, std::to_string(tokens.size() - r) + " of its 19 fields, the file ends");
  if (!refused.empty()) {
    const std::string text = name + ": records left out:" + refused;
    if (warn) warn(text);
    else OutputDebugTrace(text + "\n");
  }
  list = std::move(out);
  return 1;
}

std::string GetChannelNameByCode(const std::vector<CHBit>& list, int code) {
  for (const CHBit& b : list)
    if (b.code == code) return b.name;
  return "NULL";
}

int GetPrecisionClassByName(const std::string&) { return 0; }
