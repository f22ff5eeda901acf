#include "AppIcons.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <memory>

static void InitIconResources() { Q_INIT_RESOURCE(tw_icons); }

namespace appicons {
namespace {

QString PathOf(const QString& name) { return QStringLiteral(":/icons/") + name + QStringLiteral(".svg"); }

// Greys a picture for a disabled button, keeping its shape readable.
void MakeDisabled(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      const int a = qAlpha(p);
      if (a == 0) continue;
      // Premultiplied: lighten towards grey and halve the cover.
      const int g = (qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5) / 32;
      const int v = (g + a) / 2;
      line[x] = qRgba(v / 2, v / 2, v / 2, a / 2);
    }
  }
}

class SvgIconEngine : public QIconEngine {
 public:
  explicit SvgIconEngine(QString name) : m_name(std::move(name)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    QImage image = Draw(size, scale);
    if (mode == QIcon::Disabled) MakeDisabled(image);
    return QPixmap::fromImage(image);
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return {side, side};
  }
  QIconEngine* clone() const override { return new SvgIconEngine(m_name); }
  QString key() const override { return QStringLiteral("tw_svg"); }
  bool isNull() override { return !QFile::exists(PathOf(m_name)); }

  QImage Draw(const QSize& size, qreal scale) const {
    const int side = std::max(1, std::min(size.width(), size.height()));
    QImage image(QSize(side, side) * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(PathOf(m_name));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
  }

 private:
  QString m_name;
};

}  // namespace

QIcon Icon(const QString& name) {
  InitIconResources();
  if (name.isEmpty() || !QFile::exists(PathOf(name))) return QIcon();
  return QIcon(new SvgIconEngine(name));
}

QStringList Names() {
  InitIconResources();
  QStringList names;
  for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
    names << file.chopped(4);
  return names;
}

QImage Render(const QString& name, int size, qreal devicePixelRatio) {
  InitIconResources();
  if (!QFile::exists(PathOf(name))) return QImage();
  return SvgIconEngine(name).Draw(QSize(size, size), devicePixelRatio);
}

QIcon FunctionTreeIcon(int image) {
  // Image numbers of the function tree; numbers no item uses share the
  // general picture.
  static const char* const kNames[] = {
      "function-view", "wizard",       "position-jog", "speed-jog",     "torque",      "preset-tasks",
      "preset-speed",  "analog-in",    "analog-out",   "control-mode",  "tree-leaf",   "tree-leaf",
      "tree-leaf",     "tree-leaf",    "tree-leaf",    "tree-leaf",     "tree-leaf",   "realtime-monitor",
      "tree-leaf",     "other",        "tree-leaf",    "tree-leaf",     "gantry",      "dido-status",
      "brake-resistor", "temperature", "network",      "overload",      "backup"};
  if (image < 0 || image >= static_cast<int>(std::size(kNames))) return QIcon();
  return Icon(QString::fromLatin1(kNames[image]));
}

QIcon ParamTreeIcon(int image) {
  static const char* const kNames[] = {"tree-root", "tree-group", "tree-subgroup", "tree-leaf"};
  if (image < 0 || image >= static_cast<int>(std::size(kNames))) return QIcon();
  return Icon(QString::fromLatin1(kNames[image]));
}

}  // namespace appicons
