// The one entry point of the trace window library: creates a trace window
// inside a parent widget, hands out its curves and forwards every operation
// to it. Deleting the object destroys the window and all of its curves.
//
// Calls are not synchronised: they must come from the thread that owns the
// window, or be ordered with that thread by the caller.
#pragma once

#include "BmpWriter.h"
#include "ICurveBase.h"
#include "TraceTypes.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class CGraphWnd;
class QObject;
class QWidget;

class CFenwyTraceAPI
{
public:
    CFenwyTraceAPI();
    virtual ~CFenwyTraceAPI();

    // A copy would have to share the one window; copies are refused.
    CFenwyTraceAPI(const CFenwyTraceAPI&) = delete;
    CFenwyTraceAPI& operator=(const CFenwyTraceAPI&) = delete;

    // Type 0 creates a new window (a window created before is destroyed);
    // any other type creates the stored window object again. The rectangle
    // is in the parent's client coordinates. The class name, identifier and
    // context are not used: the window's control identifier is always 21000.
    int CreateWaveWnd(unsigned type, const QString& className, const QString& windowName, std::uint32_t style,
                      const TraceRect& rect, QWidget* parent, unsigned id = 0, void* context = nullptr);
    int IsCreated() const { return m_created; }
    QWidget* GetWaveWnd() const;
    void UpdateWndSize(const TraceRect& rect);

    void SetAutoRangeType(int type) { m_autoRangeType = type; }
    void AutoRange(int index);
    void AutoRange(ICurveBase* curve);
    void SetYRange(int index, float unitsPerDivision);

    int GetCurveCount();
    ICurveBase* CreateNewCurve(QString& name, int type = 0);
    ICurveBase* CreateCmpCurve(int index);
    int Remove(unsigned index);
    int Remove(const QString& name);
    void RemoveAll();
    ICurveBase* GetCurve(unsigned index);
    ICurveBase* GetCurve(QString name);
    int GetIndex(const ICurveBase* curve);
    void AddDataLen();
    int GetCurDataLen();
    void SetCurDataLen(int n);
    float* GetTimeData();
    void SetSampInterval(float ms);
    float GetSampInterVal();
    void SetXSampNumb(int n);
    void AutoXRange();
    void ClearAllData();
    int OffsetY(int pixels, int index);
    void GetGridArray(QStringList& texts, int type = 0);
    int GetYGridIndex(int index, int& gridIndex);
    void GetSampNumbArray(int* counts);
    void Restore();
    // The first n curves are expected to stay unchanged over the next
    // repaints: their drawing is kept and reused while it still fits.
    void SetSteadyCurves(int n);
    void UpdateWnd();
    void SetBKColor(COLORREF color);
    void ShowName(int show);
    int IsShowName();
    void ShowMark(int show);
    int IsShowMark();
    void ShowPoint(int show);
    int IsShowPoint();
    void ShowAll(int all);
    int IsShowAll();
    void ShowTrigInfo(int show);
    int IsShowTrigInfo();
    void SetTrigIndex(int index);
    void SetTrigTime(int a, int b, int c, int d, int e, int f);
    void SetTrigSource(QString text);
    void SetTrigFaultCode(QString text);
    void ShowTip(int show);
    int IsShowTip();
    void SetTipStyle(int style);
    void SetDragZoom(int on);
    int IsDragZoomEnable();
    void SetMoveType(int type);
    int IsMoveEnable();
    void SetFFT(int on);
    int IsFFTEnable();
    void ShowCursor(int show);
    int IsShowCursor();
    // Receiver of the posted notifications 2024 and 2025 (TraceMessageEvent).
    void SetWndHandle(QObject* owner);
    void SaveAsBmpFile(const QString& path);
    std::unique_ptr<BitmapInfo> CreateBitmapInfoStruct(const QImage& bitmap);

    // Kept for callers written against the full interface; they do nothing
    // or give a fixed result.
    void SetZoomType(int type);
    void SetZoomRate(float rate);
    void SetTipBkMode(int mode);
    void ShowCursorY(int show);
    int IsYCursorShow();
    int GetXAxisStyle();
    int GetYSegCount();
    void SetXAxisStyle(int style);
    void SetXSegCount(int count);
    void SetYSegCount(int count);
    void SetMargin(const TraceRect& margin);
    TraceRect GetMargin();
    void ShowAxes(bool show);
    void ShowGird(bool show);
    void UpdateAxes();
    void Pan(const QPoint& from, const QPoint& to);
    void panLength(int dx, int dy);
    void SaveAsBMP(QString path);
    void CreateBMP(const QString& path, BitmapInfo* info, const QImage& bitmap);
    int AddCurve(const QString& name, const QString& label, const QString& unit, COLORREF color, int a, int b,
                 float c, float d, float e, float f);
    int AddData(const QString& name, float x, float y);
    int AddData(ICurveBase* curve, float x, float y);

    // The window object itself, for callers inside the library and tests.
    CGraphWnd* Window() const;

private:
    int m_autoRangeType = 0;
    QPointer<CGraphWnd> m_wnd;
    int m_created = 0;
};
