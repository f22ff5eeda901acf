#pragma once
#include <QColor>

#include "TStackedDialog.h"

class QScrollBar;

// The scrollable white container that hosts the settings cards.
class CCardContainerDlg : public TStackedDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6822;
  // Scroll requests of the bars (the classic SB_ codes).
  enum Request { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4,
                 kThumbTrack = 5, kTop = 6, kBottom = 7 };
  static constexpr int kWheelPageScroll = -1;

  struct ScrollState {
    int min = 0, max = 100, page = 10, pos = 0;
  };
  struct ScrollStep {
    bool moves = false;
    int newPos = 0;
    int pixels = 0;  // content movement, positive right or down
  };
  // One scroll request on a bar at the given state.
  static ScrollStep ComputeScroll(bool vertical, int request, const ScrollState& state, int thumb = 0);
  // Line (or page) requests that one wheel message sends: count and request.
  static std::pair<int, int> WheelRequests(int delta, int wheelLines);

  explicit CCardContainerDlg(QWidget* parent = nullptr);

  void OnHScroll(int request, int thumb = 0);
  void OnVScroll(int request, int thumb = 0);
  void OnMouseWheel(int delta);
  virtual void ForwardSizeToActivePage(int sizeType, int width, int height);

  const ScrollState& HorizontalState() const { return m_h; }
  const ScrollState& VerticalState() const { return m_v; }
  // Content offset from scrolling, in pixels.
  QPoint ContentOffset() const { return m_offset; }
  // Lines per wheel notch (the desktop's setting unless a test sets it).
  void SetWheelLines(int lines) { m_wheelLines = lines; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Scroll(bool vertical, int request, int thumb);
  void ScrollContent(int dx, int dy);
  void SyncBars();
  void PlaceBars();

  ScrollState m_h, m_v;
  QScrollBar* m_hBar = nullptr;
  QScrollBar* m_vBar = nullptr;
  QPoint m_offset;
  int m_wheelLines;
  QColor m_background{255, 255, 255};
};
