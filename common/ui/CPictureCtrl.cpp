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
  m_image = QImage();
  m_present = true;
  update();
  repaint();
  return true;
}

void CPictureCtrl::SetPicture(const QImage& image) {
  m_error = kNoError;
  m_stream.clear();
  m_image = image;
  m_present = !image.isNull();
  update();
}

void CPictureCtrl::paintEvent(QPaintEvent*) {
  if (!m_present) return;
  const QImage img = m_stream.isEmpty() ? m_image : QImage::fromData(m_stream, "PNG");
  if (img.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect(), img);
}
