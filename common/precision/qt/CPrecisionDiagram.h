#pragma once
#include <QWidget>

#include "CompensationTable.h"

// The measurement page's pictures, drawn by the program. The run diagram
// shows the axis with the start and end points and the points between
// them, the overrun distances beyond both ends, the range the compensation
// table covers and the run path out and back. The transmission diagram
// (ball screw) shows the motor, the gear pair N/M and the screw of pitch P
// that moves the load, with the formula of the load travel per revolution.
class CPrecisionDiagram : public QWidget {
  Q_OBJECT
 public:
  enum Kind { kRunPath, kTransmission };

  CPrecisionDiagram(Kind kind, precision::AxisKind axis, QWidget* parent = nullptr);
  Kind DiagramKind() const { return m_kind; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintRunPath(class QPainter& p) const;
  void PaintTransmission(class QPainter& p) const;

  Kind m_kind;
  precision::AxisKind m_axis;
};
