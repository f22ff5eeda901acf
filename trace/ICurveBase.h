// A named signal of a trace window, as callers see it. The trace window
// creates, owns and deletes every curve it hands out.
#pragma once

#include "TraceTypes.h"

#include <QPoint>
#include <QString>

class ICurveBase
{
public:
    virtual ~ICurveBase() = default;

    virtual void SetShow(int show) = 0;
    virtual int IsShow() = 0;
    virtual void SetStyle(int style) = 0;
    virtual int GetStyle() = 0;
    virtual int SetName(QString& name) = 0;
    virtual QString GetName() = 0;
    virtual void SetColor(COLORREF color) = 0;
    virtual COLORREF GetColor() = 0;
    virtual void SetDrawType(int type) = 0;
    virtual int GetDrawType() = 0;
    virtual void SetLineWidth(int width) = 0;
    virtual int GetLineWidth() = 0;
    virtual float GetPointDistance(const QPoint* a, const QPoint* b) = 0;

    virtual void ReservedA(int, int) {}
    virtual void AddValue(float) {}
    virtual void SetLinkActive(int) {}
    virtual void SetShowTip(int) {}
    virtual int IsShowTip() { return 0; }
    virtual void SetShowLegend(int) {}
    virtual int IsShowLegend() { return 0; }
    virtual void SetDecimals(int) {}
    virtual int GetDecimals() { return 0; }
    virtual int SetLabel(QString&) { return 0; }
    virtual QString GetLabel() { return QString(); }
    virtual void SetUnit(QString) {}
    virtual QString GetUnit() { return QString(); }
    virtual void SetOwnAxis(int) {}
    virtual int IsOwnAxis() { return 0; }
    virtual float* GetData() { return nullptr; }
    virtual CurvePoint* GetPoints() { return nullptr; }
    virtual void SetOrgYRange(float, float) {}
    virtual YRangePair GetOrgYRange() { return {1000000.0f, -1000000.0f}; }
    virtual void SetYRange(float, float) {}
    virtual YRangePair GetYRange() { return {1000000.0f, -1000000.0f}; }
    virtual void ResetYRange() {}
    virtual int ReservedB(int, int) { return 0; }
    virtual bool HitTest(int, int, const QPoint*) { return false; }
    virtual void InvalidatePoints(int, int) {}
    virtual void ClearData() {}
    virtual void SetLinkCurve(ICurveBase*) {}
    virtual ICurveBase* GetLinkCurve() { return nullptr; }

    // Kept free for later use; nothing calls them.
    virtual int Reserved0(int, int) { return 0; }
    virtual void Reserved1(float) {}
    virtual float Reserved2() { return 0.0f; }
    virtual void Reserved3(float) {}
    virtual float Reserved4() { return 0.0f; }
    virtual void Reserved5(float) {}
    virtual float Reserved6() { return 0.0f; }
    virtual void Reserved7(float) {}
    virtual float Reserved8() { return 0.0f; }
    virtual void Reserved9(int) {}
    virtual int Reserved10() { return 0; }
    virtual void Reserved11(int) {}
    virtual int Reserved12() { return 1; }
    virtual void Reserved13(const QString&) {}
    virtual QString Reserved14() { return QString(); }
    virtual void Reserved15(const QString&) {}
    virtual QString Reserved16() { return QString(); }
    virtual int Reserved17() { return 0; }
};
