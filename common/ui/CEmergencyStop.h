#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "EmergencyStopWrite.h"

class CDriveAccessLock;
class CDriveCommands;
class CInterfaceModbusRtu;
class QObject;

// A window's emergency stop and its cancel (0x2002 := 1 / 0), on a worker
// of their own: a click returns at once, the write waits for none of the
// window's queued work, and on the line its turn comes before the other
// windows' requests (estop::WriteSerial). On the serial drive that turn is
// taken at the click itself (on a slave's master too, where the window
// names its lock), so no request of another window goes out while the
// worker wakes; there the first try goes out from the thread that ends the
// exchange on the line, right after it, without waiting for the worker. Clicks go out in the order made, each one whole;
// the result comes back to the window in that order. Made by the window
// and destroyed with it: writes posted still go out within
// CWindowCommands::kCloseBoundMs.
class CEmergencyStop {
 public:
  // One write: true when it reached the drive; otherwise why not, in the
  // user's language.
  using Write = std::function<bool(uint32_t value, QString& reason)>;
  using Done = std::function<void(bool reached, const QString& reason)>;

  CEmergencyStop(QObject* window, Write write);
  ~CEmergencyStop();
  CEmergencyStop(const CEmergencyStop&) = delete;
  CEmergencyStop& operator=(const CEmergencyStop&) = delete;

  // The write to the serial drive, its reasons named.
  static Write Serial(CInterfaceModbusRtu* drive);
  static QString ReasonText(estop::Failure failure, int exceptionCode = 0);
  // The message of an emergency stop that did not reach the drive.
  static QString NotSentText(const QString& reason);

  // Posts value (1 stop, 0 cancel); done runs on the window's thread.
  void Post(uint32_t value, Done done = {});
  // The same with the write made for this click (the drive chosen now);
  // line is the lock of the drive access it writes through, whose turn is
  // taken at the click (the serial write's own is known without it), and
  // handFirstTry hands that turn the write's first try.
  using HandFirstTry = std::function<void(CDriveAccessLock::Turn& turn)>;
  void Post(Write write, uint32_t value, Done done, CDriveAccessLock* line = nullptr, HandFirstTry handFirstTry = {});
  bool Idle() const;
  // Waits until what was posted has ended, up to ms (a frame closing its port).
  bool WaitIdle(int ms) const;

 private:
  QObject* m_window;
  Write m_write;
  std::unique_ptr<CDriveCommands> m_queue;
};
