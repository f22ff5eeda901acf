#include "IniProfile.h"

#include "AsOtherUser.h"
#include "FileErrorText.h"
#include "FileReplace.h"
#include "GbkText.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

const std::string kData = TW_INI_TEST_DATA;
const std::string kSample = kData + "/sample.ini";

// An ASCII text as Windows' Notepad saves it "as Unicode": UTF-16 LE,
// with or without its byte-order mark.
std::string Utf16(const std::string& ascii, bool mark) {
    std::string out = mark ? std::string("\xFF\xFE") : std::string();
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string Bytes(const std::string& path) {
    std::string b;
    tw::ReadFileBytes(path, b);
    return b;
}

TEST(IniProfileRead, LooksUpKeysLikeTheProfileFunctions) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    };
    const Case cases[] = {
        {"Setting", "Language", "", "ChineseS"},              // blanks around '=' trimmed
        {"SETTING", "language", "", "ChineseS"},              // case-insensitive, first key wins
        {"Setting", "Title", "", "伺服 调试"},                 // GBK to UTF-8, quotes removed
        {"Setting", "Quoted", "", "x"},                       // single quotes too
        {"Setting", "Mismatch", "", "\"abc'"},                // unmatched quotes kept
        {"Setting", "Inline", "", "abc ;not a comment"},      // no inline comments
        {"Setting", "Empty", "dflt", ""},                     // present but empty: not the default
        {"Setting", "Padded", "", "值 带空格"},                // inner blanks kept
        {"Setting", "Other", "none", "none"},                 // duplicate section not searched
        {"Setting", "; Hidden", "none", "none"},              // comments are no keys
        {"Setting", "Missing", "dflt  \t", "dflt"},           // default loses trailing blanks
        {"Setting", "Missing", "  lead", "  lead"},           // ... but not leading ones
        {"串口", "端口", "", "COM3"},                          // Chinese names
        {"串口", "NoEquals line", "none", "none"},            // line without '=' is no key
        {"Missing", "Language", "d", "d"},
        {"Tail", "Last", "", "1"},
    };
    tw::CIniDocument doc;
    ASSERT_TRUE(doc.Load(kSample));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(doc.GetString(c.section, c.key, c.def), c.expected);
        EXPECT_EQ(tw::GetPrivateProfileString(c.section, c.key, c.def, kSample), c.expected);
    }
}

TEST(IniProfileRead, BufferSizeCutsTheTextInGbkBytes) {
    // "伺服 调试" is 9 bytes in GBK.
    struct Case {
        std::uint32_t size;
        const char* text;
        std::uint32_t count;
    };
    const Case cases[] = {
        {100, "伺服 调试", 9}, {10, "伺服 调试", 9},
        {9, "伺服 调", 8},   // 8 bytes would split 试: it is left out, count stays size-1
        {6, "伺服 ", 5},     {4, "伺", 3}, {2, "", 1}, {1, "", 0}, {0, "", 0},
    };
    tw::CIniDocument doc;
    ASSERT_TRUE(doc.Load(kSample));
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(doc.GetString("Setting", "Title", "", out, c.size), c.count) << c.size;
        EXPECT_EQ(out, c.text) << c.size;
    }
    std::string out;
    EXPECT_EQ(tw::GetPrivateProfileString("Nope", "Nope", "default", out, 4, kSample), 3u);
    EXPECT_EQ(out, "def");
}

TEST(IniProfileRead, IntegersParseLikeTheProfileFunction) {
    const std::pair<const char*, int> cases[] = {
        {"12abc", 12}, {"-5", -5}, {"+7", 7}, {"abc", 0}, {"0x10", 0},
        {"\"15\"", 15}, {"  42  ", 42}, {"4294967295", -1}, {"4294967296", 0},
        {"１２", 0}, {"", 99}, {"-", 0}, {"3.9", 3},
    };
    TempDir dir;
    const std::string path = dir.File("int.ini");
    std::string text = "[N]\r\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "k" + std::to_string(i) + "=" + cases[i].first + "\r\n";
    ASSERT_TRUE(tw::WriteGbkTextFile(path, text));
    tw::CIniDocument doc;
    ASSERT_TRUE(doc.Load(path));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "K" + std::to_string(i);
        EXPECT_EQ(tw::GetPrivateProfileInt("n", key, 99, path), cases[i].second) << cases[i].first;
        EXPECT_EQ(doc.GetInt("n", key, 99), cases[i].second) << cases[i].first;
    }
    EXPECT_EQ(tw::GetPrivateProfileInt("N", "missing", -3, path), -3);
    EXPECT_EQ(tw::GetPrivateProfileInt("N", "k0", -3, dir.File("missing.ini")), -3);
}

