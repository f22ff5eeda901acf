// The trace window: a child window that shows up to 12,000 samples of any
// number of curves over a common time axis, with automatic Y ranges, zoom,
// pan, a scroll bar, cursors with their dialog, a read-out box and export of
// the last painted image as a bitmap file.
#pragma once

#include "CCursorDlg.h"
#include "CGraphBase.h"
#include "CursorInfo.h"
#include "CurveLayer.h"

#include <QFont>
#include <QImage>
#include <QPointer>

#include <vector>

class QPainter;
class QScrollBar;

class CGraphWnd : public CGraphBase
{
    Q_OBJECT
public:
    static constexpr int kControlId = 21000;
    static constexpr int kScrollBarId = 21001;
    static constexpr int kScrollBarHeight = 20;
    static constexpr int kBottomMargin = 40;

    CGraphWnd();
    ~CGraphWnd() override;

    CGraphWnd(const CGraphWnd&) = delete;
    CGraphWnd& operator=(const CGraphWnd&) = delete;

    // Creates the window inside the parent at rect (parent client coordinates).
    bool Create(const QString& className, const QString& windowName, std::uint32_t style, const TraceRect& rect,
                QWidget* parent, unsigned id = 0, void* context = nullptr);
    int IsCreated() const { return m_created; }
    int GetDlgCtrlID() const { return m_created ? kControlId : 0; }

    // Curve list.
    int GetCurveCount() override;
    int Remove(const QString& name) override;
    int Remove(unsigned index) override;
    void RemoveAll() override;
    ICurveBase* GetCurve(QString name) override;
    ICurveBase* GetCurve(unsigned index) override;
    int GetIndex(const ICurveBase* curve) override;
    ICurveBase* CreateNewCurve(QString& name, int) override;
    ICurveBase* CreateCmpCurve(int index) override;

    // Switches.
    void SetZoomType(int type) override { m_zoomType = type; }
    void SetMoveType(int type) override { m_moveType = type; }
    void SetZoomRate(float rate) override;
    void ShowTrigInfo(int show) override { m_showTrigInfo = show; }
    int IsShowTrigInfo() override { return m_showTrigInfo; }
    void ShowTip(int show) override;
    int IsShowTip() override { return m_showTip; }
    void SetTipStyle(int style) override { m_tipStyle = style; }
    void SetBKColor(COLORREF color) override { m_bkColor = color; }
    void SetTipBkMode(int mode) override { m_tipBkMode = mode; }
    void ShowMark(int show) override;
    int IsShowMark() override { return m_showMark; }
    void ShowName(int show) override;
    int IsShowName() override { return m_showName; }
    void ShowPoint(int show) override;
    int IsShowPoint() override { return m_showPoint; }
    void SetDragZoom(int on) override { m_dragZoom = on; }
    int IsDragZoomEnable() override { return m_dragZoom; }
    void SetFFT(int on) override { m_fft = on; }
    int IsFFTEnable() override { return m_fft; }
    int IsMoveEnable() override { return m_moveType != 0 ? 1 : 0; }
    void ShowCursor(int show) override;
    int IsShowCursor() override { return m_cursorShown; }
    void ShowCursorY(int) override { update(); }
    void ShowAll(int all) override { m_showAll = all; }
    int IsShowAll() override { return m_showAll; }
    void SetWndHandle(QObject* owner) override { m_owner = owner; }

    // Data length and time axis.
    void Restore() override;
    void UpdateWnd() override;
    void AddDataLen() override;
    int GetCurDataLen() override { return m_dataLen; }
    void SetCurDataLen(int n) override;
    void SetXSampNumb(int n) override;
    void SetSampInterval(float ms) override { m_interval = ms; }
    float GetSampInterVal() override { return m_interval; }
    void ClearAllData() override;
    float* GetTimeData() override { return m_time.get(); }
    void AutoXRange() override;

    // Trigger.
    void SetTrigIndex(int index) override { m_trigIndex = index; }
    void SetTrigTime(int a, int b, int c, int d, int e, int f) override;
    void SetTrigSource(QString text) override { m_trigSource = text; }
    void SetTrigFaultCode(QString text) override { m_faultCode = text; }

