#include "FirmwarePackage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LoaderTestSupport.h"

namespace {

// Package bytes written field by field, independently of the loader's writer.
struct Bytes {
    std::string s;
    Bytes& u16(uint16_t v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
        return *this;
    }
    Bytes& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& len64(uint32_t high, uint32_t low) { return u32(high).u32(low); }
    Bytes& str(const std::string& t) { return u32(static_cast<uint32_t>(t.size())).raw(t); }
    Bytes& raw(const std::string& t)
    {
        s += t;
        return *this;
    }
};

// One record: tag, six ids, type, length, extra value, image, second block.
Bytes Record(const std::string& tag, uint16_t type, const std::string& image, const std::string& second = "",
             uint16_t model = 4)
{
    Bytes b;
    b.str(tag).u16(1).u16(2).u16(3).u16(model).u16(5).u16(6).u16(type);
    b.len64(0, static_cast<uint32_t>(image.size()));
    if (!image.empty())
        b.u32(0xCAFEF00D).raw(image);
    b.len64(0, static_cast<uint32_t>(second.size()));
    if (!second.empty())
        b.u32(77).raw(second);
    return b;
}

bool Parse(CBootDataList& list, const std::string& bytes)
{
    return ParseFirmwarePackageData(list, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

TEST(FirmwarePackage, TwoRecordsGiveTwoRecordsWithAllFields)
{
    const std::string file = Record("AAAAAAAAAA", 0, "MCU-IMAGE").s + Record("aaaaaaaaaa", 2, "FPGA", "skipped!").s;
    CBootDataList list;
    ASSERT_TRUE(Parse(list, file));
    ASSERT_EQ(list.Count(), 2);
    const CBootData* a = list.At(0);
    EXPECT_EQ(a->companyId, 1);
    EXPECT_EQ(a->productLineId, 2);
    EXPECT_EQ(a->seriesId, 3);
    EXPECT_EQ(a->modelId, 4);
    EXPECT_EQ(a->mcuId, 5);
    EXPECT_EQ(a->fpgaId, 6);
    EXPECT_EQ(a->dataType, 0);
    EXPECT_EQ(a->extraValue, 0xCAFEF00Du);
    EXPECT_EQ(a->dataLength, 9);
    EXPECT_EQ(std::string(a->data.begin(), a->data.end()), "MCU-IMAGE");
    EXPECT_TRUE(a->checked);
    // The lower-case tag is accepted; the second block never becomes data.
    EXPECT_EQ(std::string(list.At(1)->data.begin(), list.At(1)->data.end()), "FPGA");
    list.DeleteAll();

    // Bytes after the last record that are no whole record (a damaged third
    // tag, a cut third record) refuse the whole package: its first two images
    // alone would be burnt and the download reported good.
    std::string reason;
    EXPECT_FALSE(ParseFirmwarePackageData(list, reinterpret_cast<const uint8_t*>((file + "\x13garbage").data()),
                                          file.size() + 8, &reason));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_NE(reason.find("第3个记录"), std::string::npos) << reason;
}

TEST(FirmwarePackage, EmptyRecordIsSkippedAndTheNextIsRead)
{
    const std::string file = Record("AAAAAAAAAA", 0, "").s + Record("AAAAAAAAAA", 1, "x", "", 9).s;
    CBootDataList list;
    ASSERT_TRUE(Parse(list, file));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0)->modelId, 9);
    list.DeleteAll();
}

TEST(FirmwarePackage, LengthHighHalfComesFirst)
{
    std::string image(1000, '\x5A');
    Bytes b;
    b.str("AAAAAAAAAA").u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).len64(0, 1000).u32(0).raw(image).len64(0, 0);
    CBootDataList list;
    ASSERT_TRUE(Parse(list, b.s));
    EXPECT_EQ(list.At(0)->dataLength, 1000);

    // High half 1: 4 GiB + 1000, far past the data: nothing is read.
    Bytes big;
    big.str("AAAAAAAAAA").u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).len64(1, 1000).u32(0).raw(image);
    EXPECT_FALSE(Parse(list, big.s));
    EXPECT_EQ(list.Count(), 0);
}