TEST(IniProfileRead, ListsSectionsKeysAndEntriesInFileOrder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(tw::GetPrivateProfileSectionNames(kSample), (V{"Setting", "串口", "Tail"}));
    EXPECT_EQ(tw::GetPrivateProfileKeyNames("setting", kSample),
              (V{"Language", "Title", "Quoted", "Mismatch", "Inline", "Empty", "Padded"}));
    EXPECT_EQ(tw::GetPrivateProfileSection("串口", kSample), (V{"端口=COM3", "NoEquals line"}));
    EXPECT_EQ(tw::GetPrivateProfileSection("Setting", kSample).at(1), "Title=\"伺服 调试\"");
    EXPECT_TRUE(tw::GetPrivateProfileSection("Missing", kSample).empty());
    EXPECT_TRUE(tw::GetPrivateProfileSectionNames(kData + "/missing.ini").empty());
}

TEST(IniProfileRead, BufferedListsReportACutListAsSizeMinusTwo) {
    // "Setting\0串口\0Tail\0" is 18 bytes, plus the final NUL.
    using V = std::vector<std::string>;
    struct Case {
        std::uint32_t size;
        V names;
        std::uint32_t count;
    };
    const Case cases[] = {
        {1024, {"Setting", "串口", "Tail"}, 18},
        {19, {"Setting", "串口", "Tail"}, 18},
        {18, {"Setting", "串口", "Tai"}, 16},
        {11, {"Setting"}, 9},  // the cut falls inside 串: the half character is dropped
        {12, {"Setting", "串"}, 10},
        {2, {}, 0},
    };
    for (const auto& c : cases) {
        V out{"stale"};
        EXPECT_EQ(tw::GetPrivateProfileSectionNames(out, c.size, kSample), c.count) << c.size;
        EXPECT_EQ(out, c.names) << c.size;
    }
    // A caller doubling its buffer until the list is no longer cut.
    std::uint32_t size = 4;
    V out;
    while (tw::GetPrivateProfileSectionNames(out, size, kSample) == size - 2) size *= 2;
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(out.size(), 3u);

    V keys;
    EXPECT_EQ(tw::GetPrivateProfileKeyNames("串口", keys, 1024, kSample), 5u);  // "端口\0"
    EXPECT_EQ(keys, V{"端口"});
    EXPECT_EQ(tw::GetPrivateProfileKeyNames("串口", keys, 4, kSample), 2u);
    EXPECT_EQ(keys, V{"端"});

    V entries;
    EXPECT_EQ(tw::GetPrivateProfileSection("Tail", entries, 1024, kSample), 7u);  // "Last=1\0"
    EXPECT_EQ(entries, V{"Last=1"});
    EXPECT_EQ(tw::GetPrivateProfileSection("Tail", entries, 5, kSample), 3u);
    EXPECT_EQ(entries, V{"Las"});
}

TEST(IniProfileWrite, KeepsTheRestOfTheFileByteForByte) {
    TempDir dir;
    const std::string path = dir.File("sample.ini");
    ASSERT_TRUE(tw::WriteFileBytes(path, Bytes(kSample)));
    EXPECT_TRUE(tw::WritePrivateProfileString("setting", std::string("LANGUAGE"),
                                              std::string("EnglishUS"), path));
    EXPECT_TRUE(tw::WritePrivateProfileString("串口", std::string("波特率"), std::string("57600"), path));
    EXPECT_TRUE(tw::WritePrivateProfileString("Setting", std::string("Quoted"), std::nullopt, path));
    EXPECT_TRUE(tw::WritePrivateProfileString("TAIL", std::nullopt, std::nullopt, path));
    EXPECT_TRUE(tw::WritePrivateProfileString("新节", std::string("键"), std::string("值"), path));
    EXPECT_EQ(Bytes(path), Bytes(kData + "/sample_written.ini"));
    EXPECT_EQ(tw::GetPrivateProfileString("Setting", "Language", "", path), "EnglishUS");
    EXPECT_EQ(tw::GetPrivateProfileString("新节", "键", "", path), "值");
}

