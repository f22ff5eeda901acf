#pragma once
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "CWindowCommands.h"
#include "InterfaceSetpChange.h"
#include "MotionTarget.h"
#include "TuneDrive.h"
#include "TCard.h"

class CThread;
class GantryLink;

// Base of the gantry wizard's step pages: the shared gantry link, controls
// found by their ids, message boxes through the prompt service, and drive
// work on a worker while the page keeps answering (a second command while
// one runs is refused). The page's polling worker is stopped before the
// page goes.
class CGantryPage : public TCard, public InterfaceGantryStepStatus {
  Q_OBJECT
 public:
  CGantryPage(std::shared_ptr<GantryLink> link, QWidget* parent);
  ~CGantryPage() override;

  int GetStepStatus() override { return 0; }
  QWidget* Control(int id) const { return m_controls.value(id); }
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  QString Text(int id) const;
  GantryLink& Link() { return m_link; }
  // The single-axis sequences' target for either axis: the master
  // directly, the slave through the pass-through.
  MotionTarget AxisTarget(bool master) const;
  // The same for the identification and tuning sequences.
  TuneDrive AxisTuneDrive(bool master) const;

 protected:
  template <class T>
  T* Add(int id, T* widget) {
    m_controls.insert(id, widget);
    widget->setObjectName(QString("c%1").arg(id));
    return widget;
  }
  void SetText(int id, const QString& text);
  void SetEnabled(int id, bool on);
  void Tell(const QString& text);
  void Tell(const std::string& text) { Tell(QString::fromStdString(text)); }
  bool Ask(const QString& text);
  // Drive work in its turn on the page's command queue, waited for; false
  // when refused (another such wait runs) or when the page went away.
  bool RunDrive(const std::function<void()>& work);
  bool Busy() const { return m_cmds.Waiting(); }
  // A hold-to-run press, and a release or stop that must run (never refused,
  // never overtaken by an earlier press). Both return at once.
  void PostPress(std::function<void()> work);
  void PostStop(std::function<void()> work, std::function<void()> done = {});
  // A whole number or a number from an edit; false after the message.
  bool IntegerOf(int id, int64_t& value);
  bool NumberOf(int id, double& value);
  // The drive check of a start: 1 passes; otherwise its message (false).
  bool DriveCheck(int state);
  // The pole check of the target axis (message and the host's step change
  // when it is missing); false when the action must stop.
  bool PoleCheck(bool master);
  // The follow-enable check before a single-axis action on the master.
  bool FollowEnableCheck();
  // Starts the page's polling pass, between its commands: pass runs every
  // restMs until it returns false or StopWorker().
  void StartWorker(const std::function<bool()>& pass, unsigned restMs);
  // The same for a watch whose pass returns 0 to go on or the code that
  // ends it; onEnd(code) then runs on the page's thread. A pass whose reads
  // a release or stop posted meanwhile cut short ends nothing.
  void StartWatch(std::function<int()> pass, std::function<void(int code)> onEnd, unsigned restMs);
  void StopWorker();

  std::shared_ptr<GantryLink> m_linkHold;  // the wizard's link outlives every page
  GantryLink& m_link;

 private:
  QHash<int, QWidget*> m_controls;

 public:
  // The page's drive commands done (a page with a queue of its own adds it).
  virtual bool DriveIdle() const { return m_cmds.Idle(); }

 private:
  CWindowCommands m_cmds{this};  // last: it goes first, handing over the close writes
};
