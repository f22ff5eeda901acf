#include "DisplayDpi.h"

#include <QWidget>

namespace displaydpi {

namespace {
std::function<QPoint(const QWidget*)>& Source() {
  static std::function<QPoint(const QWidget*)> source;
  return source;
}
}  // namespace

QPoint Of(const QWidget* widget) {
  if (Source()) return Source()(widget);
  return widget ? QPoint(widget->logicalDpiX(), widget->logicalDpiY()) : QPoint(96, 96);
}

void SetSource(std::function<QPoint(const QWidget*)> source) { Source() = std::move(source); }

}  // namespace displaydpi
