#include "PngResource.h"

#include <QFile>
#include <QImage>

bool LoadPngResource(QImage* image, int id) {
  if (image == nullptr) return false;
  if (!image->isNull()) *image = QImage();
  QFile file(QStringLiteral(":/png/%1.png").arg(id));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  image->loadFromData(bytes, "PNG");
  return true;
}
