#include "CFenwyTraceAPI.h"

#include "CGraphWnd.h"

CFenwyTraceAPI::CFenwyTraceAPI() = default;

CFenwyTraceAPI::~CFenwyTraceAPI()
{
    // The parent widget may already have destroyed the window with itself.
    delete m_wnd.data();
    m_wnd = nullptr;
}

int CFenwyTraceAPI::CreateWaveWnd(unsigned type, const QString&, const QString&, std::uint32_t style,
                                  const TraceRect& rect, QWidget* parent, unsigned, void*)
{
    if (parent == nullptr)
        return 0;
    if (type == 0) {
        // A second window replaces the first; the first must not outlive its owner.
        delete m_wnd.data();
        m_wnd = new CGraphWnd();
    } else if (!m_wnd) {
        m_created = 0;
        return 0;
    }
    m_created = m_wnd->Create(QString(), QString(), style, rect, parent) ? 1 : 0;
    return m_created;
}

QWidget* CFenwyTraceAPI::GetWaveWnd() const
{
    return m_wnd.data();
}

CGraphWnd* CFenwyTraceAPI::Window() const
{
    return m_wnd.data();
}

void CFenwyTraceAPI::UpdateWndSize(const TraceRect& rect)
{
    if (!m_wnd)
        return;
    m_wnd->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    m_wnd->update();
}

void CFenwyTraceAPI::AutoRange(int index)
{
    if (!m_wnd)
        return;
    if (m_autoRangeType == 1)
        m_wnd->AutoRange(index, 0);
    else
        m_wnd->AutoRange(index);
}

void CFenwyTraceAPI::AutoRange(ICurveBase* curve)
{
    if (!m_wnd)
        return;
    m_wnd->AutoRange(curve);
}

void CFenwyTraceAPI::SetYRange(int index, float unitsPerDivision)
{
    if (!m_wnd)
        return;
    m_wnd->SetYRange(index, unitsPerDivision);
}

// Every operation below is the window's own; without a window it does
// nothing and gives a neutral result.

int CFenwyTraceAPI::GetCurveCount()
{
    if (!m_wnd)
        return {};
    return m_wnd->GetCurveCount();
}

ICurveBase* CFenwyTraceAPI::CreateNewCurve(QString& name, int type)
{
    if (!m_wnd)
        return {};
    return m_wnd->CreateNewCurve(name, type);
}

ICurveBase* CFenwyTraceAPI::CreateCmpCurve(int index)
{
    if (!m_wnd)
        return {};
    return m_wnd->CreateCmpCurve(index);
}

int CFenwyTraceAPI::Remove(unsigned index)
{
    if (!m_wnd)
        return {};
    return m_wnd->Remove(index);
}

int CFenwyTraceAPI::Remove(const QString& name)
{
    if (!m_wnd)
        return {};
    return m_wnd->Remove(name);
}

void CFenwyTraceAPI::RemoveAll()
{
    if (!m_wnd)
        return;
    m_wnd->RemoveAll();
}

ICurveBase* CFenwyTraceAPI::GetCurve(unsigned index)
{
    if (!m_wnd)
        return {};
    return m_wnd->GetCurve(index);
}

ICurveBase* CFenwyTraceAPI::GetCurve(QString name)
{
    if (!m_wnd)
        return {};
    return m_wnd->GetCurve(name);
}

int CFenwyTraceAPI::GetIndex(const ICurveBase* curve)
{
    if (!m_wnd)
        return -1;
    return m_wnd->GetIndex(curve);
}

void CFenwyTraceAPI::AddDataLen()
{
    if (!m_wnd)
        return;
    m_wnd->AddDataLen();
}

int CFenwyTraceAPI::GetCurDataLen()
{
    if (!m_wnd)
        return {};
    return m_wnd->GetCurDataLen();
}

void CFenwyTraceAPI::SetCurDataLen(int n)
{
    if (!m_wnd)
        return;
    m_wnd->SetCurDataLen(n);
}

float* CFenwyTraceAPI::GetTimeData()
{
    if (!m_wnd)
        return {};
    return m_wnd->GetTimeData();
}

void CFenwyTraceAPI::SetSampInterval(float ms)
{
    if (!m_wnd)
        return;
    m_wnd->SetSampInterval(ms);
}

float CFenwyTraceAPI::GetSampInterVal()
{
    if (!m_wnd)
        return {};
    return m_wnd->GetSampInterVal();
}

void CFenwyTraceAPI::SetXSampNumb(int n)
{
    if (!m_wnd)
        return;
    m_wnd->SetXSampNumb(n);
}

