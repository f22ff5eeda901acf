#include "CGraphWnd.h"

#include "SuiteFonts.h"

#include "CCurve.h"
#include "TraceMessageEvent.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "GraphWndHelpers.h"

using namespace graphwnd;

// ------------------------------------------------------------------- painting

void CGraphWnd::CreateLayers()
{
    const int w = std::max(1, m_clientW);
    const int h = std::max(1, m_clientH);
    m_frame = QImage(w, h, QImage::Format_RGB32);
    m_frame.fill(Qt::black);
}

void CGraphWnd::resizeEvent(QResizeEvent* e)
{
    CGraphBase::resizeEvent(e);
    m_clientW = width();
    m_clientH = std::max(0, height() - kScrollBarHeight);
    if (m_scrollBar != nullptr) {
        m_scrollBar->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
        m_scrollBar->update();
    }
    if (m_created)
        CreateLayers();
    setCursor(Qt::ArrowCursor);
    update();
}

QRect CGraphWnd::PlotClip() const
{
    // The plot area of the curve layer, its right and bottom edges included.
    return QRect(m_leftMargin, m_topMargin, PlotW() + 1, PlotH() + 1).intersected(m_frame.rect());
}

void CGraphWnd::paintEvent(QPaintEvent*)
{
    if (!m_created)
        return;
    Redraw();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, m_frame);
}

int CGraphWnd::CountLegend()
{
    int n = 0;
    for (ICurveBase* c : m_curves)
        if (c != nullptr && c->IsShowLegend() == 1 && ++n == 8)
            break;
    return n;
}

void CGraphWnd::Redraw()
{
    if (m_frame.isNull())
        return;

    // The picture is composed in one image: the background layer first,
    // then the plot area of the curve layer over it. Whatever the
    // background drew inside the plot area is covered, as in a copy of the
    // plot area from a separate layer, so one image gives the same picture.

    // The top margin depends only on the banner and the legend, so it is
    // settled before anything is placed against it.
    const int legendCount = m_showName ? CountLegend() : 0;
    const int legendRows = legendCount >= 5 ? 2 : (legendCount > 0 ? 1 : 0);
    const int bannerTop = 10;
    const int legendTop = bannerTop + (m_showTrigInfo ? 18 : 0);
    m_topMargin = (!m_showTrigInfo && !m_showName) ? 20 : legendTop + 18 * legendRows;

    QPainter p(&m_frame);
    {
        const QRgb bk = ColorFromColorRef(m_bkColor).rgb();
        // Own axes set the side margins; the plot area is filled below.
        UpdateSideMargins();
        const QRect plot = PlotClip();
        fillArea(m_frame, QRect(0, 0, W(), plot.top()), bk);
        fillArea(m_frame, QRect(0, plot.bottom() + 1, W(), H()), bk);
        fillArea(m_frame, QRect(0, plot.top(), plot.left(), plot.height()), bk);
        fillArea(m_frame, QRect(plot.right() + 1, plot.top(), W(), plot.height()), bk);
        if (plot.isEmpty())
            fillArea(m_frame, QRect(0, 0, W(), H()), bk);
        DrawOwnAxes(p);
        DrawTimeLabels(p);
        if (m_showTrigInfo) {
            const int saved = m_topMargin;
            m_topMargin = bannerTop;
            DrawTrigBanner(p);
            m_topMargin = saved;
        }
        if (m_showName && legendRows > 0) {
            const int saved = m_topMargin;
            m_topMargin = legendTop;
            DrawLegend(p, legendRows);
            m_topMargin = saved;
        }
        DrawFrame(p);
    }

    p.setClipRect(PlotClip());
    DrawCurves(p);  // the plot area's background and grid too
    if (m_mouseAction == 5 && (m_dragZoom || m_fft))
        DrawZoomRect(p);
    if (m_cursorShown) {
        DrawCursors(p);
        if (m_cursorKind == 2)
            BuildVerticalTable();
        else if (m_cursorKind == 3)
            BuildHorizontalTable();
    }
    if (m_dataLen > 0 && InPlot(m_lastMouse) && !m_buttonDown && m_showTip == 1)
        DrawReadOut(p);
}

std::vector<ICurveBase*> CGraphWnd::OwnAxisCurves() const
{
    std::vector<ICurveBase*> own;
    for (ICurveBase* c : m_curves)
        if (c != nullptr && c->IsOwnAxis() && own.size() < 6)
            own.push_back(c);
    return own;
}

