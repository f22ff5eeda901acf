#include "CPictureCtrl.h"

#include <QFile>
#include <QImage>
#include <QPainter>

CPictureCtrl::CPictureCtrl(QWidget* parent) : QWidget(parent) {}

bool CPictureCtrl::LoadFromResource(const QString& module, unsigned id) {
  m_error = kNoError;
  m_present = false;
  m_stream.clear();
  QFile file(QStringLiteral("%1/%2.png").arg(module).arg(id));
  if (!file.exists()) {
    m_error = kNotFound;
    update();
    return false;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    m_error = kReadFailed;
    update();
    return false;
  }
  QByteArray bytes = file.readAll();
  if (bytes.isEmpty()) {
    m_error = kEmpty;
    update();
    return false;
  }
  m_stream = bytes;
  m_present = true;
  update();
  repaint();
  return true;
}

void CPictureCtrl::paintEvent(QPaintEvent*) {
  if (!m_present) return;
  QImage img = QImage::fromData(m_stream, "PNG");
  if (img.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect(), img);
}
