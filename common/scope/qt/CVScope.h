// The oscilloscope's plot: up to four analog channels in one plot
// rectangle, the DI and DO signals in 20-pixel lanes below it and a compare
// recording over the same axes; grid, axis numbers, titles, trigger mark,
// two cursor pairs and the value read-out at the mouse. It paints straight
// from its channel records; a long recording is thinned to one min-max span
// per pixel column and curve. The owner drives it through its public state
// and the time-window operations, then asks for a repaint.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "CChannel.h"
#include "ScopeLiveChannels.h"

class CMyEdit;
class InterfaceWordDataAgent;
class QPainter;

struct ScopeRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

class CVScope : public QWidget {
  Q_OBJECT
 public:
  explicit CVScope(QWidget* parent = nullptr);
  ~CVScope() override;

  // Takes a recording's channels 1-4 (samples, names, precision; ranges
  // fitted to the samples) and its bit channels; `live` keeps what the plot
  // held.
  void TakeRecording(ScopeLiveChannels& live);

  // Layout, mapping and time window.
  void CalcLayout();
  void CalcLayout(int width, int height);
  int GetSampleCount() const;
  void SetXSpan(int samplesPerDivision);
  void SetXRange(int last, int first);
  void ScrollBack(int n);
  void ScrollForward(int n);
  void SetXStart(int first);
  int SampleToX(double index) const;
  static int ValueToY(double v, double minimum, double maximum, const ScopeRect& r);
  int XToSample(int x) const;
  static double YToValue(int y, double minimum, double maximum, const ScopeRect& r);

  // Drawing into any painter of the plot's size (the screen's off-screen
  // picture, the bitmap export, tests and benchmarks).
  void DrawAll(QPainter& p, int width, int height);
  QImage Render() const;

  // Cursors and read-outs.
  void ResetCursors();
  void GetCursorIndices(int& a, int& b) const;
  void GetCursorValues(const CChannel& channel, double& valueB, double& valueA) const;
  bool HasControlWordChannel() const;
  bool HasStatusWordChannel() const;

  // Zoom view and export.
  void SetZoomMode(bool on);
  // Writes the plot as a BMP file; an empty text on success, else the reason.
  QString SaveBitmap(const QString& path);
  int OnEditCommit();
  CMyEdit* RangeEditor() const { return m_pEdit; }
  // The zoom by a rubber band from (x0, y0) to (x1, y1), as a drag in zoom view ends.
  void ZoomToRect(QRect band);

  // State (public, as the view, the settings card and the cursor panel use it).
  // The live records (channels 1-4, DI, DO); a stream appends to them in place.
  ScopeLiveChannels m_live;
  std::array<CChannel, 4>& m_ch = m_live.ch;
  CDIDOChannel& m_di = m_live.di;
  CDIDOChannel& m_do = m_live.dout;
  std::array<CChannel, 4> m_cmp;
  CDIDOChannel m_cmpDi, m_cmpDo;
  int m_editChannel = 0;
  int m_editEnd = -1;
  int m_penWidth = 1;
  int m_showCompare = 0;
  int m_first = 0, m_last = 100;
  double m_zoomFirst = 0.0, m_zoomLast = 100.0;
  double m_samplePeriod = 0.125;
  ScopeRect m_plot, m_digital;
  int m_vCursorA = 0, m_vCursorB = 0;
  int m_hCursorB = 0, m_hCursorA = 0;
  int m_dragged = 0;
  int m_cursorLock = 0;
  int m_zoomView = 0;
  int m_resonancePick = 0;
  uint32_t m_background = 0;  // 0x00BBGGRR
  int m_cursorMode = 0;
  int m_readout = 0;
  int m_mouseX = 0, m_mouseY = 0;
  int m_gridStyle = 0;
  InterfaceWordDataAgent* m_wordMonitor = nullptr;
  int m_triggerMark = 0;
  int m_triggerPos = 0;
  int m_firstSample = 0;
  // Off: every sample is drawn (for comparison); on: one span per pixel column.
  bool m_columnEnvelope = true;

 signals:
  void CursorMoved();         // cursors dragged, zoomed with cursors on, right button with cursors on
  void RightButton();         // right button pressed in the plot
  // A range picked for the resonance analysis: names, colours and each
  // channel's samples one after the other.
  void ResonanceRange(const std::vector<std::string>& names, const std::vector<uint32_t>& colours,
                      const std::vector<float>& samples, double samplePeriodMs);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int ZoomXToSampleRaw(int x) const;
  double SpanFirst() const { return m_zoomView ? m_zoomFirst : m_first; }
  double SpanLast() const { return m_zoomView ? m_zoomLast : m_last; }
  const double* RangeOf(const CChannel& c) const { return m_zoomView ? c.m_zoomRange : c.m_range; }
  int LaneBase(int lane) const { return m_digital.bottom - 20 * lane - 5; }
  int DiLanes() const;
  int DoLanes() const;
  void DrawTimeGrid(QPainter& p);
  void DrawFixedGrid(QPainter& p);
  void DrawZoomTimeGrid(QPainter& p);
  void DrawVerticalGridLine(QPainter& p, int x);
  void TimeLine(QPainter& p, int x, bool label, double ms, const QColor& colour, int decimals = 1);
  void DrawValueGrid(QPainter& p);
  void DrawDigitalGrid(QPainter& p);
  void DrawTitles(QPainter& p);
  void DrawSignalNames(QPainter& p);
  void DrawCurves(QPainter& p);
  void DrawBitChannels(QPainter& p);
  void DrawLane(QPainter& p, const CDIDOChannel& set, int k, int lane, uint32_t colour, int start, int end, bool includeEnd,
                const std::vector<int>& xs);
  int m_drawStart = 0;
  void Stroke(QPainter& p, const QPolygon& poly, uint32_t colour);  // first index of the x table a lane is drawn with
  void DrawTriggerMark(QPainter& p);
  void DrawCursors(QPainter& p);
  void DrawReadout(QPainter& p, int width);
  void OpenRangeEditor(int channel, int end, const QRect& cell);
  void AlignZoomGrids();
  void PickResonance(QRect band);

  CMyEdit* m_pEdit = nullptr;
  QPoint m_pressAt;
  bool m_banding = false;
  QRect m_band;
};

// Colour 0x00BBGGRR as Qt's.
QColor ScopeColour(uint32_t rgb);
// The colour itself where text in it reads well on the background; else the
// same hue darkened (or lightened on a dark background) until it does.
QColor ReadableTextColour(const QColor& colour, const QColor& background);
