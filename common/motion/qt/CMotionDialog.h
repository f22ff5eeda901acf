#pragma once
#include <QDialog>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "MotionTarget.h"

class CThread;
class QLineEdit;

// What the motion dialogs share: their drive target and form, controls
// found by their ids, message boxes through the prompt service, drive work
// on a worker while the window keeps answering, and the key filter (Enter
// and Escape close nothing).
class CMotionDialog : public QDialog {
  Q_OBJECT

 public:
  CMotionDialog(const MotionTarget& target, MotionForm form, QWidget* parent);
  ~CMotionDialog() override;

  QWidget* Control(int id) const { return m_controls.value(id); }
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  const MotionTarget& Target() const { return m_target; }
  // The text a control shows (edits, labels, buttons).
  QString Text(int id) const;
  MotionForm Form() const { return m_form; }

 protected:
  template <class T>
  T* Add(int id, T* widget) {
    m_controls.insert(id, widget);
    widget->setObjectName(QString("c%1").arg(id));
    return widget;
  }
  void Tell(const QString& text);
  bool Ask(const QString& text);
  // Runs drive work on the command worker; false when the window went away
  // meanwhile (the caller must not touch it then) or another command runs.
  bool RunDrive(const std::function<void()>& work);
  bool Busy() const { return m_busy; }
  // A close while a command runs: the command is told to quit (its pauses
  // wake, its remaining steps are skipped) and the window closes after it.
  bool DeferCloseWhileBusy();
  // The same on the stop worker, for the halt while a command runs.
  bool RunStop(const std::function<void()>& work);
  // Text of an edit as a whole number; false (after the message) when it
  // is not one.
  bool IntegerOf(int id, int64_t& value);
  bool NumberOf(int id, double& value);
  void SetText(int id, const QString& text);
  void SetEnabled(int id, bool on);

  // The servo-ready check, its status read on the command worker; false
  // after its message when the drive is not ready.
  bool CheckServoReady();
  // The checks before the servo goes on: the servo-ready check, the pole
  // identification and the emergency-stop question (whose Yes clears it).
  // False when the action must not go on (the reason has been shown).
  bool ReadyToSwitchOn();

  // Runs once, when the window is first shown: the start-up reads.
  virtual void OnInitDialog() {}
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  MotionTarget m_target;
  MotionForm m_form;
  std::unique_ptr<CThread> m_poll;

 private:
  QHash<int, QWidget*> m_controls;
  std::unique_ptr<CThread> m_cmd, m_stop;
  bool m_busy = false;
  bool m_closeRequested = false;
  bool m_initialised = false;
};
