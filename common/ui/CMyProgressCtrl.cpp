#include "CMyProgressCtrl.h"

#include <QPainter>

CMyProgressCtrl::CMyProgressCtrl(QWidget* parent) : QProgressBar(parent) {}

// The position is divided by the range's width as it stands (the lower
// bound is not taken from it); an empty range shows nothing.
int CMyProgressCtrl::Percent(int lower, int upper, int position) {
  if (upper == lower) return 0;
  return static_cast<int>(static_cast<double>(position) / (upper - lower) * 100);
}

int CMyProgressCtrl::BarWidth(int lower, int upper, int position, int width) {
  if (upper == lower) return 0;
  return static_cast<int>(static_cast<double>(position) / (upper - lower) * width);
}

QString CMyProgressCtrl::PercentText() const {
  int pos = value() < minimum() ? minimum() : value();
  return QStringLiteral("%1%").arg(Percent(minimum(), maximum(), pos));
}

void CMyProgressCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int lower = minimum(), upper = maximum();
  const int pos = value() < lower ? lower : value();
  QRect r = rect();
  p.fillRect(r, palette().color(QPalette::Button));
  int bar = BarWidth(lower, upper, pos, r.width());
  if (bar > 0) p.fillRect(QRect(r.left(), r.top(), bar, r.height()), QColor(128, 128, 255));
  QFont font(QStringLiteral("宋体"));
  font.setPointSize(12);
  p.setFont(font);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("%1%").arg(Percent(lower, upper, pos)));
}
