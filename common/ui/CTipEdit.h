#pragma once
#include <QLineEdit>

// Edit field that shows a grey hint while it is empty and unfocused.
class CTipEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CTipEdit(QWidget* parent = nullptr);
  void SetTipText(const QString& hint);
  QString TipText() const { return m_hint; }
  bool ShowsHint() const { return !m_hint.isEmpty() && text() == m_hint; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void UpdateColors();
  QString m_hint;
  QPalette m_normal;
};
