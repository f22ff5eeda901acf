#include "CGraphWnd.h"

#include "SuiteFonts.h"

#include "CCurve.h"
#include "TraceMessageEvent.h"
#include "TracePrompt.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Pixel positions far outside the window are clamped so that a zero or tiny
// divisor never turns into an undefined integer conversion.
int toPixel(double v)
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
void fillArea(QImage& img, QRect area, QRgb color)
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
QRect edges(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}

// The outline of a rectangle through two corners, right and bottom exclusive.
void drawOutline(QPainter& p, int l, int t, int r, int b)
{
    p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

QPen solidPen(COLORREF c, int width = 1)
{
    QPen pen(ColorFromColorRef(c));
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

QString valueText(float v, int decimals)
{
    switch (decimals) {
    case 0: return QString::asprintf("%0.0f", double(v));
    case 1: return QString::asprintf("%0.1f", double(v));
    case 2: return QString::asprintf("%0.2f", double(v));
    default: return QString::asprintf("%0.3f", double(v));
    }
}

const double kDivisionTable[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000,
                                 5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000, 2000000, 5000000,
                                 10000000, 20000000, 50000000, 100000000, 200000000, 1000000000};

const double kSymmetricTable[] = {0.01, 0.02, 0.05, 0.1,  0.2,  0.5,  1,    2,     5,     10,    20,     50,    100, 200,
                                  500,  1000, 1500, 2000, 2500, 3000, 3500, 4000, 5000, 10000, 20000, 50000, 100000};

const char* const kGridTexts[] = {"0.01",  "0.02",  "0.05",   "0.10",    "0.20",     "0.50",      "1",    "2",
                                  "5",     "10",    "20",     "50",      "100",      "200",       "500",  "1000",
                                  "1500",  "2000",  "2500",   "3000",    "3500",     "4000",      "4500", "5000",
                                  "10000", "20000", "50000",  "100000",  "1000000",  "10000000",  "100000000",
                                  "1000000000"};

}  // namespace

CGraphWnd::CGraphWnd() : m_time(new float[kTraceMaxSamples]())
{
    m_font9 = tw::SuiteFont(QStringLiteral("宋体"), 9);
    m_font10 = tw::SuiteFont(QStringLiteral("宋体"), 10);
    // An own-axis column holds the widest value text of the font in use
    // (never narrower than the 65 pixels of the layout).
    const QFontMetrics fm(m_font9);
    const int widest = std::max(fm.horizontalAdvance(QStringLiteral("-999999.999")),
                                fm.horizontalAdvance(QStringLiteral("-3.40e+38")));
    m_axisColumn = std::max(65, widest + 4);
}

CGraphWnd::~CGraphWnd()
{
    for (ICurveBase* c : m_curves)
        delete c;
    m_curves.clear();
}

bool CGraphWnd::Create(const QString&, const QString& windowName, std::uint32_t style, const TraceRect& rect,
                       QWidget* parent, unsigned, void*)
{
    if (parent == nullptr || m_created)
        return false;
    setParent(parent);
    setWindowTitle(windowName);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::ArrowCursor);
    setGeometry(rect.left, rect.top, std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
    m_clientW = width();
    m_clientH = std::max(0, height() - kScrollBarHeight);

    m_created = 1;
    CreateLayers();
    m_offsetA = 60;
    m_offsetB = 60;
    m_offsetUpper = 40;
    m_offsetLower = 40;

    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName(QString::number(kScrollBarId));
    m_scrollBar->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &CGraphWnd::OnScrollAction);
    SetScrollRange();
    m_scrollBar->show();

    m_cursorDlg.Create(CCursorDlg::IDD, this);
    m_cursorDlg.SetNotify(this, TraceMessageEvent::kCursorDlgNotify);
    m_cursorDlg.SelectList(m_cursorKind);
    m_cursorDlg.SetLock(0);
    m_cursorDlg.hide();

    if (style & kTraceWndVisible)
        show();
    return true;
}

// ---------------------------------------------------------------- curve list

int CGraphWnd::GetCurveCount()
{
    return int(m_curves.size());
}

bool CGraphWnd::IsCompare(int index) const
{
    return index >= int(m_curves.size()) - m_cmpCount;
}

void CGraphWnd::DetachLinksTo(ICurveBase* curve)
{
    for (ICurveBase* c : m_curves)
        if (c != nullptr && c->GetLinkCurve() == curve)
            c->SetLinkCurve(nullptr);
}

