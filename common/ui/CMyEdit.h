#pragma once
#include <QLineEdit>

// In-place text editor: Enter and the loss of focus end the edit.
class CMyEdit : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr unsigned kEndEdit = 0x464;
  explicit CMyEdit(QWidget* parent = nullptr);

 signals:
  // Connected queued by the owner: the edit's own handling ends first.
  void PostMessage(unsigned message, int wParam, int lParam);

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
