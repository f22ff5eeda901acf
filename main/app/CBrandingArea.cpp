#include "CBrandingArea.h"

#include <QBitmap>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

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
