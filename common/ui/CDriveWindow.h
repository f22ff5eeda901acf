#pragma once
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "CWindowCommands.h"

class QWidget;

// What every window that talks to a drive shares, whatever its widget class
// (dialog, card, page): its controls found by their ids, its message boxes
// through the prompt service, its typed fields read by the one strict reader
// with the one set of messages, and its drive work in order on its command
// queue. Drive work never waits on the window's thread: a step that needs a
// result goes on in the completion, which runs on the window's thread after
// the work, and only while the window exists.
//
// The window class derives from its widget class first and from this second,
// and hands itself to the constructor. A window deleted without being
// closed hears nothing more from its own widgets once its destructor has
// run: its close writes belong in that destructor.
class CDriveWindow {
 public:
  using Context = CWindowCommands::Context;

  explicit CDriveWindow(QWidget* window);
  virtual ~CDriveWindow();
  CDriveWindow(const CDriveWindow&) = delete;
  CDriveWindow& operator=(const CDriveWindow&) = delete;

  QWidget* Control(int id) const { return m_controls.value(id); }
  template <class T>
  T* ControlAs(int id) const;
  // The text a control shows (edits, labels, buttons).
  QString Text(int id) const;
  void SetText(int id, const QString& text);
  void SetEnabled(int id, bool on);

  CWindowCommands& Commands() { return m_cmds; }
  // No drive command queued or running and none of their completions still
  // to run (a watch does not count). A completion that posts the next step
  // of a chain keeps the window busy until the chain's end. Windows with
  // work of their own beside the queue add it.
  virtual bool DriveIdle() const { return m_cmds.Idle() && m_completions == 0; }

  // The messages of a typed field that is not wholly one finite number of
  // its kind.
  static QString NotAnInteger();  // "请输入一个整数。"
  static QString NotANumber();    // "请输入一个数字。"

 protected:
  template <class T>
  T* Add(int id, T* widget);

  void Tell(const QString& text, const QString& caption = QString());
  void Tell(const std::string& text) { Tell(QString::fromStdString(text)); }
  bool Ask(const QString& text, const QString& caption = QString());

  // A field's text as a whole number within [low, high] or as a number:
  // otherwise false after message (the field's, or the default one) with
  // the focus back in the field, and nothing is to be sent. Windows whose
  // message must wait (an edit losing the focus to a hold-to-run button)
  // override Refuse.
  bool IntegerOf(int id, int64_t& value, int64_t low = INT64_MIN, int64_t high = INT64_MAX,
                 const QString& message = QString());
  bool NumberOf(int id, double& value, const QString& message = QString());
  virtual void Refuse(int id, const QString& message);

  // Drive work in its turn on the window's queue; then, when given, runs on
  // the window's thread after it, only while the window exists. Returns at
  // once.
  void RunDrive(std::function<void()> work, std::function<void()> then = {});
  void RunDrive(std::function<void(const Context&)> work, std::function<void()> then);
  // A hold-to-run press: ends at its next step when a release follows.
  void PostPress(std::function<void(const Context&)> work, std::function<void(bool ran)> done = {});
  // A release, stop, abort or servo-off: never refused, never overtaken by
  // an earlier press; it also tells the command running to quit.
  void PostStop(std::function<void()> work, std::function<void()> done = {});
  // A release or stop that ends only confirmed by the drive or as a lost
  // link: work(tries) is true once the drive took it. Tried first with
  // firstTries (few, so that a silent drive is known within about a second);
  // then done(confirmed) on the window's thread. Not confirmed, it stays
  // owed and goes out again, ahead of the window's later commands, until
  // the drive takes it: the window must then stop as over a lost link
  // (keep-alive off, its servo-off as owed commands, its message).
  void PostOwed(std::function<bool(int tries)> work, std::function<void(bool confirmed)> done = {},
                int firstTries = CDriveCommands::kOwedFirstTries);
  // The first stop over a lost link, owed as PostOwed, ahead of other
  // windows' work on the line: tell (the window's message) runs on the
  // window's thread, while it exists, as soon as its first request has
  // left for the drive (or its first try has ended, where the drive access
  // does not tell), not after a silent drive's reply time-out.
  void PostOwedThenTell(std::function<bool(int tries)> work, std::function<void()> tell, int firstTries);
  // The keep-alive and watch pass between commands, every restMs, until it
  // returns non-zero (handed to onEnd) or StopWatch(). The pass refers to
  // nothing of the window but through ctx.Report: the window's end does not
  // wait for a pass running.
  void StartWatch(std::function<int(const Context&)> pass, std::function<void(int code)> onEnd, int restMs = 100);
  void StopWatch() { m_cmds.StopWatch(); }

  QWidget* Window() const { return m_window; }

  // The hold-to-run buttons still held tell their releases now. A window
  // whose releases are plain drive work calls this first in its destructor:
  // deleted while the hand holds a button, the release reaches the window
  // while it is whole and goes out ahead of its close writes.
  void EndHolds();

 private:
  // The completion as handed to the queue: counted until it has run.
  std::function<void()> Counted(std::function<void()> then);

  QWidget* m_window;
  QHash<int, QWidget*> m_controls;
  int m_completions = 0;  // on the window's thread only
  CWindowCommands m_cmds;
};

template <class T>
T* CDriveWindow::ControlAs(int id) const {
  return qobject_cast<T*>(Control(id));
}

template <class T>
T* CDriveWindow::Add(int id, T* widget) {
  m_controls.insert(id, widget);
  widget->setObjectName(QString("c%1").arg(id));
  return widget;
}
