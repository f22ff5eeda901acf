#pragma once
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <vector>

// The gantry wizard's step diagram: one box per step, left to right, joined
// by arrows. The boxes' geometry follows the screen's resolution.
class CGantryStepDiagram : public QWidget {
  Q_OBJECT
 public:
  CGantryStepDiagram(const QStringList& labels, int dpiX, int dpiY, QWidget* parent = nullptr);
  // Index of the box under a point of this widget, -1 when none.
  int BoxAt(const QPoint& p) const;
  QRect Box(int i) const { return m_boxes.at(static_cast<size_t>(i)); }
  QSize sizeHint() const override;

 signals:
  void Clicked(int box);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QStringList m_labels;
  std::vector<QRect> m_boxes;
};
