// Export of the last painted picture as a bitmap file.
#include "TraceTestSupport.h"

#include "BmpWriter.h"
#include "CScriptedPrompt.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

std::uint32_t u32(const QByteArray& b, int at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8
           | std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

std::uint16_t u16(const QByteArray& b, int at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

class BitmapTest : public TraceWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        TraceWindowTest::TearDown();
    }
    QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    CScriptedPrompt prompt;
    // The texts shown, in order.
    QStringList Prompts() const
    {
        QStringList out;
        for (const auto& s : prompt.shown)
            out << s.text;
        return out;
    }
};

}  // namespace

TEST_F(BitmapTest, HeaderAndPixelsOfTheWindowPicture)
{
    MakeWindow(640, 400);
    api->SetBKColor(TraceRgb(10, 20, 30));
    api->ShowName(0);
    AddCurve("c", std::vector<float>(1001, 0.0f));
    api->SetXSampNumb(1000);
    Paint();
    const QString path = dir.filePath("trace.bmp");
    api->SaveAsBmpFile(path);
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join("; ").toStdString();

    const QByteArray b = Read(path);
    ASSERT_EQ(b.size(), 14 + 40 + 1024000);
    EXPECT_EQ(u16(b, 0), 0x4D42);
    EXPECT_EQ(u32(b, 2), 1024054u);
    EXPECT_EQ(u32(b, 6), 0u);
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), 640u);
    EXPECT_EQ(u32(b, 22), 400u) << "the scroll bar is not part of the picture";
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), 32);
    EXPECT_EQ(u32(b, 30), 0u);
    EXPECT_EQ(u32(b, 34), 1024000u);
    EXPECT_EQ(u32(b, 46), 0u);

    // Rows bottom-up, blue, green, red, 0.
    auto pixel = [&](int x, int y) { return 54 + (399 - y) * 640 * 4 + x * 4; };
    const int margin = pixel(10, 200);
    EXPECT_EQ(std::uint8_t(b[margin]), 30);
    EXPECT_EQ(std::uint8_t(b[margin + 1]), 20);
    EXPECT_EQ(std::uint8_t(b[margin + 2]), 10);
    const int frame = pixel(49, 200);
    EXPECT_EQ(std::uint8_t(b[frame]), 100) << "the plot frame";
    const int line = pixel(300, 190);  // the zero line: y = 20 + 170
    EXPECT_EQ(std::uint8_t(b[line + 2]), 255);
    EXPECT_EQ(std::uint8_t(b[line]), 0);
}

TEST_F(BitmapTest, SavingAgainReplacesTheFile)
{
    MakeWindow(200, 100);
    Paint();
    const QString path = dir.filePath("again.bmp");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200000, 'x'));
    }
    api->SaveAsBmpFile(path);
    api->SaveAsBmpFile(path);
    EXPECT_EQ(Read(path).size(), 54 + 200 * 100 * 4);
}

TEST_F(BitmapTest, EmptyPathAndFailuresAreReported)
{
    MakeWindow(200, 100);
    Paint();
    api->SaveAsBmpFile(QString());
    EXPECT_TRUE(Prompts().isEmpty());

    api->SaveAsBmpFile(dir.filePath("missing/folder/x.bmp"));
    ASSERT_EQ(Prompts().size(), 1);
    EXPECT_EQ(Prompts()[0], "Unable to open the file when saving bitmap");
    EXPECT_EQ(prompt.shown[0].icon, CPrompt::kError);

    EXPECT_EQ(api->CreateBitmapInfoStruct(QImage()), nullptr);
    ASSERT_EQ(Prompts().size(), 2);
    EXPECT_EQ(Prompts()[1], "Unable to retrieve colour format, width and height of bitmap");
}

TEST(BmpWriter, BitsPerPixelAndColourTable)
{
    struct Case {
        int planes, bits, file;
    } cases[] = {{1, 1, 1}, {1, 2, 4}, {2, 2, 4}, {1, 5, 8}, {1, 8, 8}, {1, 9, 16}, {1, 17, 24}, {1, 25, 32}, {4, 8, 32}};
    for (const Case& k : cases)
        EXPECT_EQ(BmpWriter::FileBitCount(k.planes, k.bits), k.file) << k.planes << " x " << k.bits;

    // An 8-bit picture carries its 256-entry colour table before the rows.
    QImage img(3, 2, QImage::Format_Indexed8);
    img.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        img.setColor(i, qRgb(i, 255 - i, 7));
    img.fill(5);
    img.setPixel(0, 0, 200);
    BitmapInfo info;
    ASSERT_TRUE(BmpWriter::DescribeImage(img, info));
    EXPECT_EQ(info.biBitCount, 8);
    EXPECT_EQ(info.biClrUsed, 256u);
    EXPECT_EQ(info.biSizeImage, 8u) << "rows of 3 bytes padded to 4";
    QTemporaryDir dir;
    const QString path = dir.filePath("indexed.bmp");
    EXPECT_TRUE(BmpWriter::WriteFile(path, info, img).isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.size(), 14 + 40 + 1024 + 8);
    EXPECT_EQ(u32(b, 10), 14u + 40 + 1024);
    EXPECT_EQ(std::uint8_t(b[54 + 4 * 200]), 7) << "blue of entry 200";
    EXPECT_EQ(std::uint8_t(b[54 + 4 * 200 + 2]), 200) << "red of entry 200";
    EXPECT_EQ(std::uint8_t(b[14 + 40 + 1024 + 4]), 200) << "top row stored last";
    EXPECT_EQ(std::uint8_t(b[14 + 40 + 1024]), 5);
}