int CGraphWnd::Remove(unsigned index)
{
    if (index >= m_curves.size())
        return 0;
    ICurveBase* curve = m_curves[index];
    // A compare curve leaves the compare block at the end, and no source
    // keeps a link to a curve that no longer exists.
    if (IsCompare(int(index)) && m_cmpCount > 0)
        --m_cmpCount;
    m_curves.erase(m_curves.begin() + index);
    DetachLinksTo(curve);
    if (m_selected >= int(m_curves.size()))
        m_selected = -1;
    delete curve;
    return 1;
}

int CGraphWnd::Remove(const QString& name)
{
    for (std::size_t i = 0; i < m_curves.size(); ++i)
        if (m_curves[i] != nullptr && m_curves[i]->GetName() == name)
            return Remove(unsigned(i));
    return 0;
}

void CGraphWnd::RemoveAll()
{
    for (ICurveBase* c : m_curves)
        delete c;
    m_curves.clear();
    m_curves.shrink_to_fit();
    m_cmpCount = 0;
    m_selected = -1;
}

ICurveBase* CGraphWnd::GetCurve(unsigned index)
{
    return index < m_curves.size() ? m_curves[index] : nullptr;
}

ICurveBase* CGraphWnd::GetCurve(QString name)
{
    for (ICurveBase* c : m_curves)
        if (c != nullptr && c->GetName() == name)
            return c;
    return nullptr;
}

int CGraphWnd::GetIndex(const ICurveBase* curve)
{
    for (std::size_t i = 0; i < m_curves.size(); ++i)
        if (m_curves[i] == curve)
            return int(i);
    return -1;
}

ICurveBase* CGraphWnd::CreateNewCurve(QString& name, int)
{
    auto* curve = new CCurve();
    if (name.isEmpty())
        name = QStringLiteral("无");
    curve->SetName(name);
    if (m_cmpCount == 0)
        m_curves.push_back(curve);
    else
        m_curves.insert(m_curves.end() - m_cmpCount, curve);
    return curve;
}

ICurveBase* CGraphWnd::CreateCmpCurve(int index)
{
    ICurveBase* source = index >= 0 ? GetCurve(unsigned(index)) : nullptr;
    if (source == nullptr)
        return nullptr;
    auto* curve = new CCurve();
    source->SetLinkCurve(curve);
    source->SetLinkActive(1);
    QString name = source->GetName();
    QString label = source->GetLabel();
    curve->SetName(name);
    curve->SetLabel(label);
    curve->SetColor(TraceRgb(160, 160, 160));
    m_curves.push_back(curve);
    ++m_cmpCount;
    return curve;
}

// ------------------------------------------------------------------ switches

void CGraphWnd::SetZoomRate(float rate)
{
    m_zoomRate = rate > 1.0f ? 2.0f : 1.0f + rate;
}

void CGraphWnd::ShowTip(int show)
{
    m_showTip = show != 0 ? 1 : 0;
    update();
}

void CGraphWnd::ShowMark(int show)
{
    m_showMark = show;
    update();
}

void CGraphWnd::ShowName(int show)
{
    m_showName = show;
    update();
}

void CGraphWnd::ShowPoint(int show)
{
    m_showPoint = show;
    update();
}

void CGraphWnd::UpdateWnd()
{
    update();
}

void CGraphWnd::SetTrigTime(int a, int b, int c, int d, int e, int f)
{
    m_trigTime = QString::asprintf("触发时间: %02d/%02d/%02d  %02d:%02d:%02d", a, b, c, d, e, f);
}

void CGraphWnd::PostOwner(int message)
{
    if (m_owner)
        TraceMessageEvent::Post(m_owner.data(), message);
}

// ------------------------------------------------------ data length, time axis

void CGraphWnd::FollowNewest()
{
    m_xEnd = m_dataLen > 0 ? float(m_dataLen - 1) * m_interval : 0.0f;
    m_xStart = m_xEnd - m_interval * float(m_viewSize);
    m_homeEnd = m_xEnd;
    m_homeStart = m_xStart;
}

void CGraphWnd::AddDataLen()
{
    if (m_dataLen >= kTraceMaxSamples)
        m_dataLen = 0;
    m_time[m_dataLen] = m_interval * float(m_dataLen);
    ++m_dataLen;
    FollowNewest();
    if ((m_dataLen - 1) % 20 == 0)
        TraceMessageEvent::Post(this, TraceMessageEvent::kUpdateScrollBar);
}

