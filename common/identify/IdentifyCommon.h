// What the identification sequences share: the end codes of their watches
// and their texts, the program-wide current-loop tuning flag, the
// device family test and the one look at the drive a watch takes per pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "TuneDrive.h"

namespace identify {

// End codes a watch posts (wParam of its end report).
enum Outcome : int {
  kDone = 0,
  kFault = 1,
  kEmergencyStop = 2,
  kLinkLost = 3,
  // A read or write after the drive's run failed: its result is unknown.
  kReadWriteFailed = 4,
  // The drive did not report ready within the bounded wait.
  kReadyTimeout = 5,
};

// Report numbers the sequences post to their window.
enum Report : int { kEndReport = 0x401, kValuesReport = 0x402, kThirdReport = 0x403 };

// "设备故障", "设备急停", "通信已断开" (empty for the others).
std::string StopText(int outcome);

// Device family of the device type 0x0100 (hundreds digit), -1 when unreadable.
int DeviceFamily(const TuneDrive& drive);
// Families 1 and 3 need a pole identification and get every method.
bool IsPoleFamily(int family);

// How a watch looks at the drive once per pass.
struct Watch {
  // 0x2028: a failed read is a lost link, state 3 a fault.
  bool statusWord = true;
  // 0x2002 not 0 is an emergency stop.
  bool emergencyStop = true;
  // Fault code register read instead of the status word's state (0 none):
  // a value other than 0 and faultCodeIgnored is a fault.
  uint16_t faultCode = 0;
  uint16_t faultCodeIgnored = 0x0426;
};
// kDone when the run may go on, else the code that ends it.
int LookAtDrive(const TuneDrive& drive, const Watch& watch);

// What a run's check returns besides an outcome.
enum : int { kGoOn = -1, kAgainNow = -2 };
// The polls of the sessions on their poller.
enum PollKey : int { kRunWatch = 1, kDisplayPoll = 2 };
// The watch of a run as poll kRunWatch: every periodMs one look at the
// drive (its end code is posted as (endMsg, code)), then finished(): kGoOn
// waits for the next pass, kAgainNow looks again at once, an outcome is
// posted and ends the watch. A watch stopped, or cut short by a stop of the
// window, ends without a report.
void StartRunWatch(const TunePoller& poller, const TuneDrive& drive, const Watch& watch, unsigned periodMs,
                   int endMsg, TunePost post, std::function<int()> finished);
// finished() of a run whose busy flag reg reads 0 when it is over (a failed
// read is no finished run).
std::function<int()> BusyFlagCleared(const TuneDrive& drive, uint16_t reg);

// Reads reg every 100 ms until it reads 1, at most limitMs; false on time-out.
// A failed read counts as not ready. Ends early (false) when the calling
// work is asked to quit; quit is then set.
bool WaitReady(const TuneDrive& drive, uint16_t reg, int limitMs, bool* quit = nullptr);

// The live values of the direct-drive window: P0917 (electrical angle) as
// (kValuesReport, value) and P0936 (feedback pulses) as (kThirdReport,
// value), each read with one try and truncated, every 200 ms, as poll
// kDisplayPoll of poller.
void StartStatusWatch(const TunePoller& poller, const TuneDrive& drive, TunePost post);

// The program-wide flag set while a current-loop tuning runs. Its owner is
// the panel that set it; only that panel clears it.
bool CurrentLoopTuneBusy();
void SetCurrentLoopTuneBusy(const void* owner);
void ClearCurrentLoopTuneBusy(const void* owner);

}  // namespace identify
