#pragma once
#include <QColor>
#include <QPoint>
#include <QWidget>
#include <array>

// One seven-segment digit (0-F). Dragging sideways steps the value; it wraps
// at its limits and reports wraps and changes of the shown value.
class Clcd7 : public QWidget {
  Q_OBJECT
 public:
  static constexpr unsigned kCarry = 0x401;
  static constexpr unsigned kBorrow = 0x402;
  static constexpr unsigned kChanged = 0x403;
  enum Segment { a, d, g, f, e, b, c };

  explicit Clcd7(QWidget* parent = nullptr, int controlId = 0);

  int m_value = 0;
  int m_min = 0;
  int m_max = 9;
  int m_thickness = 0;
  int m_gap = 1;
  QColor m_on{0, 0, 0};
  QColor m_off{100, 100, 100};

  int ControlId() const { return m_id; }
  // Lit segments of a value (none outside 0-15), in the order a d g f e b c.
  static std::array<bool, 7> SegmentsOf(int value);
  // Corner points of a segment for a w x h digit with thickness t and gap.
  static std::vector<QPoint> SegmentPolygon(int segment, int w, int h, int t, int gap);

 signals:
  void PostMessage(unsigned message, int wParam, int lParam);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Post(unsigned message);
  int m_id;
  int m_lastPainted = 0;
  bool m_firstPaint = true;
  QPoint m_dragRef;
};
