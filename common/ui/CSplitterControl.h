#pragma once
#include <QPointer>
#include <QWidget>

// A thin bar between two panes; dragging it reports how far its centre
// moved so that the owner can resize the panes on both sides.
class CSplitterControl : public QWidget {
  Q_OBJECT
 public:
  enum Orientation { kVertical = 1, kHorizontal = 2 };
  static constexpr unsigned kNotifyMoved = 0x401;

  explicit CSplitterControl(QWidget* parent = nullptr);

  // Vertical when the rectangle is narrower than high (then 3 pixels wide),
  // else horizontal (3 pixels high). The bar cannot move until SetRange.
  bool Create(const QRect& rect, QWidget* parent, int id);
  void SetRange(int before, int after);
  // The owner that hears of drags (the parent when none is set).
  void SetOwner(QWidget* owner) { m_owner = owner; }

  static void ChangeWidth(QWidget* window, int delta, int mode);
  static void ChangeHeight(QWidget* window, int delta, int mode);

  int GetOrientation() const { return m_orientation; }
  int Minimum() const { return m_min; }
  int Maximum() const { return m_max; }
  int ControlId() const { return m_id; }
  bool IsDragging() const { return m_dragging; }
  // The drag line (shown while dragging), in the parent's coordinates.
  QWidget* DragLine() const { return m_line; }

  // Draws the drag line at the current position.
  virtual void DrawLine(QPainter* painter, int x, int y);

 signals:
  // The drag ended: code kNotifyMoved, delta in pixels (right or down positive).
  void Notify(int id, unsigned code, int delta);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int Centre() const;  // in the parent's coordinates
  void ShowLine(bool show);

  int m_orientation = kVertical;
  int m_id = 0;
  bool m_dragging = false;
  QPoint m_current;  // parent coordinates
  int m_start = 0;
  int m_min = 0, m_max = 0;
  QPointer<QWidget> m_owner;
  QWidget* m_line = nullptr;
};
