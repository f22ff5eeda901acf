#pragma once
// Small drawing and number helpers shared by the trace window's source files.

#include "CGraphWnd.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>

namespace graphwnd {

// Pixel positions far outside the window are clamped so that a zero or tiny
// divisor never turns into an undefined integer conversion.
inline int toPixel(double v)
{
    if (std::isnan(v))
        return 0;
    const double limit = 1.0e6;
    if (v > limit)
        return int(limit);
    if (v < -limit)
        return int(-limit);
    return int(std::trunc(v));
}

// Fills a rectangle of the image (clipped to it) on this thread.
inline void fillArea(QImage& img, QRect area, QRgb color)
{
    area = area.intersected(img.rect());
    if (area.isEmpty())
        return;
    uchar* const base = img.bits();
    const qsizetype stride = img.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(base + y * stride) + area.left();
        std::fill(line, line + area.width(), color);
    }
}

// A rectangle given by its edges, right and bottom exclusive.
inline QRect edges(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}

// The outline of a rectangle through two corners, right and bottom exclusive.
inline void drawOutline(QPainter& p, int l, int t, int r, int b)
{
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

inline QPen solidPen(COLORREF c, int width = 1)
{
    QPen pen(ColorFromColorRef(c));
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

inline QString valueText(float v, int decimals)
{
    switch (decimals) {
    case 0: return QString::asprintf("%0.0f", double(v));
    case 1: return QString::asprintf("%0.1f", double(v));
    case 2: return QString::asprintf("%0.2f", double(v));
    default: return QString::asprintf("%0.3f", double(v));
    }
}

inline const double kDivisionTable[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000,
                                 5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000, 2000000, 5000000,
                                 10000000, 20000000, 50000000, 100000000, 200000000, 1000000000};

inline const double kSymmetricTable[] = {0.01, 0.02, 0.05, 0.1,  0.2,  0.5,  1,    2,     5,     10,    20,     50,    100, 200,
                                  500,  1000, 1500, 2000, 2500, 3000, 3500, 4000, 5000, 10000, 20000, 50000, 100000};

inline const char* const kGridTexts[] = {"0.01",  "0.02",  "0.05",   "0.10",    "0.20",     "0.50",      "1",    "2",
                                  "5",     "10",    "20",     "50",      "100",      "200",       "500",  "1000",
                                  "1500",  "2000",  "2500",   "3000",    "3500",     "4000",      "4500", "5000",
                                  "10000", "20000", "50000",  "100000",  "1000000",  "10000000",  "100000000",
                                  "1000000000"};

}  // namespace graphwnd
