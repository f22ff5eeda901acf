// Small value types shared by the trace window, its curves and its callers.
#pragma once

#include <QColor>
#include <cstdint>

#include "CurvePoints.h"  // CurvePoint, the screen point a curve records

// A colour as 0x00BBGGRR: red in the low byte, blue in the third.
using COLORREF = std::uint32_t;

constexpr COLORREF TraceRgb(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}

// Converts the byte order explicitly; a COLORREF is not a QRgb.
inline QColor ColorFromColorRef(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A rectangle given by its edges: width = right - left, height = bottom - top.
struct TraceRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Window style bits that CFenwyTraceAPI::CreateWaveWnd understands.
constexpr std::uint32_t kTraceWndChild = 0x40000000u;
constexpr std::uint32_t kTraceWndVisible = 0x10000000u;



// A Y range as the curves hand it out: (max, min).
struct YRangePair
{
    float max = 0.0f;
    float min = 0.0f;
};

// Number of samples a curve and the time axis hold.
constexpr int kTraceMaxSamples = 12000;
