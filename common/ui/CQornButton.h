#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <array>
#include <cstdint>

// Owner-drawn push button: gradient background, colours by state, up to
// four state pictures and nine text-and-picture layouts. A click posts the
// button's own messages to its parent, chosen by the range of its id.
class CQornButton : public QPushButton {
  Q_OBJECT
 public:
  enum State { kNormal = 0, kFocused = 1, kPressed = 2, kDisabled = 3 };
  static constexpr unsigned kMsgClicked = 0x402;
  static constexpr unsigned kMsgTool = 0x401;
  static constexpr unsigned kMsgPanel = 0x4C8;

  explicit CQornButton(QWidget* parent = nullptr, int controlId = 0);

  int m_shape = 0;
  int m_borderStyle = 0;
  int m_fillMode = 0;
  int m_layout = 0;
  int m_borderWidth = 1;
  int m_textAlign = 0;
  bool m_picturesEnabled = false;
  bool m_noBorders = false;  // the flat no-border style of the base button
  bool m_drawFocus = true;
  uint32_t m_gradientTop = 0xFFFFFF;
  uint32_t m_gradientBottom = 0xFFFFFF;
  std::array<uint32_t, 4> m_fill{0xFFFFFF, 0xFAFAFA, 0xFAFAFA, 0xDEDEDE};
  std::array<uint32_t, 4> m_textColor{0xB7512C, 0xB7512C, 0xB7512C, 0xC0C0C0};
  std::array<uint32_t, 4> m_border{0xD4742E, 0xD4742E, 0xD4742E, 0xC0C0C0};
  QFont m_font;

  void UpdateShapeRegion();
  void CreateStateBitmaps();
  void LoadStateBitmap(const QString& path, int state);
  bool HasStateBitmap(int state) const { return m_hasBitmap[state] && !m_bitmaps[state].isNull(); }

  int ControlId() const { return m_id; }
  // Drawing state: pressed, else focused, else disabled, else normal.
  int StateIndex() const;
  // y of each gradient line for a height (at most 255 lines).
  static std::vector<double> GradientLines(int height);

 signals:
  void PostMessage(unsigned message, int wParam, int lParam);

 protected:
  void paintEvent(QPaintEvent* event) override;
  virtual void OnFillBackground(QPainter& p, const QRect& r);
  virtual void OnDrawBorder(QPainter& p, const QRect& r, int state);
  virtual void OnDrawText(QPainter& p, const QRect& r, const QString& text, int state);

 private:
  void OnClicked();
  int m_id;
  std::array<QImage, 4> m_bitmaps;
  std::array<bool, 4> m_hasBitmap{};
};
