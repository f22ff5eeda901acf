#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QFontMetrics;

// Owner-drawn static text: background colour (or a dropped bitmap
// stretched over the control) and word-wrapped text, drawn off-screen.
class CxStatic : public QWidget {
  Q_OBJECT
 public:
  // Static styles kept from the control's template.
  static constexpr unsigned kSsCenter = 0x1;
  static constexpr unsigned kSsRight = 0x2;
  static constexpr unsigned kSsNoPrefix = 0x80;
  static constexpr unsigned kSsCenterImage = 0x200;
  static constexpr unsigned kSsEndEllipsis = 0x4000;
  static constexpr unsigned kSsPathEllipsis = 0x8000;
  static constexpr unsigned kSsEllipsisMask = 0xC000;

  explicit CxStatic(QWidget* parent = nullptr);

  // Low colour and background colour (COLORREF); the second is what shows.
  void SetBkColor(uint32_t low, uint32_t background);
  void SetText(const QString& text);
  QString Text() const { return m_text; }
  void SetStaticStyle(unsigned style) { m_style = style; update(); }
  void SetTextColor(uint32_t colorRef);
  QColor BackgroundColor() const { return m_background; }
  bool HasPicture() const { return !m_picture.isNull(); }
  QSize PictureSize() const { return m_picture.size(); }
  // Loads a dropped bitmap file (".bmp", any case); false when refused.
  bool DropFiles(const QStringList& files);

  // The lines the text is drawn in for a width.
  static QStringList SplitLines(const QString& text, int width, const QFontMetrics& metrics);

  virtual void DrawItem(QPainter& painter);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QString m_text;
  QColor m_textColor;
  QColor m_background;
  uint32_t m_low = 0, m_high = 0;
  unsigned m_style = 0;
  QImage m_picture;
  bool m_multiLine = true;
};
