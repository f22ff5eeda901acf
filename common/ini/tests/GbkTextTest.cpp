#include "GbkText.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

struct GbkCase {
    const char* name;
    std::string gbk;
    std::string utf8;
};

// GBK bytes of "伺服" are CB C5 B7 FE.
TEST(GbkText, ConvertsBothWays) {
    const GbkCase cases[] = {
        {"empty", "", ""},
        {"ascii", "Speed=100\r\n", "Speed=100\r\n"},
        {"chinese", "\xCB\xC5\xB7\xFE", "伺服"},
        {"mixed", "P0\xB5\xF7\xCA\xD4-1", "P0调试-1"},
        {"trail byte in ascii range", "\xB0\x40", "癅"},
        {"traditional characters", "\xD5\x7B\xD4\x87", "調試"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tw::GbkToUtf8(c.gbk), c.utf8) << c.name;
        EXPECT_EQ(tw::Utf8ToGbk(c.utf8), c.gbk) << c.name;
        EXPECT_EQ(tw::GbkLength(c.utf8), c.gbk.size()) << c.name;
    }
}

TEST(GbkText, BadGbkBytesAreReplacedAndTheRestKept) {
    const std::string R = "\xEF\xBF\xBD";
    const GbkCase cases[] = {
        {"lone lead byte at end", "ab\xCB", "ab" + R},
        {"lead byte before a non-trail byte", "\xCB=1", R + "=1"},
        {"0xFF", "x\xFFy", "x" + R + "y"},
        {"bad byte between characters", "\xCB\xC5\xFF\xB7\xFE", "伺" + R + "服"},
    };
    for (const auto& c : cases) EXPECT_EQ(tw::GbkToUtf8(c.gbk), c.utf8) << c.name;
}

TEST(GbkText, BadUtf8AndCharactersOutsideGbkBecomeQuestionMarks) {
    const GbkCase cases[] = {
        {"emoji", "\x3F" "ok", "\xF0\x9F\x98\x80ok"},
        {"lone continuation byte", "a?b", "a\x80" "b"},
        {"truncated sequence at end", "\xCB\xC5??", "伺\xE6\x9C"},
        {"overlong slash", "??", "\xC0\xAF"},
    };
    for (const auto& c : cases) EXPECT_EQ(tw::Utf8ToGbk(c.utf8), c.gbk) << c.name;
}

TEST(GbkText, CharBoundaryNeverSplitsADoubleByteCharacter) {
    const std::string gbk = "a\xCB\xC5" "b";  // a 伺 b
    const std::pair<std::size_t, std::size_t> cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {10, 4}};
    for (auto [max, expected] : cases) EXPECT_EQ(tw::GbkCharBoundary(gbk, max), expected) << max;
}

TEST(GbkText, TextFileRoundTripIsByteExact) {
    TempDir dir;
    const std::string path = dir.File("t.txt");
    const std::string text = "[String]\r\nIDS_OK=确定\nIDS_CANCEL=取消\r\n";
    ASSERT_TRUE(tw::WriteGbkTextFile(path, text));
    std::string bytes;
    ASSERT_TRUE(tw::ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, "[String]\r\nIDS_OK=\xC8\xB7\xB6\xA8\nIDS_CANCEL=\xC8\xA1\xCF\xFB\r\n");
    std::string back;
    ASSERT_TRUE(tw::ReadGbkTextFile(path, back));
    EXPECT_EQ(back, text);
}

TEST(GbkText, MissingFileFails) {
    TempDir dir;
    std::string out = "stale";
    EXPECT_FALSE(tw::ReadGbkTextFile(dir.File("none.txt"), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(tw::WriteGbkTextFile(dir.File("no/such/folder.txt"), "x"));
}

}  // namespace