TEST(IniProfileWrite, PlacesNewLinesWithTheFilesLineEnds) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        std::optional<std::string> key;
        std::optional<std::string> value;
        std::string after;
    };
    const std::nullopt_t del = std::nullopt;
    const Case cases[] = {
        {"new key, LF file", "[a]\nx=1\n", "a", "y", "2", "[a]\nx=1\ny=2\n"},
        {"new key, no final line end", "[a]\nx=1", "a", "y", "2", "[a]\nx=1\ny=2\n"},
        {"new key before blank lines", "[a]\r\nx=1\r\n\r\n[b]\r\n", "A", "y", "2",
         "[a]\r\nx=1\r\ny=2\r\n\r\n[b]\r\n"},
        {"new key in empty section", "[a]\n\n[b]\nz=0\n", "a", "y", "2", "[a]\ny=2\n\n[b]\nz=0\n"},
        {"new section, CRLF, no final end", "[a]\r\nx=1", "b", "k", "v",
         "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        {"new section, empty file", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
        {"replace keeps file spelling", "[a]\nSpeed = 1 ; c\n", "A", "speed", "2", "[a]\nSpeed=2\n"},
        {"replace only the first", "[a]\nx=1\nX=2\n", "a", "x", "3", "[a]\nx=3\nX=2\n"},
        {"delete key", "[a]\r\nx=1\r\ny=2\r\n", "a", "x", del, "[a]\r\ny=2\r\n"},
        {"delete missing key", "[a]\nx=1\n", "a", "q", del, "[a]\nx=1\n"},
        {"delete missing key, no section made", "[a]\n", "b", "q", del, "[a]\n"},
        {"delete section", ";c\n[a]\nx=1\n;in a\n[b]\ny=2\n", "a", del, del, ";c\n[b]\ny=2\n"},
        {"delete last section", "[a]\nx=1\n[b]\ny=2", "b", del, del, "[a]\nx=1\n"},
        {"value with quotes and blanks", "[a]\n", "a", "k", " \"q\" ", "[a]\nk= \"q\" \n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.File("w.ini");
        ASSERT_TRUE(tw::WriteFileBytes(path, c.before));
        EXPECT_TRUE(tw::WritePrivateProfileString(c.section, c.key, c.value, path)) << c.name;
        EXPECT_EQ(Bytes(path), c.after) << c.name;
    }
}

TEST(IniProfileWrite, MissingFilesAndRefusedTexts) {
    TempDir dir;
    const std::string path = dir.File("new.ini");
    // Deleting from a missing file creates nothing.
    EXPECT_TRUE(tw::WritePrivateProfileString("a", std::string("k"), std::nullopt, path));
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
    // Writing creates it, GBK with CRLF.
    EXPECT_TRUE(tw::WritePrivateProfileString("设置", std::string("语言"), std::string("中文"), path));
    EXPECT_EQ(Bytes(path), tw::Utf8ToGbk("[设置]\r\n语言=中文\r\n"));
    // A text with a line break would write other keys or sections.
    const std::string before = Bytes(path);
    EXPECT_FALSE(tw::WritePrivateProfileString("设置", std::string("语言"),
                                               std::string("x\r\n[Injected]\r\nk=v"), path));
    EXPECT_FALSE(tw::WritePrivateProfileString("设置", std::string("a\nb"), std::string("1"), path));
    EXPECT_FALSE(tw::WritePrivateProfileString("s]\n[t", std::string("a"), std::string("1"), path));
    // So would keys that read back as a header, a comment or another key, and a
    // section name the reader ends early.
    for (const char* key : {"[Section", " [Section]", "a=b", ";k", "", "  "})
        EXPECT_FALSE(tw::WritePrivateProfileString("设置", std::string(key), std::string("1"), path)) << key;
    EXPECT_FALSE(tw::WritePrivateProfileString("s]t", std::string("a"), std::string("1"), path));
    EXPECT_EQ(Bytes(path), before);
    // Folder that does not exist.
    EXPECT_FALSE(tw::WritePrivateProfileString("a", std::string("k"), std::string("v"),
                                                dir.File("no/such/dir.ini")));
}

// A config.ini the program cannot read is not "no file": a save from an
// empty document would leave only the saved key and lose the passwords and
// everything else. The save is refused and the file stays as it was.
TEST(IniProfileWrite, ASaveOverAFileItCouldNotReadKeepsIt) {
    const std::string former = "[Setting]\r\nFactoryPassword=7xk2\r\n[SerialPort]\r\nComNum=3\r\n";
    struct Row {
        const char* what;
        std::function<bool(const std::string& path)> make;
        bool otherUser;  // the file is readable to root; tried as another user
        int error;
    };
    const Row rows[] = {
        {"a folder in its place", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, false, EISDIR},
        {"a FIFO in its place", [](const std::string& p) { return mkfifo(p.c_str(), 0666) == 0; }, false,
         tw::kNotRegularFile},
        {"a UTF-16 file with its byte-order mark",
         [&](const std::string& p) { return tw::WriteFileBytes(p, Utf16(former, true)); }, false, EILSEQ},
        {"a UTF-16 file without a mark",
         [&](const std::string& p) { return tw::WriteFileBytes(p, Utf16(former, false)); }, false, EILSEQ},
        {"a file the user may write but not read",
         [&](const std::string& p) { return tw::WriteFileBytes(p, former) && chmod(p.c_str(), 0222) == 0; }, true,
         EACCES},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
        const std::string path = dir.File("config.ini");
        ASSERT_TRUE(row.make(path));
        auto save = [&path] {
            errno = 0;
            if (tw::WritePrivateProfileString("SerialPort", std::string("ComNum"), std::string("5"), path)) return 0;
            return errno;
        };
        const int got = row.otherUser && IsRoot() ? AsOtherUser(save) : save();
        EXPECT_EQ(got, row.error);
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        if (row.error == EILSEQ) {
            EXPECT_EQ(Bytes(path), Utf16(former, std::strstr(row.what, "without") == nullptr));
        } else if (row.otherUser) {
            EXPECT_EQ(Bytes(path), former) << "every key is still there";
        } else {
            EXPECT_FALSE(S_ISREG(st.st_mode)) << "what was in its place is still there";
        }
    }
    EXPECT_EQ(tw::SettingsWriteFailure("/data/config.ini", EACCES), "无法写入设置文件：/data/config.ini（没有权限）");
}

// A UTF-16 file reads as no file, not as a file of unknown keys: every
// lookup gives its default, and the reason names the file.
TEST(IniProfileRead, AFileThatIsNoTextOfTheCodePageIsNamed) {
    TempDir dir;
    const std::string path = dir.File("config.ini");
    const std::string text = "[SerialPort]\r\nComNum=3\r\n";
    for (bool mark : {true, false}) {
        SCOPED_TRACE(mark);
        ASSERT_TRUE(tw::WriteFileBytes(path, Utf16(text, mark)));
        EXPECT_EQ(tw::GetPrivateProfileInt("SerialPort", "ComNum", 1, path), 1);
        tw::CIniDocument doc;
        errno = 0;
        EXPECT_FALSE(doc.Load(path));
        EXPECT_EQ(errno, EILSEQ);
        const std::string why = tw::IniReadFailure(path);
        EXPECT_NE(why.find(path), std::string::npos) << why;
        EXPECT_NE(why.find("UTF-16"), std::string::npos) << why;
    }
    ASSERT_TRUE(tw::WriteFileBytes(path, text));
    EXPECT_EQ(tw::GetPrivateProfileInt("SerialPort", "ComNum", 1, path), 3);
    EXPECT_EQ(tw::IniReadFailure(path), "");
    EXPECT_EQ(tw::IniReadFailure(dir.File("none.ini")), "") << "no file is no fault: the defaults are meant";
    ASSERT_EQ(mkdir(dir.File("folder.ini").c_str(), 0755), 0);
    EXPECT_NE(tw::IniReadFailure(dir.File("folder.ini")).find("文件夹"), std::string::npos);
    EXPECT_EQ(tw::SettingsWriteFailure("/d/config.ini", EILSEQ),
              "无法写入设置文件：/d/config.ini（文件的编码不是ANSI（GBK），可能是UTF-16（Unicode）文件）");
}

TEST(IniProfileDocument, WritesInMemoryAndSaves) {
    tw::CIniDocument doc;
    doc.Parse("[String]\nIDS_A=1\n");
    EXPECT_TRUE(doc.WriteString("String", std::string("IDS_B"), std::string("2")));
    EXPECT_EQ(doc.GetString("string", "ids_b", ""), "2");
    EXPECT_TRUE(doc.HasKey("STRING", "IDS_A"));
    EXPECT_FALSE(doc.HasKey("STRING", "IDS_C"));
    EXPECT_EQ(doc.Bytes(), "[String]\nIDS_A=1\nIDS_B=2\n");
    EXPECT_FALSE(doc.Load("/nonexistent/x.ini"));
    EXPECT_FALSE(doc.HasSection("String"));
}

}  // namespace

namespace {

// 癩 is B0 5D in GBK: its trail byte is ']'.
TEST(IniProfileRead, DoubleByteCharactersWhoseTrailByteIsABracket) {
    TempDir dir;
    const std::string path = dir.File("gbk.ini");
    ASSERT_TRUE(tw::WriteGbkTextFile(path, "[a癩]\r\nk=癩]v\r\n[癩] tail\r\n键=1\r\n"));
    ASSERT_EQ(Bytes(path).substr(0, 6), "[a\xB0\x5D]\r");
    EXPECT_EQ(tw::GetPrivateProfileString("A癩", "K", "", path), "癩]v");
    EXPECT_EQ(tw::GetPrivateProfileInt("癩", "键", 0, path), 1);
    EXPECT_EQ(tw::GetPrivateProfileSectionNames(path), (std::vector<std::string>{"a癩", "癩"}));
    tw::CIniDocument doc;
    ASSERT_TRUE(doc.Load(path));
    EXPECT_EQ(doc.GetString("a癩", "k", ""), "癩]v");
}

}  // namespace
