#pragma once
// Keeps the picture a failed probe looked at, beside the test's output.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdlib>

inline void SavePictureOnFailure(const QImage& image, const char* name) {
  if (!::testing::Test::HasFailure()) return;
  const char* root = std::getenv("TW_BINARY_DIR");
  QDir dir(QString::fromLocal8Bit(root ? root : "."));
  dir.mkpath("ui-pictures");
  image.save(dir.filePath(QStringLiteral("ui-pictures/%1.png").arg(name)));
}
