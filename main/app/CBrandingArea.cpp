#include "CBrandingArea.h"

#include <QBitmap>
#include <QFileInfo>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>

#include "ColorRef.h"
#include "CSysParam.h"

namespace {
void DrawCentred(QPainter& p, const QRect& box, const QString& text, int pointSizeTenths) {
  QFont font("Arial");
  font.setPointSizeF(pointSizeTenths / 10.0);
  p.setFont(font);
  p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}
}  // namespace

CBrandingArea::CBrandingArea(const CBrandingInfo& branding, QWidget* parent) : QMdiArea(parent), m_branding(branding) {
  setBackground(Qt::NoBrush);
}

void CBrandingArea::CascadeChildren() {
  const QSize area = viewport()->size();
  const int w = std::min(area.width(), std::max(area.width() * 3 / 4, 640));
  const int h = std::min(area.height(), std::max(area.height() * 3 / 4, 400));
  const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 4;
  int i = 0;
  for (QMdiSubWindow* child : subWindowList(QMdiArea::StackingOrder)) {
    if (!child->isVisible() || child->isMinimized()) continue;
    if (child->isMaximized()) child->showNormal();
    int x = i * step, y = i * step;
    // Start again at the corner rather than leave the area.
    if (x + w > area.width() || y + h > area.height()) {
      i = 0;
      x = y = 0;
    }
    child->setGeometry(x, y, w, h);
    child->raise();
    ++i;
  }
}

void CBrandingArea::ArrangeIcons() {
  const QSize area = viewport()->size();
  int x = 0, y = -1;
  for (QMdiSubWindow* child : subWindowList(QMdiArea::CreationOrder)) {
    if (!child->isVisible() || !child->isMinimized()) continue;
    const QSize size = child->size();
    if (y < 0) y = area.height() - size.height();
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      y -= size.height();
    }
    child->move(x, y);
    x += size.width();
  }
}

void CBrandingArea::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect client = viewport()->rect();
  const int w = client.width(), c = w / 2, t = client.top();
  p.fillRect(client, ColorFromRef(m_branding.BgColor));
  p.setPen(ColorFromRef(m_branding.FontColor));
  DrawCentred(p, QRect(QPoint(c - 300, t + 50), QPoint(c + 300, t + 110)),
              QString::fromStdString(m_branding.SoftwareDescription), m_branding.FontSize);
  DrawCentred(p, QRect(QPoint(c - 75, t + 120), QPoint(c + 75, t + 150)), QString::fromStdString(m_branding.Version),
              150);
  if (m_branding.ShowOwner) {
    DrawCentred(p, QRect(QPoint(c - 275, t + 160), QPoint(c + 275, t + 190)),
                m_copyright, 100);
    const QString file = QString::fromStdString(CSysParam::GetExePath()) + "logo.png";
    QImage logo(QFileInfo::exists(file) ? file : QStringLiteral(":/png/6087.png"));
    if (!logo.isNull()) {
      QPixmap pixmap = QPixmap::fromImage(logo);
      pixmap.setMask(QBitmap::fromImage(logo.createMaskFromColor(qRgb(128, 128, 0), Qt::MaskInColor)));
      const int dw = std::min(logo.width(), w * 60 / 100);
      const int dh = std::min(logo.height(), client.height() * 60 / 100);
      const int x = std::max(0, (w - dw) / 2);
      const int y = std::max(0, t + 240);
      p.drawPixmap(QRect(x, y, dw, dh), pixmap);
    }
  }
  p.end();
  QMdiArea::paintEvent(event);
}
