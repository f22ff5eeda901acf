// Every text key the program's code looks up must exist in all three
// language files: a missing key shows "Not found" to the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "IniProfile.h"

namespace fs = std::filesystem;

namespace {

const char* const kLanguageFiles[] = {"Default.ini", "chinese_T.ini", "english_US.ini"};

using Key = std::pair<std::string, std::string>;  // section, key

// Literal keys of GetLangString("..."), the controls' services'
// LangString("..."), GetMenuText("...") and ReadLangEntry("section", "..."),
// with the file that uses them.
std::map<Key, std::string> KeysUsedByTheCode(size_t& filesScanned) {
  const std::regex call(R"re(\b(GetLangString|LangString|GetMenuText)\s*\(\s*"([^"]+)"\s*\))re");
  const std::regex entry(R"re(\bReadLangEntry\s*\(\s*"([^"]+)"\s*,\s*"([^"]+)"\s*\))re");
  std::map<Key, std::string> keys;
  filesScanned = 0;
  const fs::path root = TW_TREE_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      // Build folders, hidden folders and tests (whose keys are made up).
      if (name.rfind("build", 0) == 0 || name[0] == '.' || name == "tests") it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".cpp" && ext != ".h" && ext != ".hpp") continue;
    ++filesScanned;
    std::ifstream in(it->path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const std::string where = fs::relative(it->path(), root).string();
    for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m)
      keys.emplace(Key{(*m)[1] == "GetMenuText" ? "MENU" : "String", (*m)[2]}, where);
    for (std::sregex_iterator m(text.begin(), text.end(), entry), end; m != end; ++m)
      keys.emplace(Key{(*m)[1], (*m)[2]}, where);
  }
  return keys;
}

std::set<Key> KeysOf(const tw::CIniDocument& doc) {
  std::set<Key> keys;
  for (const std::string& section : doc.SectionNames())
    for (const std::string& key : doc.KeyNames(section)) keys.insert({section, key});
  return keys;
}

TEST(LanguageKeys, EveryKeyTheCodeUsesIsInAllThreeLanguages) {
  size_t scanned = 0;
  const auto used = KeysUsedByTheCode(scanned);
  EXPECT_GT(scanned, 20u) << "the source tree was not found";
  for (const char* file : kLanguageFiles) {
    for (const char* dir : {TW_LANG_SOURCE_DIR, TW_TEST_LANG_DIR}) {
      tw::CIniDocument doc;
      ASSERT_TRUE(doc.Load(std::string(dir) + "/" + file)) << dir << "/" << file;
      for (const auto& [key, where] : used)
        EXPECT_TRUE(doc.HasKey(key.first, key.second))
            << file << " lacks [" << key.first << "] " << key.second << " used by " << where;
    }
  }
}

TEST(LanguageKeys, TheThreeFilesHoldTheSameKeysInTheSameSections) {
  std::vector<std::set<Key>> sets;
  for (const char* file : kLanguageFiles) {
    tw::CIniDocument doc;
    ASSERT_TRUE(doc.Load(std::string(TW_TEST_LANG_DIR) + "/" + file)) << file;
    EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"DIALOG", "MENU", "String"})) << file;
    sets.push_back(KeysOf(doc));
    for (const auto& [section, key] : sets.back())
      EXPECT_FALSE(doc.GetString(section, key, "").empty()) << file << " " << key;
  }
  for (size_t i = 1; i < sets.size(); ++i) {
    for (const Key& k : sets[0])
      EXPECT_TRUE(sets[i].count(k)) << kLanguageFiles[i] << " lacks " << k.first << "/" << k.second;
    for (const Key& k : sets[i])
      EXPECT_TRUE(sets[0].count(k)) << kLanguageFiles[0] << " lacks " << k.first << "/" << k.second;
  }
}

}  // namespace
