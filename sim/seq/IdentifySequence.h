// The simulated drive's identification sequences: the pole identification
// (0x200B busy for a while, the offset 0x0107 and the Z angle 0x0109 moving
// meanwhile, 0x3044 set when done), the UVW phase-order run (0x1E02 busy,
// then the result flag 0x3045; a swap of bit 4 of 0x0115 drops the ready
// flag 0x303D for a while), the current-loop tuning (0x2010 busy, then the
// setting 0x1E16 the drive settled on), the Hall identification (the Hall
// word 0x2102, P1E05 armed and cleared when done); the motor-parameter store
// 0x2006 is the motor sequence's. Knobs strike a fault, an emergency stop or a silent link a
// time after a run starts, or make a step's read fail. A stop (0x2002) or a fault ends a
// run; the pole and Hall runs then drop their busy flag 0x200B.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sim {

class DriveSim;
class RegisterMap;

struct IdentifyOptions {
  int runMs = 300;              // every identification run lasts this long
  bool poleBusyAtStart = false; // 0x200B reads 1 before any start
  bool neverEnds = false;       // the busy flags never clear
  bool phaseReversed = false;   // the wiring is reversed: 0x3045 reads 0 after a run
  int readyMs = 300;            // 0x303D reads 0 this long after 0x0115 changes
  bool readyStuck = false;      // ... and never 1 again
  // A register whose reads fail (exception) once a run has been going this
  // long: "busy" (0x200B, 0x1E02, 0x2010, P1E05), "result" (0x3045),
  // "config" (0x0115), "hall" (0x2102); failAfterMs -1: never.
  std::string failRead;
  int failAfterMs = -1;
  int levelShift = 2;           // the drive settles on a setting this much higher
  uint16_t hallWord = 0xA000;   // U = 1, V = 0, W = 1
  // A strike this long after a run starts (-1: none).
  int faultAfterMs = -1, estopAfterMs = -1, silenceAfterMs = -1;
};

class IdentifySequence {
 public:
  // silence: makes the link go quiet (may be empty).
  IdentifySequence(RegisterMap& map, const IdentifyOptions& options, std::function<void()> silence);
  ~IdentifySequence();
  // Changes the knobs (tests).
  void SetOptions(const IdentifyOptions& options);
  // Ends a run that is going on, as a power cycle would (tests).
  void Reset();
  struct State;

 private:
  std::shared_ptr<State> m_state;
};

std::unique_ptr<IdentifySequence> InstallIdentifySequence(DriveSim& drive, const IdentifyOptions& options = {});

// Command-line knobs (see IdentifyUsage). 2 when opt took value, 1 for a
// flag, 0 when opt is not one of them, -1 with error on a bad value.
int ParseIdentifyOption(const std::string& opt, const char* value, IdentifyOptions& out, std::string& error);
const char* IdentifyUsage();

}  // namespace sim