    // Y ranges.
    int OffsetY(int pixels, int index) override;
    void AutoRange(int index, int) override;
    void AutoRange(ICurveBase* curve) override;
    void AutoRange(int index) override;
    void SetYRange(int index, float unitsPerDivision) override;
    void GetGridArray(QStringList& texts, int) override;
    void GetSampNumbArray(int* counts) override;
    int GetYGridIndex(int index, int& gridIndex) override;

    // Bitmap export of the last painted image.
    void SaveAsBmpFile(const QString& path) override;
    std::unique_ptr<BitmapInfo> CreateBitmapInfoStruct(const QImage& bitmap) override;

    // State that callers and tests read back.
    float GetXStart() const { return m_xStart; }
    float GetXEnd() const { return m_xEnd; }
    float GetHomeXStart() const { return m_homeStart; }
    float GetHomeXEnd() const { return m_homeEnd; }
    int GetViewSize() const { return m_viewSize; }
    int IsZoomed() const { return m_zoomed; }
    int GetSelectedCurve() const { return m_selected; }
    int GetCompareCount() const { return m_cmpCount; }
    int GetCursorKind() const { return m_cursorKind; }
    int GetCursorLock() const { return m_cursorLock; }
    float GetZoomRate() const { return m_zoomRate; }
    QString GetTrigTime() const { return m_trigTime; }
    int GetLeftMargin() const { return m_leftMargin; }
    int GetAxisColumnWidth() const { return m_axisColumn; }
    QRect GetPlotClip() const { return PlotClip(); }
    const QFont& GetLabelFont() const { return m_font9; }
    int GetRightMargin() const { return m_rightMargin; }
    int GetTopMargin() const { return m_topMargin; }
    // Cursor offsets in pixels: A, B, upper and lower.
    int GetCursorOffset(int which) const;
    const QImage& GetFrameImage() const { return m_frame; }
    CCursorDlg* GetCursorDlg() { return &m_cursorDlg; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    const XCursorArray& GetLastVerticalRows() const { return m_lastXRows; }
    const YCursorArray& GetLastHorizontalRows() const { return m_lastYRows; }
    // Text lines of the last read-out box, the X line first.
    const QStringList& GetLastReadOut() const { return m_lastReadOut; }
    // Samples drawn per curve in the last paint (after thinning), for tests.
    int GetLastDrawnCount() const { return m_lastDrawnCount; }
    // Draws long curves as one min/max envelope per pixel column (default);
    // off draws every point of the polyline, the reference for the benchmark.
    void SetColumnEnvelope(bool on) { m_envelope = on; }
    // The first n curves are expected to stay as they are over the next
    // repaints (the older runs of an overlay): their drawing is kept and
    // reused while they and the view are unchanged, so a repaint draws only
    // the curves after them. 0 (the default) keeps nothing.
    void SetSteadyCurves(int n);
    int GetSteadyCurves() const { return m_steadyCurves; }
    // Leading curves the last paint took from the kept drawing, for tests.
    int GetLastReusedCount() const { return m_lastReused; }

    // Text of a value on an own Y axis.
    static QString AxisValueText(double v);

    // Nearest sample index of a time.
    int NearestSample(float t) const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    // Geometry.
    int W() const { return m_clientW; }
    int H() const { return m_clientH; }
    int PlotW() const { return W() - m_rightMargin - m_leftMargin; }
    int PlotH() const { return H() - m_topMargin - kBottomMargin; }
    int TimeToX(double t) const;
    int ValueToY(double v, const YRangePair& r) const;
    bool InPlot(const QPoint& p) const;
    bool InDrawing(const QPoint& p) const;

    void FollowNewest();
    void CreateLayers();
    void Redraw();
    QRect PlotClip() const;
    std::vector<ICurveBase*> OwnAxisCurves() const;
    void UpdateSideMargins();
    void DrawOwnAxes(QPainter& p);
    void DrawTimeLabels(QPainter& p);
    void DrawTrigBanner(QPainter& p);
    int CountLegend();
    void DrawLegend(QPainter& p, int rows);
    void DrawFrame(QPainter& p);
    void DrawGrid(QPainter& p);
    void DrawCurves(QPainter& p);
    void DrawZoomRect(QPainter& p);
    void DrawCursors(QPainter& p);
    void BuildVerticalTable();
    void BuildHorizontalTable();
    void DrawReadOut(QPainter& p);
    void DrawName(QPainter& p, const QString& name, int x, int y, COLORREF color);

    bool IsCompare(int index) const;
    void CurveMaxMin(ICurveBase* curve, float& max, float& min) const;
    float Interpolate(const float* data, float t) const;
    void RectZoom(const QPoint& p1, const QPoint& p2);
    void PanBy(const QPoint& s, const QPoint& p);
    void DragCursor(const QPoint& p);
    int FindGrip(const QPoint& p);
    void CancelDrag();
    void PostOwner(int message);
    void DetachLinksTo(ICurveBase* curve);

    // Scroll bar.
    void SetScrollRange();
    void UpdateScrollPos();
    void ViewFromPosition(int pos);
    void OnScrollAction(int action);
    void OnCursorDlgNotify(int code);

    int m_created = 0;
    CCursorDlg m_cursorDlg;
    QScrollBar* m_scrollBar = nullptr;
    int m_scrollMax = 0;   // last scroll unit, (data length - 1) / 20
    int m_scrollPage = 0;  // scroll units one view spans
    QString m_xUnit = QStringLiteral("[ms]");
    QPointer<QObject> m_owner;
    int m_viewSize = 1000;
    float m_interval = 1.0f;
    int m_clientW = 0;
    int m_clientH = 0;
    int m_leftMargin = 50;
    int m_rightMargin = 50;
    int m_topMargin = 20;
    std::vector<ICurveBase*> m_curves;
    QPoint m_lastMouse;
    QPoint m_dragStart;
    int m_selected = -1;
    int m_showMark = 0;
    int m_showTrigInfo = 0;
    int m_showName = 1;
    int m_showPoint = 0;
    int m_dragZoom = 0;
    int m_moveType = 0;
    int m_zoomType = 1;
    float m_zoomRate = 1.1f;
    int m_showTip = 0;
    int m_fft = 0;
    std::unique_ptr<float[]> m_time;
    int m_dataLen = 0;
    COLORREF m_gridColor = TraceRgb(100, 100, 100);
    COLORREF m_bkColor = TraceRgb(0, 0, 0);
    COLORREF m_textColor = TraceRgb(255, 255, 255);
    QImage m_frame;  // the last composed picture
    float m_xEnd = 0.0f;
    float m_xStart = 0.0f;
    float m_homeEnd = 0.0f;
    float m_homeStart = 0.0f;
    int m_zoomed = 0;
    int m_cursorShown = 0;
    int m_cursorKind = 2;
    int m_offsetA = 0;
    int m_offsetB = 0;
    int m_offsetUpper = 0;
    int m_offsetLower = 0;
    int m_cursorLock = 0;
    int m_lockedDx = 0;
    int m_lockedDy = 0;
    int m_buttonDown = 0;
    int m_mouseAction = 0;
    int m_trigIndex = -1;
    QString m_trigTime;
    QString m_trigSource;
    QString m_faultCode;
    int m_ctrlHeld = 0;
    int m_cmpCount = 0;
    int m_tipBkMode = 0;
    int m_tipStyle = 1;
    int m_showAll = 0;

    QFont m_font9;
    QFont m_font10;
    int m_axisColumn = 65;  // width of one own-axis column, from the font's metrics
    bool m_envelope = true;
    int m_lastDrawnCount = 0;
    int m_steadyCurves = 0;
    int m_lastReused = 0;
    CCurveLayer m_layer;
    XCursorArray m_lastXRows;
    YCursorArray m_lastYRows;
    QStringList m_lastReadOut;
};
