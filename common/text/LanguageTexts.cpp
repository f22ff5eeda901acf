#include "LanguageTexts.h"

#include <mutex>

#include "DataFolder.h"
#include "IniProfile.h"
#include "ThreadLocale.h"

namespace {

// Buffer size of the profile reads: at most 999 bytes of a value.
constexpr std::uint32_t kValueBuffer = 1000;

std::mutex& PathLock() {
  static std::mutex m;
  return m;
}
std::string& PathValue() {
  static std::string path;
  return path;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

std::string LanguageFilePath() {
  std::lock_guard<std::mutex> g(PathLock());
  return PathValue();
}

void SetLanguageFilePath(std::string path) {
  std::lock_guard<std::mutex> g(PathLock());
  PathValue() = std::move(path);
}

std::string LoadLanguageSetting(std::string_view override, const std::string& settingsPath,
                                const std::string& dataFolder) {
  std::string value(override);
  if (value.empty())
    tw::GetPrivateProfileString("Setting", "Language", "ChineseS", value, kValueBuffer, settingsPath);
  if (value.empty()) return {};
  std::string chosen;
  for (const LanguageRow& row : kLanguageTable) {
    if (value == row.value) {
      std::string folder = dataFolder;
      if (!folder.empty() && folder.back() != '/') folder.push_back('/');
      chosen = folder + row.file;
      SetLanguageFilePath(chosen);
      tw::SetThreadLocale(row.locale);
      break;
    }
  }
  tw::WritePrivateProfileString("Setting", std::string("Language"), value, settingsPath);
  return chosen;
}

std::string LoadLanguageSetting(std::string_view override) {
  return LoadLanguageSetting(override, tw::DataPath("setting.ini"), tw::DataFolder());
}

std::string ExpandLangEscapes(std::string_view text) {
  std::string s(text);
  ReplaceAll(s, "\\t", "\t");
  ReplaceAll(s, "\\r", "\r");
  ReplaceAll(s, "\\n", "\n");
  return s;
}

std::string ReadLangEntry(std::string_view section, std::string_view key) {
  const std::string path = LanguageFilePath();
  if (path.empty()) return kLangNotFound;
  std::string value;
  tw::GetPrivateProfileString(section, key, kLangNotFound, value, kValueBuffer, path);
  return ExpandLangEscapes(value);
}

std::string GetLangString(std::string_view key) { return ReadLangEntry("String", key); }

std::string GetMenuText(std::string_view key) { return ReadLangEntry("MENU", key); }

std::string DialogCaptionKey(int dialog) { return "IDD" + std::to_string(dialog) + "_DLG"; }

std::string DialogControlKey(int dialog, int control) {
  return "IDD" + std::to_string(dialog) + "_" + std::to_string(control);
}
