#pragma once
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>

// Static text with its own text colour, background and font, or a centred icon.
class CLabel : public QLabel {
  Q_OBJECT
 public:
  // Static styles that decide the text layout.
  static constexpr unsigned kSsCenter = 0x1;
  static constexpr unsigned kSsRight = 0x2;
  static constexpr unsigned kSsCenterImage = 0x200;
  static constexpr int kTransparent = 1;
  static constexpr int kOpaque = 2;

  explicit CLabel(QWidget* parent = nullptr);

  void SetTextColor(const QColor& color) { m_textColor = color; update(); }
  void SetBkColor(const QColor& color) { m_bkColor = color; update(); }
  void SetBkMode(int mode) { m_bkMode = mode; update(); }
  void SetLabelFont(const QFont& font) { m_font = font; update(); }
  void SetTextOffset(int x, int y) { m_offset = QPoint(x, y); update(); }
  void SetIcon(const QPixmap& icon) { m_icon = icon; update(); }
  void SetStaticStyle(unsigned style) { m_style = style; update(); }

  QColor TextColor() const { return m_textColor; }
  QColor BkColor() const { return m_bkColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_textColor;
  QColor m_bkColor;
  int m_bkMode = kOpaque;
  QFont m_font;
  QPoint m_offset;
  QPixmap m_icon;
  unsigned m_style = 0;
};
