// The simulated drive's tuning sequences: the manual test command, the
// automatic tuning stage machine with its keep-alive watchdog, the response
// level and the offline inertia estimate converging in 0x3031. The
// limit-setting JOG moves the position 0x0924 through the motion sequence
// (the position JOG's registers). A fault, an emergency
// stop or a silent link can be set to strike a time after a sequence starts.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace sim {

class DriveSim;
class RegisterMap;

struct TuningOptions {
  int stageMs = 300;         // the tuning moves one stage (3, 4, 5, 7) on after this long
  int watchdogMs = 600;      // tuning stops when 0x3006 has not changed for this long
  int inertiaTarget = 356;   // the estimate 0x3031 converges to (ratio x 100)
  bool noCompletion = false; // the stages never reach 7
  // Once at 7 this long (-1: never), the tuning goes back to stage 5 for a
  // stage's time, then reaches 7 again.
  int retuneAfterMs = -1;
  // A strike this long after a test, tuning run, JOG or estimation starts
  // (-1: none): a fault, an emergency stop, or the link going silent.
  int faultAfterMs = -1, estopAfterMs = -1, silenceAfterMs = -1;
};

class TuningSequence {
 public:
  // silence: makes the link go quiet (the serial drive drops every reply).
  TuningSequence(RegisterMap& map, const TuningOptions& options, std::function<void()> silence);
  ~TuningSequence();

  // Stage the drive reports now (0 idle or stopped by the watchdog).
  int Stage();
  bool TuningRunning();
  // Set when the watchdog ended a run.
  bool WatchdogTripped();
  struct State;

 private:
  std::shared_ptr<State> m_state;
};

std::unique_ptr<TuningSequence> InstallTuningSequence(DriveSim& drive, const TuningOptions& options = {});

// Command-line knobs (see TuningUsage). 2 when opt took value, 1 for a flag,
// 0 when opt is not one of them, -1 with error on a bad value.
int ParseTuningOption(const std::string& opt, const char* value, TuningOptions& out, std::string& error);
const char* TuningUsage();

// The values the simulated tuning leaves in the gains it changes.
constexpr uint16_t kTunedGainRegisters[] = {0x0600, 0x0601, 0x0602};
// As a drive tunes a stiff axis: speed loop 68.0 Hz with 15.0 ms integral
// time, position loop 22.70 Hz (a third of the speed loop).
constexpr uint16_t kTunedGainValues[] = {680, 150, 2270};

}  // namespace sim
