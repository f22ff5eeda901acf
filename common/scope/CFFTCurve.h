// The resonance analysis's curve: one channel's zero-filled samples with
// its name, colour, ranges and the chart series that shows its spectrum.
// A store of 600,000 values allocated once; adding a value never allocates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "CurvePoints.h"

// A curve as its callers see it, the trace window's curve interface with a
// larger store and the chart series of its spectrum. A curve may be linked
// to a compare curve that mirrors its style, name, label and ranges and is
// shown with it while the link is active.
class CCurveBase {
 public:
  // The screen point of a click.
  struct Pixel {
    int x = 0, y = 0;
  };
  using Point = CurvePoint;

  virtual ~CCurveBase() = default;
  virtual void SetShow(int show) = 0;
  virtual int IsShow() = 0;
  virtual void SetStyle(int style) = 0;
  virtual int GetStyle() = 0;
  virtual int SetName(const std::string& name) = 0;
  virtual std::string GetName() = 0;
  virtual void SetColor(uint32_t colour) = 0;
  virtual uint32_t GetColor() = 0;
  virtual void SetDrawType(int type) = 0;
  virtual int GetDrawType() = 0;
  virtual void SetLineWidth(int width) = 0;
  virtual int GetLineWidth() = 0;
  virtual float GetPointDistance(const Pixel* a, const Pixel* b) = 0;
  virtual void AddValue(float) {}
  // The values added since construction, the last ClearData or the last wrap.
  virtual int GetCount() { return 0; }
  virtual void SetLinkActive(int) {}
  virtual void SetShowTip(int) {}
  virtual int IsShowTip() { return 0; }
  virtual void SetShowLegend(int) {}
  virtual int IsShowLegend() { return 0; }
  virtual void SetDecimals(int) {}
  virtual int GetDecimals() { return 0; }
  virtual int SetLabel(const std::string&) { return 0; }
  virtual std::string GetLabel() { return {}; }
  virtual void SetOwnAxis(int) {}
  virtual int IsOwnAxis() { return 0; }
  virtual float* GetData() { return nullptr; }
  virtual Point* GetPoints() { return nullptr; }
  virtual void SetOrgYRange(float, float) {}
  virtual std::pair<float, float> GetOrgYRange() { return {1000000.0f, -1000000.0f}; }
  virtual void SetYRange(float, float) {}
  virtual std::pair<float, float> GetYRange() { return {1000000.0f, -1000000.0f}; }
  virtual void ResetYRange() {}
  // Whether a click lies on the curve drawn through points first..last.
  virtual bool HitTest(int, int, const Pixel*) { return false; }
  // Clears the valid flag of points first..last.
  virtual void InvalidatePoints(int, int) {}
  virtual void ClearData() {}
  // The compare curve (not owned).
  virtual void SetLinkCurve(CCurveBase*) {}
  virtual CCurveBase* GetLinkCurve() { return nullptr; }
  virtual void* GetSeries() { return nullptr; }
  virtual void SetSeries(void*) {}
};

class CFFTCurve : public CCurveBase {
 public:
  static constexpr int kCapacity = 600000;
  CFFTCurve();

  void SetShow(int show) override;
  int IsShow() override { return m_show; }
  void SetStyle(int style) override;
  int GetStyle() override { return m_style; }
  int SetName(const std::string& name) override;
  std::string GetName() override { return m_name; }
  void SetColor(uint32_t colour) override { m_colour = colour; }
  uint32_t GetColor() override { return m_colour; }
  void SetDrawType(int type) override { m_drawType = type; }
  int GetDrawType() override { return m_drawType; }
  void SetLineWidth(int width) override { m_lineWidth = width; }
  int GetLineWidth() override { return m_lineWidth; }
  float GetPointDistance(const Pixel* a, const Pixel* b) override;
  void AddValue(float v) override;
  int GetCount() override { return m_index; }
  void SetLinkActive(int active) override;
  void SetShowTip(int show) override { m_showTip = show; }
  int IsShowTip() override { return m_showTip; }
  void SetShowLegend(int show) override { m_showLegend = show; }
  int IsShowLegend() override { return m_showLegend; }
  void SetDecimals(int d) override { m_decimals = d; }
  int GetDecimals() override { return m_decimals; }
  int SetLabel(const std::string& label) override;
  std::string GetLabel() override { return m_label; }
  void SetOwnAxis(int own) override { m_ownAxis = own; }
  int IsOwnAxis() override { return m_ownAxis; }
  float* GetData() override { return m_values.get(); }
  Point* GetPoints() override { return m_points.get(); }
  void SetOrgYRange(float max, float min) override;
  std::pair<float, float> GetOrgYRange() override { return m_orgRange; }
  void SetYRange(float max, float min) override;
  std::pair<float, float> GetYRange() override { return m_range; }
  void ResetYRange() override { m_range = m_orgRange; }
  bool HitTest(int first, int last, const Pixel* pt) override;
  void InvalidatePoints(int first, int last) override;
  void ClearData() override;
  void SetLinkCurve(CCurveBase* curve) override { m_link = curve; }
  CCurveBase* GetLinkCurve() override { return m_link; }
  void* GetSeries() override { return m_series; }
  void SetSeries(void* series) override { m_series = series; }

  int GetLinkActive() const { return m_linkActive; }

 private:
  void* m_series = nullptr;  // not owned
  std::unique_ptr<float[]> m_values;
  std::unique_ptr<Point[]> m_points;
  std::string m_name, m_label;
  int m_show = 1, m_showTip = 1, m_style = 0, m_lineWidth = 1, m_decimals = 2, m_showLegend = 1, m_drawType = 0;
  uint32_t m_colour = 255;
  std::pair<float, float> m_orgRange{200.0f, -200.0f}, m_range{200.0f, -200.0f};
  int m_ownAxis = 0;
  int m_index = 0;
  CCurveBase* m_link = nullptr;  // not owned
  int m_linkActive = 0;
};