TEST(FirmwarePackage, RejectedFiles)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"wrong first tag", Record("BBBBBBBBBB", 0, "abc").s},
        {"tag too short", Record("AAAAAAAAA", 0, "abc").s},
        {"negative tag count", Bytes().u32(0xFFFFFFFF).raw("AAAAAAAAAA").s},
        {"tag count past the end", Bytes().u32(1000).raw("AAAAAAAAAA").s},
        // The tag is exactly ten letters A, in either case: nothing after a
        // 0 byte, no byte that the text conversion would drop or replace.
        {"tag with a 0 byte and more", Record(std::string("AAAAAAAAAA\0junk", 15), 0, "abc").s},
        {"tag with a trailing 0 byte", Record(std::string("AAAAAAAAAA\0", 11), 0, "abc").s},
        {"tag with an invalid byte", Record("AAAAA\xFF" "AAAA", 0, "abc").s},
        {"tag with a lead byte", Record("AAAAAAAAA\x81", 0, "abc").s},
        {"tag with a two-byte letter", Record("AAAAAAAA\xA3\xC1", 0, "abc").s},
        {"negative length", Bytes().str("AAAAAAAAAA").u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0)
                                .len64(0xFFFFFFFF, 0xFFFFFF00).s},
        {"only records without an image", Record("AAAAAAAAAA", 0, "").s + Record("AAAAAAAAAA", 1, "").s},
        {"a good record, then a bad tag", Record("AAAAAAAAAA", 0, "abc").s + Record("BBBBBBBBBB", 0, "abc").s},
        {"a good record, then a zero byte", Record("AAAAAAAAAA", 0, "abc").s + std::string(1, '\0')},
        {"a second block past the end", Record("AAAAAAAAAA", 0, "abc").s.substr(0, Record("AAAAAAAAAA", 0, "abc").s.size() - 8)
                                             + Bytes().len64(0, 100).u32(1).raw("short").s},
    };
    for (const auto& c : cases) {
        CBootDataList list;
        std::string reason;
        EXPECT_FALSE(ParseFirmwarePackageData(list, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                              &reason))
            << c.what;
        EXPECT_EQ(list.Count(), 0) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

// Every cut of a valid two-record package is refused whole, without a read
// past it (the sanitizer build and the fuzzer watch the reads), and the
// reason names the record the cut is in; only the cut between the two
// records leaves a whole one-record package.
TEST(FirmwarePackage, EveryTruncationIsRefusedWhole)
{
    const std::string first = Record("AAAAAAAAAA", 0, "first image", "tail").s;
    const std::string file = first + Record("AAAAAAAAAA", 2, std::string(300, 'q'), "tail2").s;
    for (size_t cut = 0; cut < file.size(); ++cut) {
        // A copy of exactly cut bytes, so that any over-read leaves the block.
        std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(cut));
        CBootDataList list;
        std::string reason;
        const bool ok = ParseFirmwarePackageData(list, part.data(), part.size(), &reason);
        EXPECT_EQ(ok, cut == first.size()) << "cut " << cut;
        EXPECT_EQ(list.Count(), ok ? 1 : 0) << "cut " << cut;
        if (cut > 0 && !ok)
            EXPECT_NE(reason.find(cut < first.size() ? "第1个记录" : "第2个记录"), std::string::npos)
                << "cut " << cut << ": " << reason;
        list.DeleteAll();
    }
    // The cuts the loader met: inside the second image, inside the second
    // record's header.
    struct Case {
        size_t cut;
        const char* reason;
    } cases[] = {
        {first.size() + 4 + 10 + 14 + 8 + 4 + 150, "第2个记录的映像不完整：应有300字节，文件中只有150字节"},
        {first.size() + 4 + 10 + 6, "第2个记录的记录头不完整"},
        {0, "文件为空"},
    };
    for (const Case& c : cases) {
        CBootDataList list;
        std::string reason;
        EXPECT_FALSE(ParseFirmwarePackageData(list, reinterpret_cast<const uint8_t*>(file.data()), c.cut, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(FirmwarePackage, FileIsReadAndReadingTwiceKeepsOneCopy)
{
    TempDir dir;
    const std::string path = dir.File("Pack.bin");
    WriteFile(path, Record("AAAAAAAAAA", 0, "one").s + Record("AAAAAAAAAA", 2, "two").s);
    CBootDataList list;
    ASSERT_TRUE(ParseFirmwarePackage(list, path));
    ASSERT_TRUE(ParseFirmwarePackage(list, path));
    EXPECT_EQ(list.Count(), 2);
    list.DeleteAll();

    EXPECT_FALSE(ParseFirmwarePackage(list, dir.File("missing.bin")));
    EXPECT_EQ(list.Count(), 0);
}

TEST(FirmwarePackage, WriterAndReaderAgree)
{
    CBootData r;
    r.companyId = 7;
    r.seriesId = 0x1234;
    r.dataType = kBootFpga;
    r.data = {1, 2, 3, 0, 255};
    CBootDataList list;
    ASSERT_TRUE(Parse(list, BuildPackageRecord(r)));
    EXPECT_EQ(list.At(0)->seriesId, 0x1234);
    EXPECT_EQ(list.At(0)->data, r.data);
    list.DeleteAll();
}
