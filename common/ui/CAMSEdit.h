#pragma once
#include <QColor>
#include <QLineEdit>

// Edit field that keeps its text filtered (a derived class decides what it
// may hold) and carries its own background and text colours.
class CAMSEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CAMSEdit(QWidget* parent = nullptr);

  // Sets the window text, keeping only what the filter allows.
  void SetWindowText(const QString& text);
  virtual void ApplyFilteredText();
  virtual QString GetFilteredText() const { return text(); }
  virtual bool AcceptsCharacter(QChar c) const { return true; }

  void SetBackgroundColor(const QColor& color);
  QColor BackgroundColor() const { return m_background; }
  bool HasBackground() const { return m_background.isValid(); }
  // 0 leaves the text colour alone.
  void SetTextColorRef(uint32_t colorRef);
  // Bit 0 forces the colour handling even without a background colour.
  void SetColorFlags(unsigned flags);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ApplyColors();
  QColor m_background;
  uint32_t m_textColor = 0;
  unsigned m_flags = 0;
};