void CGraphWnd::SetCurDataLen(int n)
{
    m_dataLen = (n > kTraceMaxSamples || n < 0) ? 0 : n;
    for (int i = 0; i < m_dataLen; ++i)
        m_time[i] = float(i) * m_interval;
    FollowNewest();
    TraceMessageEvent::Post(this, TraceMessageEvent::kUpdateScrollBar);
}

void CGraphWnd::SetXSampNumb(int n)
{
    m_viewSize = n;
    FollowNewest();
    SetScrollRange();
    UpdateScrollPos();
    update();
}

void CGraphWnd::AutoXRange()
{
    const float x = float(m_viewSize - m_dataLen) * m_interval * 0.5f;
    m_xEnd = (m_xEnd - m_xStart) - x;
    m_xStart = -x;
    SetScrollRange();
    UpdateScrollPos();
    update();
}

void CGraphWnd::Restore()
{
    FollowNewest();
    for (ICurveBase* c : m_curves) {
        if (c == nullptr)
            break;
        c->ResetYRange();
    }
    update();
}

void CGraphWnd::ClearAllData()
{
    SetCurDataLen(0);
    std::fill(m_time.get(), m_time.get() + kTraceMaxSamples, 0.0f);
    for (ICurveBase* c : m_curves)
        if (c != nullptr)
            c->ClearData();
    update();
}

int CGraphWnd::NearestSample(float t) const
{
    int i = 0;
    while (i < m_dataLen && !(m_time[i] > t))
        ++i;
    if (i >= m_dataLen)
        return m_dataLen > 0 ? m_dataLen - 1 : 0;
    if (i == 0)
        return 0;
    return (t - m_time[i - 1] < m_time[i] - t) ? i - 1 : i;
}

// ------------------------------------------------------------------- Y ranges

void CGraphWnd::CurveMaxMin(ICurveBase* curve, float& max, float& min) const
{
    max = 0.0f;
    min = 0.0f;
    const float* data = curve != nullptr ? curve->GetData() : nullptr;
    if (data == nullptr || m_dataLen <= 0)
        return;
    max = min = data[0];
    for (int i = 1; i < m_dataLen; ++i) {
        max = std::max(max, data[i]);
        min = std::min(min, data[i]);
    }
}

void CGraphWnd::AutoRange(ICurveBase* curve)
{
    if (curve == nullptr)
        return;
    float max, min;
    CurveMaxMin(curve, max, min);
    const double d = (double(max) - double(min)) * 2.0 / 10.0;
    double g = 1.0;
    if (d != 0.0 && d <= 1000000000.0) {
        for (double v : kDivisionTable)
            if (v >= d) {
                g = v;
                break;
            }
    }
    const double h = std::floor((double(max) + double(min)) * 0.5 / g);
    const float top = float((h + 5) * g);
    const float bottom = float((h - 5) * g);
    curve->SetYRange(top, bottom);
    curve->SetOrgYRange(top, bottom);
    update();
}

void CGraphWnd::AutoRange(int index)
{
    if (m_dataLen > 0 && index >= 0)
        AutoRange(GetCurve(unsigned(index)));
}

void CGraphWnd::AutoRange(int index, int)
{
    ICurveBase* curve = index >= 0 ? GetCurve(unsigned(index)) : nullptr;
    if (m_dataLen < 1 || curve == nullptr)
        return;
    float max, min;
    CurveMaxMin(curve, max, min);
    const double m = std::max(std::fabs(double(max)), std::fabs(double(min)));
    const double x = m / 0.8 * 2.0 / 10.0;
    double d = 1.0;
    const int n = int(std::size(kSymmetricTable));
    for (int k = 0; k + 1 < n; ++k)
        if (kSymmetricTable[k] <= x && x <= kSymmetricTable[k + 1])
            d = kSymmetricTable[k + 1];
    curve->SetYRange(float(5 * d), float(-5 * d));
    curve->SetOrgYRange(float(5 * d), float(-5 * d));
    update();
}

void CGraphWnd::SetYRange(int index, float u)
{
    ICurveBase* curve = index >= 0 ? GetCurve(unsigned(index)) : nullptr;
    if (curve == nullptr)
        return;
    const YRangePair r = curve->GetYRange();
    const float c = (r.max + r.min) * 0.5f;
    curve->SetYRange(c + 5 * u, c - 5 * u);
    curve->SetOrgYRange(c + 5 * u, c - 5 * u);
    update();
}

