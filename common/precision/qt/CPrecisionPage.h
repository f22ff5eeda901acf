#pragma once
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "CWindowCommands.h"
#include "PrecisionTarget.h"

class CThread;

// What the two precision pages share: the target, controls found by their
// ids, message boxes through the prompt service, drive work of a command on
// a worker while the window keeps painting, and the key filter (Enter and
// Escape close nothing).
class CPrecisionPage : public QWidget {
  Q_OBJECT
 public:
  CPrecisionPage(const PrecisionTarget& target, QWidget* parent);
  ~CPrecisionPage() override;
  QWidget* Control(int id) const { return m_controls.value(id); }
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  QString Text(int id) const;
  // The state lamp: a green dot when on, a grey one when off.
  static QPixmap StateLamp(bool on);
  const PrecisionTarget& Target() const { return m_target; }
  precision::DriveLink& Drive() const { return *m_target.drive; }

 protected:
  template <class T>
  T* Add(int id, T* w) {
    m_controls.insert(id, w);
    w->setObjectName(QString("c%1").arg(id));
    return w;
  }
  void Tell(const QString& text);
  // Drive work in its turn on the page's command queue, waited for; false
  // when the page went away meanwhile or another such wait runs.
  bool RunDrive(const std::function<void()>& work);
  // A hold-to-run press; a release, stop or servo-off that must run (never
  // refused, never overtaken by an earlier press). Both return at once.
  void PostPress(std::function<void()> work);
  void PostStop(std::function<void()> work, std::function<void()> done = {});
  CWindowCommands& Commands() { return m_cmds; }
  bool NumberOf(int id, double& value);
  // The message of an edit whose text is not a number.
  void TellNotANumber(const QString& text);
  bool IntegerOf(int id, int& value);
  void SetText(int id, const QString& text);
  void SetEnabled(int id, bool on);
  void keyPressEvent(QKeyEvent* event) override;

  PrecisionTarget m_target;

 public:
  // No drive command queued or running.
  bool DriveIdle() const { return m_cmds.Idle(); }

 private:
  QHash<int, QWidget*> m_controls;
  // Last: destroyed first, it hands the close writes over to its worker.
  CWindowCommands m_cmds{this};
};