void CFenwyTraceAPI::AutoXRange()
{
    if (!m_wnd)
        return;
    m_wnd->AutoXRange();
}

void CFenwyTraceAPI::ClearAllData()
{
    if (!m_wnd)
        return;
    m_wnd->ClearAllData();
}

int CFenwyTraceAPI::OffsetY(int pixels, int index)
{
    if (!m_wnd)
        return {};
    return m_wnd->OffsetY(pixels, index);
}

void CFenwyTraceAPI::GetGridArray(QStringList& texts, int type)
{
    if (!m_wnd)
        return;
    m_wnd->GetGridArray(texts, type);
}

int CFenwyTraceAPI::GetYGridIndex(int index, int& gridIndex)
{
    if (!m_wnd)
        return {};
    return m_wnd->GetYGridIndex(index, gridIndex);
}

void CFenwyTraceAPI::GetSampNumbArray(int* counts)
{
    if (!m_wnd)
        return;
    m_wnd->GetSampNumbArray(counts);
}

void CFenwyTraceAPI::Restore()
{
    if (!m_wnd)
        return;
    m_wnd->Restore();
}

void CFenwyTraceAPI::UpdateWnd()
{
    if (!m_wnd)
        return;
    m_wnd->UpdateWnd();
}

void CFenwyTraceAPI::SetBKColor(COLORREF color)
{
    if (!m_wnd)
        return;
    m_wnd->SetBKColor(color);
}

void CFenwyTraceAPI::ShowName(int show)
{
    if (!m_wnd)
        return;
    m_wnd->ShowName(show);
}

int CFenwyTraceAPI::IsShowName()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsShowName();
}

void CFenwyTraceAPI::ShowMark(int show)
{
    if (!m_wnd)
        return;
    m_wnd->ShowMark(show);
}

int CFenwyTraceAPI::IsShowMark()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsShowMark();
}

void CFenwyTraceAPI::ShowPoint(int show)
{
    if (!m_wnd)
        return;
    m_wnd->ShowPoint(show);
}

int CFenwyTraceAPI::IsShowPoint()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsShowPoint();
}

void CFenwyTraceAPI::SetSteadyCurves(int n)
{
    if (!m_wnd)
        return;
    m_wnd->SetSteadyCurves(n);
}

void CFenwyTraceAPI::ShowAll(int all)
{
    if (!m_wnd)
        return;
    m_wnd->ShowAll(all);
}

int CFenwyTraceAPI::IsShowAll()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsShowAll();
}

void CFenwyTraceAPI::ShowTrigInfo(int show)
{
    if (!m_wnd)
        return;
    m_wnd->ShowTrigInfo(show);
}

int CFenwyTraceAPI::IsShowTrigInfo()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsShowTrigInfo();
}

void CFenwyTraceAPI::SetTrigIndex(int index)
{
    if (!m_wnd)
        return;
    m_wnd->SetTrigIndex(index);
}

void CFenwyTraceAPI::SetTrigTime(int a, int b, int c, int d, int e, int f)
{
    if (!m_wnd)
        return;
    m_wnd->SetTrigTime(a, b, c, d, e, f);
}

void CFenwyTraceAPI::SetTrigSource(QString text)
{
    if (!m_wnd)
        return;
    m_wnd->SetTrigSource(text);
}

void CFenwyTraceAPI::SetTrigFaultCode(QString text)
{
    if (!m_wnd)
        return;
    m_wnd->SetTrigFaultCode(text);
}

void CFenwyTraceAPI::ShowTip(int show)
{
    if (!m_wnd)
        return;
    m_wnd->ShowTip(show);
}

int CFenwyTraceAPI::IsShowTip()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsShowTip();
}

void CFenwyTraceAPI::SetTipStyle(int style)
{
    if (!m_wnd)
        return;
    m_wnd->SetTipStyle(style);
}

void CFenwyTraceAPI::SetDragZoom(int on)
{
    if (!m_wnd)
        return;
    m_wnd->SetDragZoom(on);
}

int CFenwyTraceAPI::IsDragZoomEnable()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsDragZoomEnable();
}

void CFenwyTraceAPI::SetMoveType(int type)
{
    if (!m_wnd)
        return;
    m_wnd->SetMoveType(type);
}

int CFenwyTraceAPI::IsMoveEnable()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsMoveEnable();
}

void CFenwyTraceAPI::SetFFT(int on)
{
    if (!m_wnd)
        return;
    m_wnd->SetFFT(on);
}

int CFenwyTraceAPI::IsFFTEnable()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsFFTEnable();
}

