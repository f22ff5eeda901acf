#pragma once
#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

// The FRF window's Bode chart: gain over phase on one logarithmic frequency
// axis, the analysed curve, named comparison curves, the decorations of
// each test type and a read-out that follows the mouse.
class CBodeChartCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CBodeChartCtrl(QWidget* parent = nullptr);

  // The operations the FRF window calls.
  void Clear();
  void AddGainData(float frequency, float gain);
  void AddPhaseData(float frequency, float phase);
  void InvalidatePlot();
  void ShowCloseLoopArea(bool on);
  void ShowBandwidth();
  void Show6DbLine(bool on);
  void ShowAngle30Line(bool on);
  void ShowMargin();
  void ShowGainMaxLimitLabel();
  int GetFirstResonateFrequnce() const;
  int GetSecondResonateFrequnce() const;
  void ShowMarker(bool on);
  void CreateGainLine(const QString& name, uint8_t red, uint8_t green, uint8_t blue, const double* gain,
                      const double* phase, const double* frequency, int count);
  void ShowCompareline(const QString& name, bool show);
  void RemoveCompareline(const QString& name);

  // What a test or a screen looks at.
  int GainPointCount() const { return static_cast<int>(m_gain.size()); }
  int PhasePointCount() const { return static_cast<int>(m_phase.size()); }
  const std::vector<QPointF>& GainPoints() const { return m_gain; }
  const std::vector<QPointF>& PhasePoints() const { return m_phase; }
  bool HasCompareline(const QString& name) const;
  bool IsComparelineVisible(const QString& name) const;
  QColor ComparelineColor(const QString& name) const;
  int ComparelineCount() const { return static_cast<int>(m_lines.size()); }
  bool IsCloseLoopAreaShown() const { return m_closeLoopArea; }
  bool IsBandwidthShown() const { return m_bandwidth; }
  bool Is6DbLineShown() const { return m_line6Db; }
  bool IsAngle30LineShown() const { return m_angle30; }
  bool IsMarginShown() const { return m_margin; }
  bool IsGainMaxLabelShown() const { return m_gainMaxLabel; }
  bool IsMarkerShown() const { return m_marker; }
  int PlotCount() const { return m_plots; }
  QRect GainPane() const;
  QRect PhasePane() const;
  int FrequencyToX(double frequency) const;
  double XToFrequency(int x) const;
  int GainToY(double gain) const;
  int PhaseToY(double phase) const;
  // The frequencies the axis is labelled at, ascending.
  std::vector<double> FrequencyLabels() const;
  double LowestFrequency() const { return m_fLo; }
  double HighestFrequency() const { return m_fHi; }
  // The read-out text at a window x (empty outside the panes or without data).
  QString ReadOutAt(int x) const;

  static const QColor kGainColour;
  static const QColor kPhaseColour;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct CompareLine {
    QString name;
    QColor colour;
    std::vector<QPointF> gain, phase;
    bool visible = true;
  };
  void UpdateRanges();
  double FirstDecade() const;
  void DrawPane(class QPainter& p, const QRect& pane, double lo, double hi, double step, const QString& unit) const;
  void DrawFrequencyAxis(class QPainter& p) const;
  void DrawCurve(class QPainter& p, const QRect& pane, const std::vector<QPointF>& points, bool gain,
                 const QColor& colour, Qt::PenStyle style, bool markers) const;
  void DrawDecorations(class QPainter& p) const;
  void DrawReadOut(class QPainter& p) const;
  const CompareLine* Find(const QString& name) const;
  std::vector<double> Column(const std::vector<QPointF>& points, bool y) const;

  std::vector<QPointF> m_gain, m_phase;
  std::vector<CompareLine> m_lines;
  bool m_closeLoopArea = false, m_bandwidth = false, m_line6Db = false, m_angle30 = false, m_margin = false,
       m_gainMaxLabel = false, m_marker = false;
  int m_plots = 0;
  int m_mouseX = -1;
  double m_fLo = 1.0, m_fHi = 10000.0;
  double m_gLo = -60.0, m_gHi = 20.0, m_gStep = 10.0;
  double m_pLo = -360.0, m_pHi = 90.0, m_pStep = 90.0;
};