int CGraphWnd::OffsetY(int pixels, int index)
{
    if (index >= GetCurveCount() - m_cmpCount)
        return 1;
    ICurveBase* curve = index >= 0 ? GetCurve(unsigned(index)) : nullptr;
    if (curve == nullptr)
        return 0;
    const YRangePair r = curve->GetYRange();
    const int ph = PlotH();
    const float delta = ph != 0 ? float(pixels) * (r.max - r.min) / float(ph) : 0.0f;
    const float max = r.max + delta;
    const float min = r.min + delta;
    if (max > 1000000.0f || min < -1000000.0f)
        return 0;
    curve->SetYRange(max, min);
    update();
    return 1;
}

void CGraphWnd::GetGridArray(QStringList& texts, int)
{
    texts.clear();
    for (const char* t : kGridTexts)
        texts.append(QString::fromLatin1(t));
}

void CGraphWnd::GetSampNumbArray(int* counts)
{
    if (counts == nullptr)
        return;
    const int sizes[] = {100, 200, 400, 600, 800, 1000, 2000, 4000, 6000, 8000, 10000};
    std::copy(std::begin(sizes), std::end(sizes), counts);
}

int CGraphWnd::GetYGridIndex(int index, int& gridIndex)
{
    ICurveBase* curve = index >= 0 ? GetCurve(unsigned(index)) : nullptr;
    if (curve == nullptr)
        return 0;
    const YRangePair r = curve->GetYRange();
    const double u = (double(r.max) - double(r.min)) / 10.0;
    bool found = false;
    for (int i = 0; i < int(std::size(kGridTexts)); ++i)
        if (std::fabs(std::strtod(kGridTexts[i], nullptr) - u) < 0.000001) {
            gridIndex = i;
            found = true;
        }
    if (found)
        return 1;
    gridIndex = 15;
    curve->SetYRange(5000.0f, -5000.0f);
    curve->SetOrgYRange(5000.0f, -5000.0f);
    update();
    return 1;
}

// ------------------------------------------------------------------ geometry

int CGraphWnd::TimeToX(double t) const
{
    const double du = (double(m_xEnd) - double(m_xStart)) / double(PlotW());
    return m_leftMargin + toPixel((t - double(m_xStart)) / du);
}

int CGraphWnd::ValueToY(double v, const YRangePair& r) const
{
    const double dv = (double(r.max) - double(r.min)) / double(PlotH());
    return m_topMargin + toPixel((double(r.max) - v) / dv);
}

bool CGraphWnd::InPlot(const QPoint& p) const
{
    return p.x() >= m_leftMargin && p.x() < W() - m_rightMargin && p.y() >= m_topMargin && p.y() < H() - kBottomMargin;
}

bool CGraphWnd::InDrawing(const QPoint& p) const
{
    return p.x() >= 0 && p.x() < W() && p.y() >= 0 && p.y() < H();
}

int CGraphWnd::GetCursorOffset(int which) const
{
    switch (which) {
    case 0: return m_offsetA;
    case 1: return m_offsetB;
    case 2: return m_offsetUpper;
    default: return m_offsetLower;
    }
}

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

    const QRect plot = PlotClip();
    fillArea(m_frame, plot, qRgb(0, 0, 0));
    p.setClipRect(plot);
    DrawGrid(p);
    DrawCurves(p);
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
    const long long acc = kFrom * dMinor + n / 2;
    long long q = acc / n;
    long long r = acc % n;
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

