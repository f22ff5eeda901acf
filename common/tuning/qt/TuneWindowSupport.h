// What the tuning windows share: the drive they are given with the
// differences of their program, their message boxes, the hand-off of worker
// reports to the window's thread, and drive work run off that thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "ETune.h"
#include "InertiaIdentify.h"
#include "ManualTune.h"
#include "STune.h"
#include "TuneDrive.h"
#include "TuneLimit.h"

class CJOGButton;
class CThread;
class QLineEdit;

// Speed range caption of the running speed: "mm/s [1, %d]" or "rpm [1, %d]".
QString SpeedRangeText(bool linear, int limit);
// A hold-to-run button: onJog(direction, pressed) at its press and release.
void ConnectJog(CJOGButton* button, int direction, QObject* context, std::function<void(int, bool)> onJog);

struct TuneWindowContext {
  TuneDrive drive;
  ManualTuneVariant manual;
  ETuneVariant etune;  // the result table's reads are added by the page
  TuneLimitVariant limit;
  STuneVariant stune;
  InertiaVariant inertia;
  // The result table after a run (serial program); its groups file.
  bool withResultTable = true;
  std::string tuneIniPath;
  // Opens the position JOG window of the program (may be empty).
  std::function<void()> openPositionJog;
};

// One window's drive work: handlers run their sequence on a worker while
// the window keeps painting; worker reports wait while such work runs.
class TuneWindowWork {
 public:
  explicit TuneWindowWork(QWidget* owner);
  ~TuneWindowWork();

  // Message boxes owned by the window, shown on its thread.
  TunePrompts Prompts();
  // Reports of a worker, handed to handle on the window's thread.
  TunePost Post(std::function<void(int, int64_t, int64_t)> handle);
  // Runs work off the window's thread; false when the window went away.
  bool Run(const std::function<void()>& work);
  bool Busy() const { return m_busy; }
  // Waits for drive work still running (the window's destructor calls it
  // before its sequences go).
  void Stop();

 private:
  void Deliver(std::function<void(int, int64_t, int64_t)> handle, int m, int64_t w, int64_t l);

  QWidget* m_owner;
  std::unique_ptr<CThread> m_worker;
  bool m_busy = false;
};
