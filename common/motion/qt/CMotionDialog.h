#pragma once
#include <QDialog>
#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "CWindowCommands.h"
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
  // No drive command queued or running (the watch does not count).
  bool DriveIdle() const { return m_cmds.Idle(); }

 protected:
  template <class T>
  T* Add(int id, T* widget) {
    m_controls.insert(id, widget);
    widget->setObjectName(QString("c%1").arg(id));
    return widget;
  }
  void Tell(const QString& text);
  bool Ask(const QString& text);
  using Context = CWindowCommands::Context;
  // Runs drive work in its turn on the window's command queue and waits for
  // it; false when the window went away meanwhile (the caller must not touch
  // it then) or another such wait runs.
  bool RunDrive(const std::function<void()>& work);
  bool Busy() const { return m_cmds.Waiting(); }
  // A close while a command runs: the command is told to quit (its pauses
  // wake, its remaining steps are skipped) and the window closes after it.
  bool DeferCloseWhileBusy();
  // A hold-to-run press: ends at its next step when its release follows.
  void PostPress(std::function<void(const Context&)> work, std::function<void(bool ran)> done = {});
  // A release, stop, abort or servo-off: never refused, never overtaken by
  // an earlier press; it also wakes the command running. Returns at once.
  void PostStop(std::function<void()> work, std::function<void()> done = {});
  // The keep-alive and watch pass, every restMs between commands, until it
  // returns a motiondrive::Stop code (handed to onEnd) or StopWatch().
  void StartWatch(std::function<int(const Context&)> pass, std::function<void(int code)> onEnd, int restMs = 100);
  void StopWatch();
  // The axis may be moving: the watch found a stop. The stop writes go out
  // first, then the message (over a lost link tried once).
  void StopThenTell(int code, const std::function<void(int tries)>& stop);
  CWindowCommands& Commands() { return m_cmds; }
  // Text of an edit as a whole number; false (after the message) when it
  // is not one.
  bool IntegerOf(int id, int64_t& value);
  // The message of an edit whose text is not a number, the focus back in it.
  void TellNotANumber(int id, const QString& text);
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
  // Ends the checks waited for now: they return false without a message or
  // question (a stop was clicked meanwhile; its must-run write cut their reads).
  void CancelChecks() { m_checksCancelled = true; }

  // Runs once, when the window is first shown: the start-up reads.
  virtual void OnInitDialog() {}
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  MotionTarget m_target;
  MotionForm m_form;
  std::unique_ptr<CThread> m_poll;

 private:
  QHash<int, QWidget*> m_controls;
  CWindowCommands m_cmds{this};
  bool m_closeRequested = false;
  bool m_initialised = false;
  bool m_checksCancelled = false;
};
