#pragma once
#include <QImage>
#include <QWidget>

#include "HomingModes.h"

// The picture frame of the homing dialogs: the chosen method's motion drawn
// as a sketch of the axis (origin, start direction, the turn at a limit and
// where homing ends), scaled into the frame at (5, 5).
class CHomingPicture : public QWidget {
  Q_OBJECT

 public:
  explicit CHomingPicture(QWidget* parent = nullptr);
  // The picture of a method row; a null row clears it.
  void SetRow(const HomingModeItem* row);
  const QImage& Image() const { return m_image; }
  int PictureId() const { return m_id; }

  // The drawing of a row, 360 x 150 pixels.
  static QImage Draw(const HomingModeItem& row);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
  int m_id = 0;
};
