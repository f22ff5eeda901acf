#pragma once
#include <QComboBox>

// In-place choice list: the user's choice and the loss of focus end the edit.
class CMyComboBox : public QComboBox {
  Q_OBJECT
 public:
  static constexpr unsigned kEndChoice = 0x465;
  explicit CMyComboBox(QWidget* parent = nullptr);

 signals:
  // wParam 1: a choice was made; 0: the list lost the focus.
  void PostMessage(unsigned message, int wParam, int lParam);

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};
