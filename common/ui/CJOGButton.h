#pragma once
#include <QPushButton>
#include <functional>

// Push button that tells its parent when it is pressed and when released,
// so the motor can run exactly while the user holds it.
//
// A press is told only when the left mouse button is really down as the
// press is delivered, the button is visible and enabled and its window is
// not blocked by a modal window. A press told is released at the first of:
// the mouse release, the window blocked by a modal window, the focus or the
// window's activation lost, the button hidden, disabled or destroyed, the
// mouse grab lost (the release delivered elsewhere), the application no
// longer active. Exactly one release per press told, never one without.
class CJOGButton : public QPushButton {
  Q_OBJECT
 public:
  static constexpr unsigned kPressed = 0x201;
  static constexpr unsigned kReleased = 0x202;

  explicit CJOGButton(QWidget* parent = nullptr, int controlId = 0);
  ~CJOGButton() override;
  int ControlId() const { return m_id; }
  void SetControlId(int id) { m_id = id; }
  // A press was told and its release not yet.
  bool Held() const { return m_held || m_releaseDue; }
  // A hold still on, or its release not yet told, is told released now:
  // for a window going away, from its destructor while its parts are whole.
  void ReleaseNow();

  // For the checks an edit makes when it loses the focus: when the focus
  // goes to a JOG button with the left button down, its press is on its way
  // and a message box opened now would swallow its release. That press then
  // starts nothing and tell runs after it (in context's next turn of the
  // event loop); otherwise tell runs at once. True when tell was put off.
  static bool TellAfterPress(QObject* context, std::function<void()> tell);

 signals:
  // Sent at once: wParam = control id in the low word, notification code in the high word.
  void Command(unsigned wParam);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool MayPress() const;
  void Tell(unsigned code);
  // The hold ends by the hand: the release is told at once.
  void Release();
  // The hold ends by what the window or the program does (hidden,
  // disabled, blocked, deactivated): the release is told in the next turn
  // of the event loop, outside the code that did it, and always before a
  // later press.
  void ReleaseSoon();
  void TellDueRelease();
  void EndHold();

  int m_id;
  bool m_held = false;        // a press told, its hold going on
  bool m_releaseDue = false;  // the hold ended, its release not yet told
  bool m_blocked = false;     // the window is blocked by a modal window
  bool m_refuse = false;      // the press on its way starts nothing
};
