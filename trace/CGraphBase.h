// The operations of a trace window. CGraphWnd implements them; the ones it
// leaves alone keep the neutral defaults below.
#pragma once

#include "BmpWriter.h"
#include "ICurveBase.h"
#include "TraceTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class CGraphBase : public QWidget
{
    Q_OBJECT
public:
    explicit CGraphBase(QWidget* parent = nullptr) : QWidget(parent) {}
    ~CGraphBase() override = default;

    virtual int GetCurveCount() = 0;
    virtual int Remove(const QString& name) = 0;
    virtual int Remove(unsigned index) = 0;
    virtual void RemoveAll() = 0;
    virtual ICurveBase* GetCurve(QString name) = 0;
    virtual ICurveBase* GetCurve(unsigned index) = 0;
    virtual int GetIndex(const ICurveBase* curve) = 0;
    virtual void SetZoomType(int type) = 0;
    virtual void SetMoveType(int type) = 0;
    virtual void SetZoomRate(float rate) = 0;
    virtual void Restore() = 0;
    virtual void UpdateWnd() = 0;

    virtual ICurveBase* CreateNewCurve(QString&, int) { return nullptr; }
    virtual ICurveBase* CreateCmpCurve(int) { return nullptr; }
    virtual void AddDataLen() {}
    virtual int GetCurDataLen() { return 0; }
    virtual void SetCurDataLen(int) {}
    virtual int OffsetY(int, int) { return 0; }
    virtual void ShowTrigInfo(int) {}
    virtual int IsShowTrigInfo() { return 0; }
    virtual void ShowTip(int) {}
    virtual int IsShowTip() { return 0; }
    virtual void SetTipStyle(int) {}
    virtual void SetBKColor(COLORREF) {}
    virtual void SetTipBkMode(int) {}
    virtual void ShowMark(int) {}
    virtual int IsShowMark() { return 0; }
    virtual void ShowName(int) {}
    virtual int IsShowName() { return 0; }
    virtual void ShowPoint(int) {}
    virtual int IsShowPoint() { return 0; }
    virtual void SetDragZoom(int) {}
    virtual int IsDragZoomEnable() { return 0; }
    virtual void SetFFT(int) {}
    virtual int IsFFTEnable() { return 0; }
    virtual int IsMoveEnable() { return 0; }
    virtual void ShowCursor(int) {}
    virtual int IsShowCursor() { return 0; }
    virtual void ShowCursorY(int) {}
    virtual int IsYCursorShow() { return 0; }
    virtual void SetXSampNumb(int) {}
    virtual void SetSampInterval(float) {}
    virtual float GetSampInterVal() { return 0.0f; }
    virtual void ClearAllData() {}
    virtual void SetTrigIndex(int) {}
    virtual void SetTrigTime(int, int, int, int, int, int) {}
    virtual void SetTrigSource(QString) {}
    virtual void SetTrigFaultCode(QString) {}
    virtual float* GetTimeData() { return nullptr; }
    virtual void SetWndHandle(QObject*) {}
    virtual void AutoRange(int, int) {}
    virtual void AutoRange(ICurveBase*) {}
    virtual void AutoRange(int) {}
    virtual void AutoXRange() {}
    virtual void SetYRange(int, float) {}
    virtual void GetGridArray(QStringList&, int) {}
    virtual void GetSampNumbArray(int*) {}
    virtual int GetYGridIndex(int, int&) { return 0; }
    virtual void SaveAsBmpFile(const QString&) {}
    virtual int AddCurve(const QString&, const QString&, const QString&, COLORREF, int, int, float, float, float,
                         float)
    {
        return 0;
    }
    virtual int AddData(ICurveBase*, float, float) { return 0; }
    virtual int AddData(const QString&, float, float) { return 0; }
    virtual void Pan(const QPoint&, const QPoint&) {}
    virtual void panLength(int, int) {}
    virtual void ShowAxes(bool) {}
    virtual void ShowGird(bool) {}
    virtual void UpdateAxes() {}
    virtual void SaveAsBMP(QString) {}
    virtual std::unique_ptr<BitmapInfo> CreateBitmapInfoStruct(const QImage&) { return nullptr; }
    virtual void CreateBMP(const QString&, BitmapInfo*, const QImage&) {}
    virtual void SetMargin(const TraceRect&) {}
    virtual TraceRect GetMargin() { return TraceRect{}; }
    virtual void SetXAxisStyle(int) {}
    virtual int GetXAxisStyle() { return 0; }
    virtual void SetXSegCount(int) {}
    virtual void SetYSegCount(int) {}
    virtual int GetYSegCount() { return 0; }
    virtual void ShowAll(int) {}
    virtual int IsShowAll() { return 0; }
};
