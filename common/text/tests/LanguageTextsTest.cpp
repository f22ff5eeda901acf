#include "LanguageTexts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "DataFolder.h"
#include "GbkText.h"
#include "IniProfile.h"
#include "TempDir.h"
#include "ThreadLocale.h"

namespace {

const std::string kLangDir = TW_TEST_LANG_DIR;

std::string Bytes(const std::string& path) {
  std::string b;
  tw::ReadFileBytes(path, b);
  return b;
}

// Each test starts with no language chosen and the default locale.
class LanguageTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguageFilePath("");
    tw::SetThreadLocale(0);
  }
  void TearDown() override { SetUp(); }
  TempDir dir;
  std::string settings = dir.File("setting.ini");
};

TEST_F(LanguageTexts, EachLanguageFindsItsTextsAndLocale) {
  struct Case {
    const char* language;
    int locale;
    const char* section;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"ChineseS", 2052, "String", "IDS_MainFrm_8", "参数视图"},
      {"ChineseS", 2052, "MENU", "ID_APP_ABOUT", "关于(&A)..."},
      {"ChineseS", 2052, "DIALOG", "IDD100_DLG", "关于 Tarnwick"},
      {"ChineseT", 1028, "String", "IDS_MainFrm_8", "參數檢視"},
      {"ChineseT", 1028, "MENU", "ID_VIEW_STATUS_BAR", "狀態列"},
      {"EnglishUS", 1033, "String", "IDS_MainFrm_14", "Disconnect from the drive?"},
      {"EnglishUS", 1033, "MENU", "ID_APP_EXIT", "E&xit"},
      {"EnglishUS", 1033, "String", "IDS_Nowhere_1", "Not found"},
      {"ChineseT", 1028, "String", "ID_APP_EXIT", "Not found"},  // a MENU key in String
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.key);
    const std::string chosen = LoadLanguageSetting(c.language, settings, kLangDir);
    EXPECT_EQ(std::filesystem::path(chosen).parent_path(), std::filesystem::path(kLangDir));
    EXPECT_EQ(tw::GetThreadLocale(), c.locale);
    EXPECT_EQ(ReadLangEntry(c.section, c.key), c.text);
    if (std::string(c.section) == "String") {
      EXPECT_EQ(GetLangString(c.key), c.text);
    }
    if (std::string(c.section) == "MENU") {
      EXPECT_EQ(GetMenuText(c.key), c.text);
    }
    EXPECT_EQ(tw::GetPrivateProfileString("Setting", "Language", "", settings), c.language);
  }
}

TEST_F(LanguageTexts, ChoosingWithoutASettingsFileWritesTheDefault) {
  EXPECT_EQ(GetLangString("IDS_MainFrm_8"), "Not found");  // nothing chosen yet
  const std::string chosen = LoadLanguageSetting("", settings, kLangDir);
  EXPECT_EQ(chosen, kLangDir + "/Default.ini");
  EXPECT_EQ(LanguageFilePath(), chosen);
  EXPECT_EQ(Bytes(settings), "[Setting]\r\nLanguage=ChineseS\r\n");
  EXPECT_EQ(GetLangString("IDS_MainFrm_8"), "参数视图");
}

TEST_F(LanguageTexts, UnknownOrEmptyValuesChooseNothing) {
  ASSERT_TRUE(tw::WriteFileBytes(settings, "[Setting]\nShowOwner=1\nLanguage=chineseS\n"));
  tw::SetThreadLocale(1031);
  EXPECT_EQ(LoadLanguageSetting("", settings, kLangDir), "");
  EXPECT_EQ(LanguageFilePath(), "");
  EXPECT_EQ(tw::GetThreadLocale(), 1031);
  EXPECT_EQ(GetMenuText("ID_APP_ABOUT"), "Not found");
  // Written back as read, the rest of the file untouched.
  EXPECT_EQ(Bytes(settings), "[Setting]\nShowOwner=1\nLanguage=chineseS\n");

  ASSERT_TRUE(tw::WriteFileBytes(settings, "[Setting]\nLanguage=\n"));
  EXPECT_EQ(LoadLanguageSetting("", settings, kLangDir), "");
  EXPECT_EQ(Bytes(settings), "[Setting]\nLanguage=\n");

  // The override wins over the file and is written back.
  EXPECT_EQ(LoadLanguageSetting("EnglishUS", settings, kLangDir), kLangDir + "/english_US.ini");
  EXPECT_EQ(Bytes(settings), "[Setting]\nLanguage=EnglishUS\n");
}

