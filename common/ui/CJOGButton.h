#pragma once
#include <QPushButton>

// Push button that tells its parent when it is pressed and when released,
// so the motor can run exactly while the user holds it.
class CJOGButton : public QPushButton {
  Q_OBJECT
 public:
  static constexpr unsigned kPressed = 0x201;
  static constexpr unsigned kReleased = 0x202;

  explicit CJOGButton(QWidget* parent = nullptr, int controlId = 0);
  int ControlId() const { return m_id; }
  void SetControlId(int id) { m_id = id; }

 signals:
  // Sent at once: wParam = control id in the low word, notification code in the high word.
  void Command(unsigned wParam);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int m_id;
};
