// The icon set: every picture renders at the ribbon's sizes and at 200 %,
// no two commands share a picture, and disabled buttons show a greyed one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <set>

#include "AppIcons.h"

namespace {

// Share of pixels the picture covers (alpha above half).
double Cover(const QImage& image) {
  int covered = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) covered += qAlpha(image.pixel(x, y)) > 127;
  return double(covered) / (image.width() * image.height());
}

TEST(Icons, EveryPictureIsLegibleAtRibbonSizesAndAtTwiceTheScale) {
  const QStringList names = appicons::Names();
  ASSERT_GE(names.size(), 60);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    for (int size : {16, 24, 32}) {
      const QImage image = appicons::Render(name, size);
      ASSERT_EQ(image.size(), QSize(size, size));
      // Neither an empty square nor a filled block.
      const double cover = Cover(image);
      EXPECT_GT(cover, 0.10) << size;
      EXPECT_LT(cover, 0.92) << size;
    }
    // At 200 % the picture is drawn anew at twice the pixels, not scaled up.
    const QImage twice = appicons::Render(name, 16, 2.0);
    EXPECT_EQ(twice.size(), QSize(32, 32));
    EXPECT_EQ(twice.devicePixelRatio(), 2.0);
    QImage plain = appicons::Render(name, 32);
    plain.setDevicePixelRatio(2.0);
    EXPECT_EQ(twice, plain);
    const QIcon icon = appicons::Icon(name);
    ASSERT_FALSE(icon.isNull());
    const QImage normal = icon.pixmap(QSize(32, 32)).toImage();
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    EXPECT_NE(normal, disabled);
  }
  EXPECT_TRUE(appicons::Icon("no-such-picture").isNull());
  EXPECT_TRUE(appicons::Render("no-such-picture", 16).isNull());
}

TEST(Icons, EachPictureIsItsOwnAndTheTreesHaveTheirImages) {
  std::set<QByteArray> seen;
  for (const QString& name : appicons::Names()) {
    const QImage image = appicons::Render(name, 32).convertToFormat(QImage::Format_ARGB32);
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    EXPECT_TRUE(seen.insert(bytes).second) << name.toStdString() << " looks like another picture";
  }
  for (int i = 0; i <= 28; ++i) EXPECT_FALSE(appicons::FunctionTreeIcon(i).isNull()) << i;
  EXPECT_TRUE(appicons::FunctionTreeIcon(29).isNull());
  for (int i = 0; i <= 3; ++i) EXPECT_FALSE(appicons::ParamTreeIcon(i).isNull()) << i;
  EXPECT_TRUE(appicons::ParamTreeIcon(4).isNull()) << "the fifth level has no picture";
}

// A sheet of every picture at 16, 24, 32 and 64 pixels for the artifacts.
TEST(Icons, ContactSheetForTheArtifacts) {
  const char* binary = std::getenv("TW_BINARY_DIR");
  if (!binary) GTEST_SKIP() << "no build folder";
  const QString folder = QString::fromLocal8Bit(binary) + "/artifacts";
  QDir().mkpath(folder);
  const QStringList names = appicons::Names();
  const int columns = 4, cell = 300, row = 72;
  QImage sheet(columns * cell, ((names.size() + columns - 1) / columns) * row, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  QFont font = p.font();
  font.setPixelSize(11);
  p.setFont(font);
  for (int i = 0; i < names.size(); ++i) {
    const int x = (i % columns) * cell + 4, y = (i / columns) * row + 4;
    int at = x;
    for (int size : {16, 24, 32, 64}) {
      p.drawImage(at, y, appicons::Render(names[i], size));
      at += size + 6;
    }
    p.setPen(Qt::black);
    p.drawText(at, y + 12, names[i]);
  }
  p.end();
  EXPECT_TRUE(sheet.save(folder + "/icons.png"));
}

}  // namespace
