#pragma once
#include <string>
#include <string_view>

// User-visible texts by key, from the language file chosen at start-up.
//
// A language file is an ini file (GBK on disk) with three sections:
//   String  message and label texts: "IDS_" + class or file name + "_" + number
//   MENU    command texts, keyed by command identifier names ("ID_APP_ABOUT")
//   DIALOG  dialog n's caption "IDD<n>_DLG" and its control c "IDD<n>_<c>"
// In values, the two-character sequences \t, \r and \n stand for a tab, a
// carriage return and a line feed. At most 999 bytes (GBK) of a value are
// used. Texts are not cached: each lookup reads the file, so the lookups
// keep no state and any thread may call them.

// The text every lookup gives for a key it cannot find.
inline constexpr char kLangNotFound[] = "Not found";

// One row of the language table: the settings value, the language file in
// the data folder and the thread locale it selects.
struct LanguageRow {
  const char* value;
  const char* file;
  int locale;
};
inline constexpr LanguageRow kLanguageTable[] = {
    {"ChineseS", "Default.ini", 2052},
    {"ChineseT", "chinese_T.ini", 1028},
    {"EnglishUS", "english_US.ini", 1033},
};

// The full path of the chosen language file; empty until a language has
// been chosen (a lookup then finds no file and gives "Not found"). The
// application object sets it once at start-up, before other threads run.
std::string LanguageFilePath();
void SetLanguageFilePath(std::string path);

// Chooses the language: the override, or else "Language" of section
// "Setting" in the settings file (default "ChineseS"). An empty value
// chooses nothing and writes nothing. A value equal to a table row (exact,
// case-sensitive) sets the language file path (data folder + file) and the
// calling thread's locale; the value is then written back to the settings
// file whether it matched or not (creating key and file when missing).
// Returns the chosen path ("" when none).
std::string LoadLanguageSetting(std::string_view override, const std::string& settingsPath,
                                const std::string& dataFolder);
// The same with RiriData/setting.ini and the data folder.
std::string LoadLanguageSetting(std::string_view override = {});

// Replaces \t, then \r, then \n by the characters they stand for.
std::string ExpandLangEscapes(std::string_view text);

// The key's value in that section of the language file, escapes expanded;
// "Not found" when the key or the file is missing.
std::string ReadLangEntry(std::string_view section, std::string_view key);
// ReadLangEntry of section "String".
std::string GetLangString(std::string_view key);
// ReadLangEntry of section "MENU".
std::string GetMenuText(std::string_view key);

// Keys of section "DIALOG".
std::string DialogCaptionKey(int dialog);              // "IDD%d_DLG"
std::string DialogControlKey(int dialog, int control);  // "IDD%d_%d"
