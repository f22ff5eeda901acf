// Text and cell helpers of the plot's drawing.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

#include "SuiteFonts.h"

namespace plottext {

// The plot's point fonts (Arial, 8 or 9 points, through the suite's font mapping).
inline QFont PointFont(int points) {
  static const QFont f8 = tw::SuiteFont(QStringLiteral("Arial"), 8);
  static const QFont f9 = tw::SuiteFont(QStringLiteral("Arial"), 9);
  return points <= 8 ? f8 : f9;
}

// A cell given by its edges, right and bottom exclusive.
inline QRect Cell(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

// A text placed in a cell, vertically centred and never clipped.
inline void Text(QPainter& p, int l, int t, int r, int b, int align, const QString& s) {
  p.drawText(Cell(l, t, r, b), align | Qt::AlignVCenter | Qt::TextDontClip, s);
}

}  // namespace plottext