void CFenwyTraceAPI::ShowCursor(int show)
{
    if (!m_wnd)
        return;
    m_wnd->ShowCursor(show);
}

int CFenwyTraceAPI::IsShowCursor()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsShowCursor();
}

void CFenwyTraceAPI::SetWndHandle(QObject* owner)
{
    if (!m_wnd)
        return;
    m_wnd->SetWndHandle(owner);
}

void CFenwyTraceAPI::SaveAsBmpFile(const QString& path)
{
    if (!m_wnd)
        return;
    m_wnd->SaveAsBmpFile(path);
}

std::unique_ptr<BitmapInfo> CFenwyTraceAPI::CreateBitmapInfoStruct(const QImage& bitmap)
{
    if (!m_wnd)
        return {};
    return m_wnd->CreateBitmapInfoStruct(bitmap);
}

void CFenwyTraceAPI::SetZoomType(int type)
{
    if (!m_wnd)
        return;
    m_wnd->SetZoomType(type);
}

void CFenwyTraceAPI::SetZoomRate(float rate)
{
    if (!m_wnd)
        return;
    m_wnd->SetZoomRate(rate);
}

void CFenwyTraceAPI::SetTipBkMode(int mode)
{
    if (!m_wnd)
        return;
    m_wnd->SetTipBkMode(mode);
}

void CFenwyTraceAPI::ShowCursorY(int show)
{
    if (!m_wnd)
        return;
    m_wnd->ShowCursorY(show);
}

int CFenwyTraceAPI::IsYCursorShow()
{
    if (!m_wnd)
        return {};
    return m_wnd->IsYCursorShow();
}

int CFenwyTraceAPI::GetXAxisStyle()
{
    if (!m_wnd)
        return {};
    return m_wnd->GetXAxisStyle();
}

int CFenwyTraceAPI::GetYSegCount()
{
    if (!m_wnd)
        return {};
    return m_wnd->GetYSegCount();
}

void CFenwyTraceAPI::SetXAxisStyle(int style)
{
    if (!m_wnd)
        return;
    m_wnd->SetXAxisStyle(style);
}

void CFenwyTraceAPI::SetXSegCount(int count)
{
    if (!m_wnd)
        return;
    m_wnd->SetXSegCount(count);
}

void CFenwyTraceAPI::SetYSegCount(int count)
{
    if (!m_wnd)
        return;
    m_wnd->SetYSegCount(count);
}

void CFenwyTraceAPI::SetMargin(const TraceRect& margin)
{
    if (!m_wnd)
        return;
    m_wnd->SetMargin(margin);
}

TraceRect CFenwyTraceAPI::GetMargin()
{
    if (!m_wnd)
        return {};
    return m_wnd->GetMargin();
}

void CFenwyTraceAPI::ShowAxes(bool show)
{
    if (!m_wnd)
        return;
    m_wnd->ShowAxes(show);
}

void CFenwyTraceAPI::ShowGird(bool show)
{
    if (!m_wnd)
        return;
    m_wnd->ShowGird(show);
}

void CFenwyTraceAPI::UpdateAxes()
{
    if (!m_wnd)
        return;
    m_wnd->UpdateAxes();
}

void CFenwyTraceAPI::Pan(const QPoint& from, const QPoint& to)
{
    if (!m_wnd)
        return;
    m_wnd->Pan(from, to);
}

void CFenwyTraceAPI::panLength(int dx, int dy)
{
    if (!m_wnd)
        return;
    m_wnd->panLength(dx, dy);
}

void CFenwyTraceAPI::SaveAsBMP(QString path)
{
    if (!m_wnd)
        return;
    m_wnd->SaveAsBMP(path);
}

void CFenwyTraceAPI::CreateBMP(const QString& path, BitmapInfo* info, const QImage& bitmap)
{
    if (!m_wnd)
        return;
    m_wnd->CreateBMP(path, info, bitmap);
}

int CFenwyTraceAPI::AddCurve(const QString& name, const QString& label, const QString& unit, COLORREF color, int a, int b, float c, float d, float e, float f)
{
    if (!m_wnd)
        return {};
    return m_wnd->AddCurve(name, label, unit, color, a, b, c, d, e, f);
}

int CFenwyTraceAPI::AddData(const QString& name, float x, float y)
{
    if (!m_wnd)
        return {};
    return m_wnd->AddData(name, x, y);
}

int CFenwyTraceAPI::AddData(ICurveBase* curve, float x, float y)
{
    if (!m_wnd)
        return {};
    return m_wnd->AddData(curve, x, y);
}
