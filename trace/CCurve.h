// The trace window's curve: up to 12,000 samples, drawing attributes, the
// reference and displayed Y ranges and the screen points used for hit tests.
#pragma once

#include "ICurveBase.h"

#include <cstddef>
#include <cstdint>

class CCurve : public ICurveBase
{
public:
    CCurve();
    ~CCurve() override;

    CCurve(const CCurve&) = delete;
    CCurve& operator=(const CCurve&) = delete;

    void SetShow(int show) override;
    int IsShow() override { return m_show; }
    void SetStyle(int style) override;
    int GetStyle() override { return m_style; }
    int SetName(QString& name) override;
    QString GetName() override { return m_name; }
    void SetColor(COLORREF color) override { m_color = color; }
    COLORREF GetColor() override { return m_color; }
    void SetDrawType(int type) override { m_drawType = type; }
    int GetDrawType() override { return m_drawType; }
    void SetLineWidth(int width) override { m_lineWidth = width; }
    int GetLineWidth() override { return m_lineWidth; }
    float GetPointDistance(const QPoint* a, const QPoint* b) override;

    void AddValue(float value) override;
    void SetLinkActive(int active) override;
    void SetShowTip(int show) override { m_showTip = show; }
    int IsShowTip() override { return m_showTip; }
    void SetShowLegend(int show) override { m_showLegend = show; }
    int IsShowLegend() override { return m_showLegend; }
    void SetDecimals(int decimals) override { m_decimals = decimals; }
    int GetDecimals() override { return m_decimals; }
    int SetLabel(QString& label) override;
    // Returns the name: the label is stored but the name is what is shown.
    QString GetLabel() override { return m_name; }
    void SetUnit(QString unit) override { m_unit = unit; }
    QString GetUnit() override { return m_unit; }
    void SetOwnAxis(int own) override { m_ownAxis = own; }
    int IsOwnAxis() override { return m_ownAxis; }
    float* GetData() override { return m_samples; }
    CurvePoint* GetPoints() override { return m_points; }
    void SetOrgYRange(float max, float min) override;
    YRangePair GetOrgYRange() override { return m_orgRange; }
    void SetYRange(float max, float min) override;
    YRangePair GetYRange() override { return m_range; }
    void ResetYRange() override { m_range = m_orgRange; }
    bool HitTest(int first, int last, const QPoint* pt) override;
    void InvalidatePoints(int first, int last) override;
    void ClearData() override;
    void SetLinkCurve(ICurveBase* curve) override { m_link = curve; }
    ICurveBase* GetLinkCurve() override { return m_link; }

    int GetLinkActive() const { return m_linkActive; }
    int GetWriteIndex() const { return m_writeIndex; }
    // Counts changes of the samples (added values, clearing): a drawing of
    // the curve stays right while this and its look are unchanged.
    std::uint64_t GetDataVersion() const { return m_dataVersion; }
    // Unique to this curve in the process, also after it is deleted.
    std::uint64_t GetSerial() const { return m_serial; }

private:
    // Samples and screen points share one anonymous mapping: its pages are
    // zero and take no memory until written, whatever the allocator would
    // do with a block this size.
    void* m_store = nullptr;
    std::size_t m_storeBytes = 0;
    float* m_samples = nullptr;
    CurvePoint* m_points = nullptr;
    QString m_name;
    QString m_label;
    QString m_unit;
    int m_show = 1;
    int m_showTip = 1;
    int m_style = 0;
    int m_lineWidth = 1;
    int m_decimals = 3;
    int m_showLegend = 1;
    int m_drawType = 0;
    COLORREF m_color = 255;
    YRangePair m_orgRange{200.0f, -200.0f};
    YRangePair m_range{200.0f, -200.0f};
    int m_ownAxis = 0;
    int m_linkActive = 0;
    ICurveBase* m_link = nullptr;
    int m_writeIndex = 0;
    std::uint64_t m_dataVersion = 0;
    std::uint64_t m_serial = 0;
};
