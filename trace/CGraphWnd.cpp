#include "CGraphWnd.h"

#include "SuiteFonts.h"

#include "CCurve.h"
#include "TraceMessageEvent.h"
#include "CPrompt.h"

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

void CGraphWnd::SetSteadyCurves(int n)
{
    m_steadyCurves = std::max(0, n);
    if (m_steadyCurves == 0)
        m_layer.Release();
}

void CGraphWnd::UpdateWnd()
{
    // The picture only: the scroll bar below repaints itself when it changes.
    update(0, 0, width(), m_clientH);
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
        CPrompt::Instance()->Show(this, QStringLiteral("Unable to retrieve colour format, width and height of bitmap"),
                                  QString(), CPrompt::kOk, CPrompt::kError);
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
        CPrompt::Instance()->Show(this, failure, QString(), CPrompt::kOk, CPrompt::kError);
}
