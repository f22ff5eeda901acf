// The drive's winding resistance and inductance identification, as the
// motor parameter pages of the wizard start and watch it.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct MotorLink;
class CThread;

namespace rlident {

enum class Start {
  kStarted,        // the drive identifies; watch it with MonitorPass
  kNotReady,       // "伺服处于非Rdy状态，无法启动辨识！"
  kRangeRefused,   // an entry outside its range: message, nothing written
  kWriteFailed,    // unlock or a write failed (no message)
  kStopped,        // the worker's quit flag
};

using Values = std::vector<std::pair<std::string, double>>;

// Ready check (0x2028), unlock, the range checks of `checks`, the writes of
// `writes` by code in order, the restart 0x2004 := 1, 3000 ms, then
// 0x2011 := 2. message holds the range message of kRangeRefused.
Start StartIdentification(const MotorLink& link, const Values& checks, const Values& writes, std::string& message,
                          CThread* worker);

// One look at a running identification: 0 still running, 1 finished, -1
// failed (0x2011 unreadable or a drive fault).
int MonitorPass(const MotorLink& link);

// After a finished run: unlock, then the identified per-phase P0022 and
// P0023 as the line values the pages show ("%.3f" and "%.2f" of twice the
// value; a failed read leaves its text empty).
void ReadResult(const MotorLink& link, std::string& lineResistance, std::string& lineInductance);

}  // namespace rlident