// Draws a one-pixel line into the image (see forEachLinePixel).
void thinLine(QImage& img, const QRect& clip, QRgb color, int x0, int y0, int x1, int y1)
{
    uchar* const base = img.bits();
    const qsizetype stride = img.bytesPerLine();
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
                thinLine(img, clip, color, in[k].x(), in[k].y(), in[k + 1].x(), in[k + 1].y());
        }
        if (j + 1 < in.size())
            thinLine(img, clip, color, in[j].x(), in[j].y(), in[j + 1].x(), in[j + 1].y());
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
    if (m_curves.empty() || m_dataLen == 0)
        return;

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

    for (ICurveBase* c : m_curves) {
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

// -------------------------------------------------------------------- cursors

void CGraphWnd::ShowCursor(int show)
{
    if (!m_cursorDlg.IsCreated())
        return;
    if (show != 0) {
        m_cursorShown = 1;
        const QPoint bottomLeft = mapToGlobal(QPoint(0, height()));
        m_cursorDlg.move(bottomLeft.x() + (width() - m_cursorDlg.frameGeometry().width()) / 2, bottomLeft.y());
        m_cursorDlg.show();
    } else {
        m_cursorShown = 0;
        m_cursorDlg.hide();
    }
    update();
}

void CGraphWnd::OnCursorDlgNotify(int code)
{
    switch (code) {
    case 1:
        ShowCursor(0);
        PostOwner(TraceMessageEvent::kCursorDlgClosed);
        break;
    case 2: m_cursorKind = 2; break;
    case 3: m_cursorKind = 3; break;
    case 4: m_cursorLock = 1; break;
    case 5: m_cursorLock = 0; break;
    default: break;
    }
    update();
}

int CGraphWnd::FindGrip(const QPoint& p)
{
    const int xA = m_leftMargin + m_offsetA;
    const int xB = W() - m_rightMargin - m_offsetB;
    const int r = W() - m_rightMargin;
    const int yU = m_topMargin + m_offsetUpper;
    const int yL = H() - kBottomMargin - m_offsetLower;
    const bool inTop = p.y() >= m_topMargin && p.y() < m_topMargin + 18;
    int action = 0;
    if (p.x() >= xA - 6 && p.x() < xA + 6 && inTop)
        action = 1;
    else if (p.x() >= xB - 6 && p.x() < xB + 6 && inTop)
        action = 2;
    else if (p.x() >= r - 12 && p.x() < r && p.y() >= yL - 9 && p.y() < yL + 9)
        action = 3;
    else if (p.x() >= r - 12 && p.x() < r && p.y() >= yU - 9 && p.y() < yU + 9)
        action = 4;
    if (m_cursorLock) {
        if (action == 1 || action == 2)
            m_lockedDx = xB - xA;
        else if (action == 3 || action == 4)
            m_lockedDy = yL - yU;
    }
    return action;
}

void CGraphWnd::DragCursor(const QPoint& p)
{
    const int pw = PlotW();
    const int ph = PlotH();
    auto inW = [&](int v) { return v >= 0 && v <= pw; };
    auto inH = [&](int v) { return v >= 0 && v <= ph; };
    bool changed = false;
    switch (m_mouseAction) {
    case 1: {
        const int a = p.x() - m_leftMargin;
        if (!m_cursorLock) {
            if (inW(a)) {
                m_offsetA = a;
                changed = true;
            }
        } else {
            const int b = W() - m_rightMargin - (p.x() + m_lockedDx);
            if (inW(a) && inW(b)) {
                m_offsetA = a;
                m_offsetB = b;
                changed = true;
            }
        }
        break;
    }
    case 2: {
        const int b = W() - m_rightMargin - p.x();
        if (!m_cursorLock) {
            if (inW(b)) {
                m_offsetB = b;
                changed = true;
            }
        } else {
            const int a = p.x() - m_lockedDx - m_leftMargin;
            if (inW(a) && inW(b)) {
                m_offsetA = a;
                m_offsetB = b;
                changed = true;
            }
        }
        break;
    }
    case 4: {
        const int up = p.y() - m_topMargin;
        if (!m_cursorLock) {
            if (inH(up)) {
                m_offsetUpper = up;
                changed = true;
            }
        } else {
            const int lo = H() - p.y() - m_lockedDy - kBottomMargin;
            if (inH(up) && inH(lo)) {
                m_offsetUpper = up;
                m_offsetLower = lo;
                changed = true;
            }
        }
        break;
    }
    case 3: {
        const int lo = H() - p.y() - kBottomMargin;
        if (!m_cursorLock) {
            if (inH(lo)) {
                m_offsetLower = lo;
                changed = true;
            }
        } else {
            const int up = p.y() - m_lockedDy - m_topMargin;
            if (inH(up) && inH(lo)) {
                m_offsetUpper = up;
                m_offsetLower = lo;
                changed = true;
            }
        }
        break;
    }
    default: break;
    }
    if (changed)
        update();
}

// ---------------------------------------------------------------------- mouse

void CGraphWnd::CancelDrag()
{
    m_mouseAction = 0;
    m_buttonDown = 0;
    m_selected = -1;
}

void CGraphWnd::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
        if (m_dataLen == 0 || !InPlot(p))
            return;
        m_xStart = m_homeStart;
        m_xEnd = m_homeEnd;
        m_zoomed = 0;
        for (ICurveBase* c : m_curves) {
            if (c == nullptr)
                return;
            c->ResetYRange();
        }
        SetScrollRange();
        UpdateScrollPos();
        update();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;

    setFocus(Qt::MouseFocusReason);
    const bool allowed = (m_dragZoom || m_fft) ? InDrawing(p) : InPlot(p);
    if (!allowed) {
        CancelDrag();
        return;
    }
    const int grip = FindGrip(p);
    m_mouseAction = grip != 0 ? grip : 5;
    if (m_mouseAction == 5 && m_dataLen == 0)
        return;
    m_dragStart = p;
    m_lastMouse = p;
    m_buttonDown = 1;
    const int first = NearestSample(m_xStart);
    const int last = NearestSample(m_xEnd);
    const bool ctrl = m_ctrlHeld || (e->modifiers() & Qt::ControlModifier);
    for (std::size_t i = 0; i < m_curves.size(); ++i) {
        ICurveBase* c = m_curves[i];
        if (c == nullptr)
            return;
        if (c->HitTest(first, last, &p)) {
            m_selected = int(i);
            if (ctrl)
                c->SetStyle(!c->GetStyle());
            break;
        }
    }
    update();
}

void CGraphWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    m_lastMouse = p;
    if (!m_buttonDown) {
        if (m_showTip && m_dataLen > 0)
            update();
        return;
    }
    const bool rectMode = m_dragZoom || m_fft;
    const bool outside = rectMode ? !(p.x() >= 10 && p.x() < W() - 10 && p.y() >= 10 && p.y() < H() - 10) : !InPlot(p);
    if (outside) {
        CancelDrag();
        update();
        return;
    }
    if (m_mouseAction == 5) {
        if (m_moveType != 0 && m_dataLen > 0) {
            PanBy(m_dragStart, p);
            m_dragStart = p;
        }
        if (rectMode && m_dragStart.x() < p.x() && m_dragStart.y() < p.y())
            update();
    } else if (m_mouseAction >= 1 && m_mouseAction <= 4) {
        DragCursor(p);
    }
}

void CGraphWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    if (m_dataLen == 0 && m_mouseAction == 5)
        return;
    if (m_mouseAction == 5 && m_buttonDown && m_dragZoom)
        RectZoom(m_dragStart, p);
    CancelDrag();
    update();
}

void CGraphWnd::RectZoom(const QPoint& p1, const QPoint& p2)
{
    if (!InPlot(p1) && !InPlot(p2))
        return;
    const int cx1 = std::max(p1.x(), m_leftMargin);
    const int cy1 = std::max(p1.y(), m_topMargin);
    const int cx2 = std::min(p2.x(), W() - m_rightMargin);
    const int cy2 = std::min(p2.y(), H() - kBottomMargin);
    if (!(cx1 < cx2 && cy1 < cy2 && cx2 - cx1 >= 20 && cy2 - cy1 >= 20))
        return;

    const double u = (double(m_xEnd) - double(m_xStart)) / double(PlotW());
    const double newStart = double(m_xStart) + (p1.x() - m_leftMargin) * u;
    double newEnd = double(m_xStart) + (p2.x() - m_leftMargin) * u;
    if (std::trunc((newEnd - newStart) / double(m_interval)) < 5)
        newEnd = newStart + 5.0 * double(m_interval);
    m_xStart = float(newStart);
    m_xEnd = float(newEnd);
    m_zoomed = 1;
    if (m_scrollBar != nullptr)
        m_scrollBar->setEnabled(false);

    const int ph = PlotH();
    for (int i = 0; i < GetCurveCount() - m_cmpCount; ++i) {
        ICurveBase* c = m_curves[std::size_t(i)];
        if (c == nullptr)
            continue;
        const YRangePair r = c->GetYRange();
        const float v = (r.max - r.min) / float(ph);
        const float newMax = r.max - v * float(p1.y() - m_topMargin);
        float newMin = r.max - v * float(p2.y() - m_topMargin);
        if (newMax - newMin < 0.099975f)
            newMin = newMax - 0.099975f;
        c->SetYRange(newMax, newMin);
    }
    PostOwner(TraceMessageEvent::kYRangeChanged);
}

