// Text and cell helpers of the plot's drawing.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

namespace plottext {

// The plot's point font ("Arial", 8 or 9 points).
inline QFont PointFont(int points) {
  QFont f("Arial");
  f.setPointSize(points);
  return f;
}

// A cell given by its edges, right and bottom exclusive.
inline QRect Cell(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

// A text placed in a cell, vertically centred and never clipped.
inline void Text(QPainter& p, int l, int t, int r, int b, int align, const QString& s) {
  p.drawText(Cell(l, t, r, b), align | Qt::AlignVCenter | Qt::TextDontClip, s);
}

}  // namespace plottext
