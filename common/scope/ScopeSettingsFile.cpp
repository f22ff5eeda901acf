#include "ScopeSettingsFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

#include "CNumberText.h"
#include "DataFolder.h"
#include "DebugOutput.h"
#include "GbkText.h"
#include "IniProfile.h"
#include "TextLines.h"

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
  // One record a line, its fields separated by blanks or tabs; the first
  // record is the heading.
  const tw::TextLines lines = tw::SplitTextLines(bytes);
  std::vector<CHBit> out;
  std::string refused;
  auto refuse = [&](size_t line, const std::string& why) {
    refused += "\n  第" + std::to_string(line) + "行：" + why;
  };
  bool heading = true;
  for (size_t n = 0; n < lines.lines.size(); ++n) {
    const std::string_view line = lines.lines[n];
    std::vector<std::string> fields;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      const size_t start = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      if (i > start) fields.emplace_back(line.substr(start, i - start));
    }
    if (fields.empty()) continue;
    if (heading) {
      heading = false;
      continue;
    }
    const size_t number = n + 1;
    // A record is its whole line: one with another number of fields is left
    // out, and the next line is the next record.
    if (!lines.lastLineEnded && n + 1 == lines.lines.size()) {
      refuse(number, tw::CutLineReason());
      continue;
    }
    if (fields.size() != 19) {
      refuse(number, "有" + std::to_string(fields.size()) + "个字段，应为19个");
      continue;
    }
    int64_t kind = 0, code = 0;
    if (!numtext::ParseDecimalInteger(Truncated(fields[0], 11), INT32_MIN, INT32_MAX, &kind)) {
      refuse(number, "类型“" + tw::GbkToUtf8(Truncated(fields[0], 11)) + "”不是整数");
      continue;
    }
    if (kind != 0) continue;
    if (!numtext::ParseDecimalInteger(Truncated(fields[1], 11), INT32_MIN, INT32_MAX, &code)) {
      refuse(number, "代码“" + tw::GbkToUtf8(Truncated(fields[1], 11)) + "”不是整数");
      continue;
    }
    CHBit b;
    b.code = static_cast<int>(code);
    b.name = tw::GbkToUtf8(Truncated(fields[2], 99));
    for (size_t k = 0; k < 16; ++k) b.bitTexts.push_back(tw::GbkToUtf8(Truncated(fields[3 + k], 99)));
    out.push_back(std::move(b));
  }
  if (!refused.empty()) {
    const std::string text = name + "：以下记录未读取：" + refused;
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