void CGraphWnd::UpdateSideMargins()
{
    const int n = int(OwnAxisCurves().size());
    if (n == 0) {
        m_leftMargin = 50;
        m_rightMargin = 50;
    } else if (n == 1) {
        m_leftMargin = m_axisColumn + 10;
        m_rightMargin = 50;
    } else {
        m_leftMargin = (n + 1) / 2 * m_axisColumn + 10;
        m_rightMargin = n / 2 * m_axisColumn + 10;
    }
}

void CGraphWnd::DrawOwnAxes(QPainter& p)
{
    const std::vector<ICurveBase*> own = OwnAxisCurves();
    const int n = int(own.size());
    const int nLeft = (n + 1) / 2;
    const int nRight = n / 2;
    if (n == 0)
        return;

    p.setFont(m_font9);
    const double step = double(H() - m_topMargin - kBottomMargin) / 10.0;
    for (int k = 0; k < n; ++k) {
        const bool left = k < nLeft;
        const int c = m_axisColumn;
        const int colLeft = left ? 5 + c * k : W() - nRight * c - 4 + c * (k - nLeft);
        const int colRight = left ? 5 + c * (k + 1) : colLeft + c;
        const YRangePair r = own[k]->GetYRange();
        p.setPen(ColorFromColorRef(own[k]->GetColor()));
        for (int j = 0; j <= 10; ++j) {
            const int y = toPixel(step * j) + m_topMargin;
            const double v = double(r.max) - j * (double(r.max) - double(r.min)) / 10.0;
            const QString text = AxisValueText(v);
            if (left)
                p.drawText(edges(colLeft, y - 8, colRight - 2, y + 8), Qt::AlignRight | Qt::AlignVCenter, text);
            else
                p.drawText(edges(colLeft + 2, y - 8, colRight, y + 8), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
}

QString CGraphWnd::AxisValueText(double v)
{
    return std::fabs(v) >= 1000000.0 ? QString::asprintf("%.2e", v) : QString::asprintf("%.03f", v);
}

void CGraphWnd::DrawTimeLabels(QPainter& p)
{
    p.setFont(m_font9);
    p.setPen(ColorFromColorRef(m_textColor));
    const int pw = PlotW();
    auto xAt = [&](int i) { return toPixel(pw / 10.0 * i) + m_leftMargin; };
    for (int i = 0; i <= 10; i += 2) {
        const int x = xAt(i);
        const double t = double(m_xStart) + i * (double(m_xEnd) - double(m_xStart)) / 10.0;
        p.drawText(edges(x - 50, H() - 34, x + 50, H() - 20), Qt::AlignCenter, QString::asprintf("%.03f", t));
    }
    const int x5 = xAt(5);
    p.drawText(edges(x5 - 50, H() - 20, x5 + 50, H()), Qt::AlignCenter, m_xUnit);
}

void CGraphWnd::DrawTrigBanner(QPainter& p)
{
    p.setFont(m_font9);
    p.setPen(ColorFromColorRef(m_textColor));
    const int top = m_topMargin;
    const int plotRight = W() - m_rightMargin;
    const int m = m_leftMargin + (plotRight - m_leftMargin) / 2;
    p.drawText(edges(m_leftMargin + 20, top, m_leftMargin + 220, top + 18), Qt::AlignLeft | Qt::AlignVCenter,
               m_trigSource);
    p.drawText(edges(m, top, plotRight - 20, top + 18), Qt::AlignLeft | Qt::AlignVCenter, m_faultCode);
}

void CGraphWnd::DrawLegend(QPainter& p, int rows)
{
    p.setFont(m_font9);
    const int e = (PlotW() - 32) / 4;
    int k = 0;
    for (ICurveBase* c : m_curves) {
        if (k >= 8 || k >= rows * 4)
            break;
        if (c == nullptr || c->IsShowLegend() != 1)
            continue;
        const int rowTop = m_topMargin + 18 * (k / 4);
        const int left = m_leftMargin + 10 + (k % 4) * (e + 4);
        p.fillRect(QRect(left, rowTop + 8, 30, 2), ColorFromColorRef(c->GetColor()));
        p.setPen(Qt::white);
        p.drawText(edges(left + 34, rowTop, left + e, rowTop + 15), Qt::AlignLeft | Qt::AlignVCenter, c->GetName());
        ++k;
    }
}

void CGraphWnd::DrawFrame(QPainter& p)
{
    p.setPen(solidPen(m_gridColor));
    p.setBrush(Qt::NoBrush);
    drawOutline(p, m_leftMargin - 1, m_topMargin - 1, W() - m_rightMargin + 1, H() - 39);
}

void CGraphWnd::DrawGrid(QPainter& p)
{
    QPen pen(ColorFromColorRef(m_gridColor));
    pen.setWidth(1);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    const int pw = PlotW();
    const int ph = PlotH();
    for (int i = 1; i <= 9; ++i) {
        const int x = toPixel(i * pw / 10.0 + m_leftMargin);
        p.drawLine(x, m_topMargin, x, H() - kBottomMargin);
        const int y = toPixel(i * ph / 10.0 + m_topMargin);
        p.drawLine(m_leftMargin, y, W() - m_rightMargin, y);
    }
}

void CGraphWnd::DrawName(QPainter& p, const QString& name, int x, int y, COLORREF color)
{
    p.setFont(m_font9);
    p.setPen(ColorFromColorRef(color));
    p.drawText(edges(x + 5, y - 12, x + 205, y), Qt::AlignLeft | Qt::AlignVCenter, name);
}

namespace {

// Visits every pixel of a one-pixel line from the start point up to, but not
// including, the end point (a zero-length line has none). Each step along
// the major axis gets the pixel nearest the exact line, in integer
// arithmetic; only the rows or columns inside the clip are visited.
template <typename Plot>
void forEachLinePixel(const QRect& clip, int x0, int y0, int x1, int y1, Plot plot)
{
    const long long dx = (long long)x1 - x0;
    const long long dy = (long long)y1 - y0;
    if (dx == 0 && dy == 0)
        return;
    const bool yMajor = std::llabs(dy) >= std::llabs(dx);
    // Major axis: start m0, step +-1, n steps; minor axis: start c0, moving
    // by sgn * floor((k * dMinor + n / 2) / n) at step k.
    const long long n = yMajor ? std::llabs(dy) : std::llabs(dx);
    const long long dMinor = yMajor ? std::llabs(dx) : std::llabs(dy);
    const int step = (yMajor ? dy : dx) > 0 ? 1 : -1;
    const int sgn = (yMajor ? dx : dy) >= 0 ? 1 : -1;
    const long long m0 = yMajor ? y0 : x0;
    const long long c0 = yMajor ? x0 : y0;
    const long long majorLo = yMajor ? clip.top() : clip.left();
    const long long majorHi = yMajor ? clip.bottom() : clip.right();
    const long long minorLo = yMajor ? clip.left() : clip.top();
    const long long minorHi = yMajor ? clip.right() : clip.bottom();

    long long kFrom = 0, kTo = n - 1;
    if (step > 0) {
        kFrom = std::max(kFrom, majorLo - m0);
        kTo = std::min(kTo, majorHi - m0);
    } else {
        kFrom = std::max(kFrom, m0 - majorHi);
        kTo = std::min(kTo, m0 - majorLo);
    }
    if (kFrom > kTo)
        return;
    // A line that starts inside the clip (the usual case) needs no division.
    long long q = 0;
    long long r = n / 2;
    if (kFrom > 0) {
        const long long acc = kFrom * dMinor + n / 2;
        q = acc / n;
        r = acc % n;
    }
    for (long long k = kFrom; k <= kTo; ++k) {
        const long long major = m0 + k * step;
        const long long minor = c0 + sgn * q;
        if (minor >= minorLo && minor <= minorHi) {
            if (yMajor)
                plot(int(minor), int(major));
            else
                plot(int(major), int(minor));
        }
        r += dMinor;
        if (r >= n) {
            r -= n;
            ++q;
        }
    }
}

// Draws a one-pixel line into the image's pixels (see forEachLinePixel).
void thinLine(uchar* base, qsizetype stride, const QRect& clip, QRgb color, int x0, int y0, int x1, int y1)
{
    forEachLinePixel(clip, x0, y0, x1, y1,
                     [&](int x, int y) { reinterpret_cast<QRgb*>(base + y * stride)[x] = color; });
}

// Draws a one-pixel line through many vertices. Inside a pixel column the
// lines are vertical and each vertex starts the next line, so a run of
// vertices in one column covers exactly the pixels from its highest to its
// lowest vertex: a long run is drawn as that one span. The lines between
// columns, short runs and the last run (whose final vertex starts no line)
// are drawn line by line, so the picture is the same as drawing every line.
void thinPolyline(QImage& img, const QRect& clip, QRgb color, const std::vector<QPoint>& in, bool spans)
{
    uchar* const base = img.bits();
    const qsizetype stride = img.bytesPerLine();
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t j = i;
        int lo = in[i].y(), hi = in[i].y();
        while (j + 1 < in.size() && in[j + 1].x() == in[i].x()) {
            ++j;
            lo = std::min(lo, in[j].y());
            hi = std::max(hi, in[j].y());
        }
        const int x = in[i].x();
        if (spans && j + 1 < in.size() && j - i >= 2) {
            if (x >= clip.left() && x <= clip.right()) {
                const int top = std::max(lo, clip.top());
                const int bottom = std::min(hi, clip.bottom());
                for (int y = top; y <= bottom; ++y)
                    reinterpret_cast<QRgb*>(base + y * stride)[x] = color;
            }
        } else {
            for (std::size_t k = i; k < j; ++k)
                thinLine(base, stride, clip, color, in[k].x(), in[k].y(), in[k + 1].x(), in[k + 1].y());
        }
        if (j + 1 < in.size())
            thinLine(base, stride, clip, color, in[j].x(), in[j].y(), in[j + 1].x(), in[j + 1].y());
        i = j + 1;
    }
}

// A line of a wide pen is the one-pixel line with every pixel widened to a
// square of the pen's width (the pen centred on it). Through many vertices
// the one-pixel lines fill, in each pixel column, one span from the highest
// to the lowest of their pixels there (the curve moves on from column to
// column), so the column envelope draws each column's span widened once:
// the same picture as widening every pixel of every line, which is what
// drawing without the envelope does.
void fillSquareSpan(QImage& img, const QRect& clip, QRgb color, int x, int top, int bottom, int width)
{
    const int h = width / 2;
    const int x0 = std::max(x - h, clip.left()), x1 = std::min(x - h + width - 1, clip.right());
    const int y0 = std::max(top - h, clip.top()), y1 = std::min(bottom - h + width - 1, clip.bottom());
    if (x0 > x1 || y0 > y1)
        return;
    uchar* const base = img.bits();
    const qsizetype stride = img.bytesPerLine();
    for (int y = y0; y <= y1; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(base + y * stride) + x0, x1 - x0 + 1, color);
}

void widePolyline(QImage& img, const QRect& clip, QRgb color, const std::vector<QPoint>& in, int width,
                  bool columns)
{
    if (in.empty())
        return;
    // Pixels of the one-pixel line that can reach the clip when widened.
    const QRect reach = clip.adjusted(-width, -width, width, width);
    if (!columns) {
        auto stamp = [&](int x, int y) { fillSquareSpan(img, clip, color, x, y, y, width); };
        for (std::size_t k = 0; k + 1 < in.size(); ++k)
            forEachLinePixel(reach, in[k].x(), in[k].y(), in[k + 1].x(), in[k + 1].y(), stamp);
        return;
    }
    const int left = reach.left();
    std::vector<int> lo(std::size_t(reach.width()), INT_MAX), hi(std::size_t(reach.width()), INT_MIN);
    auto mark = [&](int x, int yTop, int yBottom) {
        yTop = std::max(yTop, reach.top());
        yBottom = std::min(yBottom, reach.bottom());
        if (x < reach.left() || x > reach.right() || yTop > yBottom)
            return;
        const std::size_t c = std::size_t(x - left);
        lo[c] = std::min(lo[c], yTop);
        hi[c] = std::max(hi[c], yBottom);
    };
    std::size_t i = 0;
    while (i < in.size()) {
        // A run of vertices in one column covers its highest to lowest vertex.
        std::size_t j = i;
        int top = in[i].y(), bottom = in[i].y();
        while (j + 1 < in.size() && in[j + 1].x() == in[i].x()) {
            ++j;
            top = std::min(top, in[j].y());
            bottom = std::max(bottom, in[j].y());
        }
        auto markPixel = [&](int x, int y) { mark(x, y, y); };
        if (j + 1 < in.size()) {
            mark(in[i].x(), top, bottom);
            forEachLinePixel(reach, in[j].x(), in[j].y(), in[j + 1].x(), in[j + 1].y(), markPixel);
        } else {
            // The last run: its final vertex starts no line and is not drawn.
            for (std::size_t k = i; k < j; ++k)
                forEachLinePixel(reach, in[k].x(), in[k].y(), in[k + 1].x(), in[k + 1].y(), markPixel);
        }
        i = j + 1;
    }
    for (std::size_t c = 0; c < lo.size(); ++c)
        if (lo[c] <= hi[c])
            fillSquareSpan(img, clip, color, left + int(c), lo[c], hi[c], width);
}

}  // namespace

void CGraphWnd::DrawCurves(QPainter& p)
{
    m_lastDrawnCount = 0;
    m_lastReused = 0;
    // The plot area's background and grid, unless the kept drawing of the
    // steady curves (which holds them) is put back.
    const auto background = [&] {
        fillArea(m_frame, PlotClip(), qRgb(0, 0, 0));
        DrawGrid(p);
    };
    if (m_curves.empty() || m_dataLen == 0) {
        background();
        return;
    }

    int first = NearestSample(m_xStart);
    if (first > 0)
        --first;
    int last = NearestSample(m_xEnd);
    if (last < m_dataLen - 1)
        ++last;

    int s = 1;
    const double span = (double(m_xEnd) - double(m_xStart)) / double(m_interval);
    const long long n = std::isfinite(span) ? (long long)std::trunc(std::clamp(span, -1e12, 1e12)) : 0;
    if (n > 1000)
        s = int(std::min<long long>(n / 1000, kTraceMaxSamples));
    if (m_showAll == 1)
        s = 1;
    const int start = (first + s - 1) / s * s;

    // The x of every drawn index is the same for all curves.
    std::vector<int> xs;
    xs.reserve(std::size_t(std::max(0, last - start)) / std::size_t(s) + 2);
    for (int i = start; i <= last; i += s)
        xs.push_back(TimeToX(m_time[i]));

    std::vector<QPoint> pts;
    std::vector<QPoint> path;
    pts.reserve(std::size_t(last - start) / std::size_t(s) + 2);

    // The steady leading curves come from their kept drawing when it still
    // fits; the rest are drawn over it.
    CurveLayerView view;
    view.clip = PlotClip();
    view.topMargin = m_topMargin;
    view.leftMargin = m_leftMargin;
    view.first = first;
    view.last = last;
    view.start = start;
    view.step = s;
    view.showMark = m_showMark;
    view.showPoint = m_showPoint;
    view.envelope = m_envelope;
    view.trigIndex = m_trigIndex;
    view.gridColor = m_gridColor;
    if (m_trigIndex >= 0 && m_trigIndex < m_dataLen)
        view.trigX = TimeToX(m_time[m_trigIndex]);
    view.xs = xs;
    const std::size_t steady = std::min(std::size_t(m_steadyCurves), m_curves.size());
    const std::size_t from = steady > 0 ? m_layer.Restore(m_frame, view, m_curves, &m_lastDrawnCount) : 0;
    m_lastReused = int(from);
    if (from == 0)
        background();

    for (std::size_t index = from; index <= m_curves.size(); ++index) {
        if (index == steady && steady > from)
            m_layer.Keep(m_frame, view, m_curves, steady, m_lastDrawnCount);
        if (index == m_curves.size())
            break;
        ICurveBase* c = m_curves[index];
        if (c == nullptr)
            continue;
        const float* data = c->GetData();
        CurvePoint* points = c->GetPoints();
        if (data == nullptr || points == nullptr || !c->IsShow())
            continue;
        c->InvalidatePoints(first, last);
        const COLORREF color = c->GetColor();
        const int lineWidth = c->GetLineWidth();
        const int drawType = c->GetDrawType();
        const YRangePair r = c->GetYRange();

        pts.clear();
        const double dv = (double(r.max) - double(r.min)) / double(PlotH());
        std::size_t k = 0;
        for (int i = start; i <= last; i += s, ++k) {
            const QPoint q(xs[k], m_topMargin + toPixel((double(r.max) - double(data[i])) / dv));
            points[i] = CurvePoint{q.x(), q.y(), 1};
            pts.push_back(q);
        }
        m_lastDrawnCount = int(pts.size());
        if (pts.empty())
            continue;

        path.clear();
        if (drawType == 0) {
            path.swap(pts);
        } else {
            path.reserve(pts.size() * 2);
            path.push_back(pts[0]);
        }
        for (std::size_t k = 1; drawType != 0 && k < pts.size(); ++k) {
            const QPoint& prev = pts[k - 1];
            const QPoint& q = pts[k];
            if (drawType == 1)
                path.emplace_back(q.x(), prev.y());
            else if (drawType != 0)
                path.emplace_back(prev.x(), q.y());
            path.push_back(q);
        }

        // The drawn samples' points (the path holds them for polylines).
        const std::vector<QPoint>& drawn = drawType == 0 ? path : pts;
        const bool reduce = m_envelope && !m_showPoint && int(path.size()) > std::max(1, PlotW());
        // Lines are drawn straight into the picture: one-pixel lines each
        // without its end point, wider pens as those lines widened.
        if (lineWidth <= 1)
            thinPolyline(m_frame, PlotClip(), ColorFromColorRef(color).rgb(), path, reduce);
        else
            widePolyline(m_frame, PlotClip(), ColorFromColorRef(color).rgb(), path, lineWidth, reduce);

        if (m_showPoint) {
            p.setPen(solidPen(color, lineWidth));
            p.setBrush(ColorFromColorRef(color));
            const int radius = lineWidth + 1;
            for (const QPoint& q : drawn)
                p.drawEllipse(q, radius, radius);
            p.setBrush(Qt::NoBrush);
        }

        if (m_showMark && drawType == 0 && !(start >= m_dataLen - 2 && start != 0)) {
            QPoint anchor = drawn[0];
            if (anchor.x() <= m_leftMargin) {
                const int nextIndex = start + s;
                if (start != 0 && nextIndex < m_dataLen) {
                    const QPoint b(TimeToX(m_time[nextIndex]), ValueToY(data[nextIndex], r));
                    if (b.x() != anchor.x()) {
                        const double y = anchor.y() + double(b.y() - anchor.y()) * (m_leftMargin - anchor.x())
                                                          / double(b.x() - anchor.x());
                        anchor = QPoint(m_leftMargin, toPixel(y));
                    } else {
                        anchor.setX(m_leftMargin);
                    }
                } else {
                    anchor.setX(m_leftMargin);
                }
            }
            DrawName(p, c->GetName(), anchor.x(), anchor.y(), color);
        }

        if (drawType == 1 || drawType == 2) {
            p.setPen(solidPen(color));
            const int y1 = ValueToY(1.0, r);
            const int y0 = ValueToY(0.0, r);
            p.drawLine(m_leftMargin - 1, y1 - 2, m_leftMargin + 7, y1 - 2);
            p.drawLine(m_leftMargin - 1, y0 + 2, m_leftMargin + 7, y0 + 2);
            if (m_showMark)
                DrawName(p, c->GetName(), m_leftMargin - 1, y1 - 2, color);
        }

        if (m_trigIndex > 0 && m_trigIndex >= first && m_trigIndex <= last && m_trigIndex < m_dataLen) {
            const int x = TimeToX(m_time[m_trigIndex]);
            const int y = ValueToY(data[m_trigIndex], r);
            const QPoint tri[3] = {QPoint(x, y - 2), QPoint(x + 6, y - 12), QPoint(x - 6, y - 12)};
            p.setPen(solidPen(color));
            p.setBrush(ColorFromColorRef(color));
            p.drawPolygon(tri, 3);
            p.setBrush(Qt::NoBrush);
        }
    }
}

void CGraphWnd::DrawZoomRect(QPainter& p)
{
    if (!m_buttonDown || !(m_dragStart.x() < m_lastMouse.x() && m_dragStart.y() < m_lastMouse.y()))
        return;
    QPen pen(m_dragZoom ? QColor(0, 255, 0) : QColor(255, 255, 0));
    pen.setWidth(1);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    drawOutline(p, m_dragStart.x(), m_dragStart.y(), m_lastMouse.x(), m_lastMouse.y());
}

void CGraphWnd::DrawCursors(QPainter& p)
{
    p.setFont(m_font10);
    p.setBrush(Qt::NoBrush);
    auto dashed = [](QColor c) {
        QPen pen(c);
        pen.setWidth(2);
        pen.setStyle(Qt::DashDotDotLine);
        return pen;
    };
    const QColor cyan(0, 255, 255);
    const QColor green(0, 240, 0);
    if (m_cursorKind == 2) {
        auto vertical = [&](int x, const QString& letter, const QColor& color) {
            p.setPen(color);
            drawOutline(p, x - 6, m_topMargin, x + 6, m_topMargin + 18);
            p.drawText(edges(x - 4, m_topMargin + 3, x + 6, m_topMargin + 18), Qt::AlignCenter, letter);
            p.setPen(dashed(color));
            p.drawLine(x, m_topMargin + 18, x, H() - kBottomMargin);
        };
        vertical(m_leftMargin + m_offsetA, QStringLiteral("A"), cyan);
        vertical(W() - m_rightMargin - m_offsetB, QStringLiteral("B"), green);
    } else if (m_cursorKind == 3) {
        const int r = W() - m_rightMargin;
        auto horizontal = [&](int y, const QString& letter, const QColor& color) {
            p.setPen(color);
            drawOutline(p, r - 12, y - 9, r, y + 9);
            p.drawText(edges(r - 10, y - 6, r, y + 9), Qt::AlignCenter, letter);
            p.setPen(dashed(color));
            p.drawLine(m_leftMargin, y, r - 12, y);
        };
        horizontal(m_topMargin + m_offsetUpper, QStringLiteral("B"), green);
        horizontal(H() - kBottomMargin - m_offsetLower, QStringLiteral("A"), cyan);
    }
}

float CGraphWnd::Interpolate(const float* data, float t) const
{
    const int n = m_dataLen;
    if (n <= 0)
        return 0.0f;
    if (t <= m_time[0])
        return data[0];
    if (t >= m_time[n - 1])
        return data[n - 1];
    int i = 0;
    while (i < n && !(m_time[i] > t))
        ++i;
    if (i <= 0 || i >= n)
        return data[std::clamp(i, 0, n - 1)];
    const float dt = m_time[i] - m_time[i - 1];
    if (dt == 0.0f)
        return data[i - 1];
    return data[i - 1] + (data[i] - data[i - 1]) / dt * (t - m_time[i - 1]);
}

void CGraphWnd::BuildVerticalTable()
{
    const int n = m_dataLen;
    const double u = (double(m_xEnd) - double(m_xStart)) / double(PlotW());
    XCursorArray rows;
    X_CURSORINFO timeRow;
    timeRow.name = QStringLiteral("时间(ms)");
    timeRow.a = float(double(m_xStart) + m_offsetA * u);
    timeRow.b = float(double(m_xEnd) - m_offsetB * u);
    timeRow.ba = timeRow.b - timeRow.a;
    rows.append(timeRow);

    const float a = timeRow.a;
    const float b = timeRow.b;
    int i1 = 0, i2 = 0;
    if (n > 0) {
        if (m_time[0] >= a && m_time[0] >= b) {
            i1 = i2 = 0;
        } else if (m_time[n - 1] <= a && m_time[n - 1] <= b) {
            i1 = i2 = n - 1;
        } else {
            const float lo = std::min(a, b);
            const float hi = std::max(a, b);
            i1 = 0;
            for (int i = 0; i < n; ++i)
                if (m_time[i] >= lo) {
                    i1 = i;
                    break;
                }
            i2 = n - 1;
            for (int i = 0; i < n; ++i)
                if (m_time[i] > hi) {
                    i2 = i - 1;
                    break;
                }
            if (i2 < 0)
                i2 = 0;
            if (i2 < i1)
                i1 = i2;
        }
    }

    for (int k = 0; k < GetCurveCount() - m_cmpCount; ++k) {
        ICurveBase* c = m_curves[std::size_t(k)];
        if (c == nullptr)
            return;
        if (!c->IsShow() || !c->IsShowTip())
            continue;
        const float* data = c->GetData();
        if (data == nullptr || n <= 0)
            return;
        X_CURSORINFO row;
        row.name = c->GetName();
        float mn = data[i1], mx = data[i1];
        double squares = 0.0;
        for (int i = i1; i <= i2; ++i) {
            mn = std::min(mn, data[i]);
            mx = std::max(mx, data[i]);
            squares += double(data[i]) * double(data[i]);
        }
        if (m_tipStyle == 1) {
            if (b > a) {
                row.a = data[i1];
                row.b = data[i2];
            } else {
                row.a = data[i2];
                row.b = data[i1];
            }
        } else {
            row.a = Interpolate(data, std::min(a, b));
            row.b = Interpolate(data, std::max(a, b));
            mn = std::min({mn, row.a, row.b});
            mx = std::max({mx, row.a, row.b});
        }
        row.min = mn;
        row.max = mx;
        row.ba = row.b - row.a;
        row.rms = float(std::sqrt(squares / double(i2 - i1 + 1)));
        rows.append(row);
    }
    m_lastXRows = rows;
    m_cursorDlg.UpdateVertical(rows);
}

void CGraphWnd::BuildHorizontalTable()
{
    YCursorArray rows;
    const int ph = PlotH();
    for (int k = 0; k < GetCurveCount() - m_cmpCount; ++k) {
        ICurveBase* c = m_curves[std::size_t(k)];
        if (c == nullptr)
            return;
        if (!c->IsShow() || !c->IsShowTip())
            continue;
        const YRangePair r = c->GetYRange();
        const float v = ph != 0 ? (r.max - r.min) / float(ph) : 0.0f;
        Y_CURSORINFO row;
        row.name = c->GetName();
        row.a = r.min + float(m_offsetLower) * v;
        row.b = r.max - float(m_offsetUpper) * v;
        row.ba = row.b - row.a;
        rows.append(row);
    }
    m_lastYRows = rows;
    m_cursorDlg.UpdateHorizontal(rows);
}

void CGraphWnd::DrawReadOut(QPainter& p)
{
    std::vector<ICurveBase*> counted;
    for (ICurveBase* c : m_curves) {
        if (c == nullptr)
            return;
        if (c->IsShow() && c->IsShowTip())
            counted.push_back(c);
    }
    if (counted.empty())
        return;

    const int n = m_dataLen;
    const double u = (double(m_xEnd) - double(m_xStart)) / double(PlotW());
    float t = float(double(m_xStart) + (m_lastMouse.x() - m_leftMargin) * u);
    const int m = NearestSample(t);
    int x;
    if (m_tipStyle == 1) {
        x = TimeToX(m_time[m]);
    } else {
        x = m_lastMouse.x();
        if (m == 0 || m == n - 1) {
            t = m_time[m];
            x = TimeToX(t);
        }
    }

    QStringList lines;
    for (ICurveBase* c : counted) {
        const float* data = c->GetData();
        const float v = data == nullptr ? 0.0f : (m_tipStyle == 1 ? data[m] : Interpolate(data, t));
        QString line = QStringLiteral(" %1:").arg(c->GetLabel()) + valueText(v, c->GetDecimals());
        if (!c->GetUnit().isEmpty())
            line += QStringLiteral("(%1)").arg(c->GetUnit());
        lines.append(line);
    }

    p.setFont(m_font10);
    const QFontMetrics fm(m_font10);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int w = widest + 5;
    int left, right;
    if (x + 10 + w > W() - m_rightMargin) {
        left = x - w - 10;
        right = x - 10;
    } else {
        left = x + 10;
        right = x + 10 + w;
    }
    const int height = 18 * int(lines.size()) + 28;
    int top = m_lastMouse.y() - height - 8;
    if (top < m_topMargin)
        top = m_lastMouse.y() + 8;

    const QColor boxColor(100, 120, 130);
    p.setPen(boxColor);
    p.setBrush(boxColor);
    p.drawRoundedRect(QRect(left, top, right - left - 1, height - 1), 4, 4);
    p.setBrush(Qt::NoBrush);

    p.setPen(ColorFromColorRef(m_textColor));
    const float xValue = m_tipStyle == 1 ? m_time[m] : t;
    const QString xLine = QString::asprintf(" X:%0.3f", double(xValue));
    p.drawText(edges(left, top + 5, right, top + 23), Qt::AlignLeft | Qt::AlignVCenter, xLine);
    m_lastReadOut = QStringList{xLine} + lines;

    int lineTop = top + 23;
    int lineIndex = 0;
    for (ICurveBase* c : m_curves) {
        if (!c->IsShow())
            continue;
        const float* data = c->GetData();
        if (data == nullptr)
            break;
        const QColor color = ColorFromColorRef(c->GetColor());
        if (m_tipStyle == 1) {
            const int px = TimeToX(m_time[m]);
            const int py = ValueToY(data[m], c->GetYRange());
            p.setPen(solidPen(c->GetColor()));
            p.drawLine(px, py, px - 5, py - 5);
            p.drawLine(px, py, px + 5, py - 5);
            p.drawLine(px, py, px - 5, py + 5);
            p.drawLine(px, py, px + 5, py + 5);
        } else {
            QPen pen(QColor(220, 220, 0));
            pen.setWidth(2);
            p.setPen(pen);
            p.drawLine(x, m_topMargin, x, H() - kBottomMargin);
        }
        if (c->IsShowTip()) {
            p.setPen(color);
            p.drawText(edges(left, lineTop, right, lineTop + 18), Qt::AlignLeft | Qt::AlignVCenter,
                       lines.value(lineIndex));
            ++lineIndex;
            lineTop += 18;
        }
    }
}

