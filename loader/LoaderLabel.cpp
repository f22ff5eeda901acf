#include "LoaderLabel.h"

#include <QPainter>

namespace {
uint32_t ToColorRef(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}
} // namespace

CLabel::CLabel(QWidget* parent) : QLabel(parent), m_textColor(ToColorRef(palette().color(QPalette::ButtonText)))
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
}

QColor CLabel::TextColor() const
{
    return QColor(static_cast<int>(m_textColor & 0xFF), static_cast<int>((m_textColor >> 8) & 0xFF),
                  static_cast<int>((m_textColor >> 16) & 0xFF));
}

void CLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(TextColor());
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}
