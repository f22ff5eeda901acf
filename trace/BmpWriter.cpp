#include "BmpWriter.h"

#include <QFile>

#include "FileReplace.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

void put16(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}

int imageBitsPerPixel(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
        return 8;
    case QImage::Format_RGB555:
    case QImage::Format_RGB16:
        return 16;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
        return 24;
    default:
        return 32;
    }
}

// The image's colour table as a device-independent bitmap gets it.
void fillColorTable(const QImage& image, BitmapInfo& info)
{
    const std::size_t n = info.colors.size();
    if (n == 0)
        return;
    QVector<QRgb> table = image.colorTable();
    if (image.format() == QImage::Format_Grayscale8)
        for (int i = 0; i < 256; ++i)
            table.push_back(qRgb(i, i, i));
    for (std::size_t i = 0; i < n; ++i)
        info.colors[i] = i < std::size_t(table.size()) ? (table[int(i)] & 0x00FFFFFFu) : 0u;
}

// Fills the rows bottom-up, each padded to four bytes.
bool fillPixels(const QImage& image, const BitmapInfo& info, unsigned char* buffer)
{
    const int w = info.biWidth;
    const int h = info.biHeight;
    const int b = info.biBitCount;
    const std::size_t stride = ((std::size_t(w) * b + 31) & ~std::size_t(31)) / 8;
    QImage src;
    switch (b) {
    case 1: src = image.convertToFormat(QImage::Format_Mono); break;
    case 4:
    case 8: src = image.format() == QImage::Format_Indexed8 ? image : image.convertToFormat(QImage::Format_Indexed8); break;
    case 16: src = image.convertToFormat(QImage::Format_RGB555); break;
    case 24: src = image.convertToFormat(QImage::Format_BGR888); break;
    default: src = image.convertToFormat(QImage::Format_RGB32); break;
    }
    if (src.isNull())
        return false;
    for (int y = 0; y < h; ++y) {
        const uchar* line = src.constScanLine(y);
        unsigned char* dst = buffer + std::size_t(h - 1 - y) * stride;
        std::memset(dst, 0, stride);
        switch (b) {
        case 1: std::memcpy(dst, line, (std::size_t(w) + 7) / 8); break;
        case 4:
            for (int x = 0; x < w; ++x)
                dst[x / 2] |= (x % 2 == 0) ? ((line[x] & 0x0F) << 4) : (line[x] & 0x0F);
            break;
        case 8: std::memcpy(dst, line, std::size_t(w)); break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const std::uint16_t v = reinterpret_cast<const std::uint16_t*>(line)[x];
                dst[2 * x] = v & 0xFF;
                dst[2 * x + 1] = (v >> 8) & 0x7F;
            }
            break;
        case 24: std::memcpy(dst, line, std::size_t(w) * 3); break;
        default:
            for (int x = 0; x < w; ++x) {
                const QRgb v = reinterpret_cast<const QRgb*>(line)[x];
                dst[4 * x] = qBlue(v);
                dst[4 * x + 1] = qGreen(v);
                dst[4 * x + 2] = qRed(v);
                dst[4 * x + 3] = 0;
            }
            break;
        }
    }
    return true;
}

}  // namespace

namespace BmpWriter {

int FileBitCount(int planes, int bitsPerPixel)
{
    const int c = planes * bitsPerPixel;
    if (c <= 1)
        return 1;
    if (c <= 4)
        return 4;
    if (c <= 8)
        return 8;
    if (c <= 16)
        return 16;
    if (c <= 24)
        return 24;
    return 32;
}

bool DescribeImage(const QImage& image, BitmapInfo& info)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    const int planes = 1;
    const int b = FileBitCount(planes, imageBitsPerPixel(image));
    info = BitmapInfo{};
    info.biWidth = image.width();
    info.biHeight = image.height();
    info.biPlanes = planes;
    info.biBitCount = std::uint16_t(imageBitsPerPixel(image));
    info.biCompression = 0;
    info.biSizeImage = std::uint32_t(((std::uint64_t(image.width()) * b + 31) & ~std::uint64_t(31)) / 8 * image.height());
    info.biClrUsed = b < 24 ? (1u << b) : 0u;
    info.colors.assign(info.biClrUsed, 0u);
    return true;
}

QString WriteFile(const QString& path, BitmapInfo& info, const QImage& image)
{
    std::vector<unsigned char> pixels;
    try {
        pixels.assign(info.biSizeImage, 0);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Unable to allocate memory for saving bitmap");
    }
    BitmapInfo described;
    if (!DescribeImage(image, described) || described.biWidth != info.biWidth || described.biHeight != info.biHeight
        || !fillPixels(image, info, pixels.data()))
        return QStringLiteral("Unable to retrieve colour table when saving bitmap");
    fillColorTable(image, info);

    const std::uint32_t tableBytes = std::uint32_t(info.colors.size()) * 4;
    std::vector<unsigned char> fileHeader;
    put16(fileHeader, 0x4D42);
    put32(fileHeader, 14 + 40 + tableBytes + info.biSizeImage);
    put16(fileHeader, 0);
    put16(fileHeader, 0);
    put32(fileHeader, 14 + 40 + tableBytes);

    std::vector<unsigned char> infoHeader;
    put32(infoHeader, info.biSize);
    put32(infoHeader, std::uint32_t(info.biWidth));
    put32(infoHeader, std::uint32_t(info.biHeight));
    put16(infoHeader, info.biPlanes);
    put16(infoHeader, info.biBitCount);
    put32(infoHeader, info.biCompression);
    put32(infoHeader, info.biSizeImage);
    put32(infoHeader, std::uint32_t(info.biXPelsPerMeter));
    put32(infoHeader, std::uint32_t(info.biYPelsPerMeter));
    put32(infoHeader, info.biClrUsed);
    put32(infoHeader, info.biClrImportant);
    for (std::uint32_t c : info.colors) {
        infoHeader.push_back(c & 0xFF);
        infoHeader.push_back((c >> 8) & 0xFF);
        infoHeader.push_back((c >> 16) & 0xFF);
        infoHeader.push_back(0);
    }

    // The picture replaces a former file of the name only once it is written
    // whole; a failed save leaves that file as it was.
    std::string bytes(fileHeader.begin(), fileHeader.end());
    bytes.append(infoHeader.begin(), infoHeader.end());
    bytes.append(pixels.begin(), pixels.end());
    const QByteArray name = QFile::encodeName(path);
    const tw::ReplaceResult r = tw::ReplaceFile(std::string(name.constData(), size_t(name.size())), bytes);
    switch (r.stage) {
    case tw::ReplaceResult::kDone: return QString();
    case tw::ReplaceResult::kCreate: return QStringLiteral("Unable to open the file when saving bitmap");
    case tw::ReplaceResult::kWrite: return QStringLiteral("Unable to write colour indices when saving bitmap");
    case tw::ReplaceResult::kClose:
    case tw::ReplaceResult::kRename: break;
    }
    return QStringLiteral("Unable to close file handle when saving bitmap");
}

}  // namespace BmpWriter