TEST_F(LanguageTexts, WithoutArgumentsTheDataFolderIsUsed) {
  std::filesystem::copy_file(kLangDir + "/english_US.ini", dir.File("english_US.ini"));
  ASSERT_TRUE(tw::WriteFileBytes(settings, "[Setting]\r\nLanguage=EnglishUS\r\n"));
  tw::SetDataFolder(dir.Path());
  const std::string chosen = LoadLanguageSetting();
  tw::SetDataFolder("");
  EXPECT_EQ(chosen, dir.File("english_US.ini"));
  EXPECT_EQ(GetLangString("IDS_MainFrm_10"), "Oscilloscope");
}

TEST_F(LanguageTexts, MissingLanguageFileGivesNotFound) {
  EXPECT_EQ(LoadLanguageSetting("ChineseT", settings, dir.File("empty")), dir.File("empty/chinese_T.ini"));
  EXPECT_EQ(GetLangString("IDS_MainFrm_8"), "Not found");
  EXPECT_EQ(GetMenuText("ID_APP_ABOUT"), "Not found");
}

TEST_F(LanguageTexts, ValuesExpandEscapesAndAreCutAt999Bytes) {
  const std::string path = dir.File("lang.ini");
  std::string longValue;
  for (int i = 0; i < 600; ++i) longValue += "字";  // 1200 bytes in GBK
  ASSERT_TRUE(tw::WriteGbkTextFile(path, "[String]\r\n"
                                         "IDS_T_1=第一行\\n第二行\r\n"
                                         "IDS_T_2=\r\n"
                                         "IDS_T_3=a\\tb\\r\\nc\r\n"
                                         "IDS_T_4=\\\\n stays a backslash and n? \\x\r\n"
                                         "IDS_T_5=" + longValue + "\r\n"));
  SetLanguageFilePath(path);
  EXPECT_EQ(GetLangString("IDS_T_1"), "第一行\n第二行");
  EXPECT_EQ(GetLangString("IDS_T_2"), "");  // present and empty: not "Not found"
  EXPECT_EQ(GetLangString("IDS_T_3"), "a\tb\r\nc");
  EXPECT_EQ(GetLangString("IDS_T_4"), "\\\n stays a backslash and n? \\x");
  const std::string cut = GetLangString("IDS_T_5");
  EXPECT_EQ(tw::GbkLength(cut), 998u);  // 999 bytes would split a character
  EXPECT_EQ(longValue.compare(0, cut.size(), cut), 0);
}

TEST_F(LanguageTexts, ShippedFilesAreGbkAndComeBackAsUtf8) {
  const std::string bytes = Bytes(kLangDir + "/Default.ini");
  EXPECT_NE(bytes.find(tw::Utf8ToGbk("参数视图")), std::string::npos);
  EXPECT_EQ(bytes.find("参数视图"), std::string::npos);  // no UTF-8 inside
  std::string text;
  ASSERT_TRUE(tw::ReadGbkTextFile(kLangDir + "/chinese_T.ini", text));
  std::string source;
  ASSERT_TRUE(tw::ReadFileBytes(std::string(TW_LANG_SOURCE_DIR) + "/chinese_T.ini", source));
  EXPECT_EQ(text, source);
}

TEST(DialogKeys, Format) {
  EXPECT_EQ(DialogCaptionKey(100), "IDD100_DLG");
  EXPECT_EQ(DialogControlKey(100, 1381), "IDD100_1381");
  EXPECT_EQ(DialogControlKey(6133, -1), "IDD6133_-1");
}

}  // namespace
