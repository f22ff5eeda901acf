#pragma once
#include <QColor>
#include <cstdint>

// Colours are kept as the drive suite stores them: 0x00BBGGRR.
inline QColor ColorFromRef(uint32_t ref) {
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                static_cast<int>((ref >> 16) & 0xFF));
}
constexpr uint32_t MakeColorRef(int r, int g, int b) {
  return static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
         (static_cast<uint32_t>(b & 0xFF) << 16);
}

// Dialog-template units to pixels for the dialogs' 9-point face at 96 DPI
// (base units 6 x 13); pages keep their template size on every screen.
inline int DluToPxX(int du) { return (du * 6 + 2) / 4; }
inline int DluToPxY(int du) { return (du * 13 + 4) / 8; }