void CGraphWnd::PanBy(const QPoint& s, const QPoint& p)
{
    if (m_selected >= 0 && IsCompare(m_selected))
        return;
    if (m_moveType == 1 || m_moveType == 3) {
        const float d = float(s.x() - p.x()) * (m_xEnd - m_xStart) / float(PlotW());
        m_xStart += d;
        m_xEnd += d;
        if (!m_zoomed) {
            m_homeStart = m_xStart;
            m_homeEnd = m_xEnd;
        }
        update();
    }
    if (m_moveType == 2 || m_moveType == 3) {
        if (m_selected >= 0) {
            OffsetY(p.y() - s.y(), m_selected);
        } else {
            for (int i = 0; i < GetCurveCount(); ++i)
                OffsetY(p.y() - s.y(), i);
        }
        PostOwner(TraceMessageEvent::kYRangeChanged);
    }
    UpdateScrollPos();
}

// -------------------------------------------------------------------- keyboard

void CGraphWnd::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        e->accept();
        return;
    case Qt::Key_Control:
        m_ctrlHeld = 1;
        e->accept();
        return;
    default:
        CGraphBase::keyPressEvent(e);
    }
}

void CGraphWnd::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Control) {
        m_ctrlHeld = 0;
        e->accept();
        return;
    }
    CGraphBase::keyReleaseEvent(e);
}

// ----------------------------------------------------------------- scroll bar

void CGraphWnd::SetScrollRange()
{
    if (m_scrollBar == nullptr)
        return;
    m_scrollMax = (m_dataLen - 1) / 20;
    m_scrollPage = m_viewSize / 20;
    const int limit = m_scrollMax - m_scrollPage + 1;
    m_scrollBar->setRange(0, std::max(0, limit));
    m_scrollBar->setPageStep(std::max(0, m_scrollPage));
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setValue(std::max(0, limit));
    // Nothing to scroll disables the bar instead of hiding it.
    m_scrollBar->setEnabled(limit > 0);
}

void CGraphWnd::UpdateScrollPos()
{
    if (m_scrollBar == nullptr || !m_scrollBar->isEnabled())
        return;
    int pos;
    if (m_xStart <= 0.0f) {
        pos = 0;
    } else if (float(m_dataLen - 1) * m_interval <= m_xEnd) {
        pos = m_scrollBar->maximum();
    } else {
        const int d = toPixel(double(m_xStart) / double(m_interval));
        pos = d / 20 + (d % 20 > 10 ? 1 : 0);
    }
    m_scrollBar->setValue(pos);
}

void CGraphWnd::OnScrollAction(int)
{
    const int pos = std::clamp(m_scrollBar->sliderPosition(), m_scrollBar->minimum(), m_scrollBar->maximum());
    ViewFromPosition(pos);
}

void CGraphWnd::ViewFromPosition(int pos)
{
    const float start = m_interval * float(pos) * 20.0f;
    const float end = start + m_interval * float(m_viewSize);
    if (float(m_dataLen - 1) * m_interval < end) {
        FollowNewest();
    } else {
        m_xStart = m_homeStart = start;
        m_xEnd = m_homeEnd = end;
    }
    update();
}

// --------------------------------------------------------------------- events

bool CGraphWnd::event(QEvent* e)
{
    if (e->type() == TraceMessageEvent::EventType()) {
        auto* m = static_cast<TraceMessageEvent*>(e);
        if (m->message() == TraceMessageEvent::kCursorDlgNotify)
            OnCursorDlgNotify(int(m->lParam()));
        else if (m->message() == TraceMessageEvent::kUpdateScrollBar)
            SetScrollRange();
        return true;
    }
    return CGraphBase::event(e);
}

// ------------------------------------------------------------- bitmap export

std::unique_ptr<BitmapInfo> CGraphWnd::CreateBitmapInfoStruct(const QImage& bitmap)
{
    auto info = std::make_unique<BitmapInfo>();
    if (!BmpWriter::DescribeImage(bitmap, *info)) {
        TraceShowError(this, QStringLiteral("Unable to retrieve colour format, width and height of bitmap"));
        return nullptr;
    }
    return info;
}

void CGraphWnd::SaveAsBmpFile(const QString& path)
{
    if (path.isEmpty())
        return;
    std::unique_ptr<BitmapInfo> info = CreateBitmapInfoStruct(m_frame);
    if (!info)
        return;
    const QString failure = BmpWriter::WriteFile(path, *info, m_frame);
    if (!failure.isEmpty())
        TraceShowError(this, failure);
}
