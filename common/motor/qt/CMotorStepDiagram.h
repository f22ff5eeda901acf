#pragma once
#include <QColor>
#include <QStringList>
#include <QWidget>
#include <vector>

// The wizard's step diagram: three labelled rounded boxes in a row joined
// by arrows; the current step's box light green, the others light grey.
class CMotorStepDiagram : public QWidget {
  Q_OBJECT
 public:
  static const QColor kGrey, kGreen;

  explicit CMotorStepDiagram(QWidget* parent = nullptr);
  void SetBoxColour(int box, const QColor& colour);
  QColor BoxColour(int box) const;
  // A box's rectangle (left, top, right, bottom in container units).
  static QRect BoxRect(int box);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QStringList m_labels;
  std::vector<QColor> m_colours;
};
