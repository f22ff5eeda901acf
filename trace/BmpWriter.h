// Our own writer of uncompressed Windows bitmap files: the 14-byte file
// header, the 40-byte info header, the colour table and bottom-up rows.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

struct BitmapInfo
{
    // The 40-byte info header, field by field.
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
    // Colour table entries as 0x00RRGGBB, stored blue, green, red, 0.
    std::vector<std::uint32_t> colors;
};

namespace BmpWriter {

// Bits per pixel of a file for planes x bits of a bitmap: 1, 4, 8, 16, 24 or 32.
int FileBitCount(int planes, int bitsPerPixel);

// The header of a file for the image; false when the image has no size.
bool DescribeImage(const QImage& image, BitmapInfo& info);

// Writes header and pixels; returns an empty text on success, else the
// reason in the words shown to the user.
QString WriteFile(const QString& path, BitmapInfo& info, const QImage& image);

}  // namespace BmpWriter
