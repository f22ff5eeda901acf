// The simulated drive's motor set-up: the motor-parameter command 0x2006
// (store after a download, prepare an upload), the ready flag 0x303D that
// drops while the drive takes a change in (after a store or a restart), the
// resistance and inductance identification 0x2011 that leaves its result in
// P0022, P0023 and P0024, and the overload curve transfer 0x3003 between
// the data window 0xFFC0 and the drive's and motor's curve stores. Each
// can be made to fail, or to hang.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class RegisterMap;

struct MotorOptions {
  int storeMs = 300;          // 0x2006 reads 1 (or 2) this long, then its result
  int storeResult = 0;        // 0 done, 3 failed
  bool storeStuck = false;    // 0x2006 never leaves the command value
  int readyMs = 300;          // 0x303D reads 0 this long after a store or restart
  bool readyStuck = false;    // 0x303D stays 0 after a store or restart
  int identifyMs = 600;       // 0x2011 reads 2 this long, then 0
  bool identifyFault = false; // the identification raises a drive fault instead
  uint16_t identifiedResistance = 1420;  // P0022 raw (1.420 ohm)
  uint16_t identifiedInductance = 615;   // P0023 and P0024 raw (6.15 mH)
  int curveMs = 300;          // 0x3003 reads its command this long, then its result
  int curveResult = 0;        // 0 done, 5 failed
  bool curveStuck = false;
};

// The overload curve both stores hold at first, as the 0xFFC0 block carries
// it: motor 1 of 0.40 kW, times falling from about 310 s at 115 % to 4.9 s.
std::vector<uint8_t> FactoryOverloadCurve();

class MotorSequence {
 public:
  struct State;
  explicit MotorSequence(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  // The curve store of the drive (0) or the motor (1): 120 bytes.
  std::vector<uint8_t> CurveStore(int which) const;
  void SetCurveStore(int which, std::vector<uint8_t> bytes);
  // Number of completed stores through 0x2006 := 1.
  int Stores() const;
  MotorOptions& Options();

 private:
  std::shared_ptr<State> m_state;
};

std::shared_ptr<MotorSequence> InstallMotorSequence(RegisterMap& map, const MotorOptions& options = {});

// Command-line knobs (see MotorUsage); same return rule as the other sequences.
int ParseMotorOption(const std::string& opt, const char* value, MotorOptions& out, std::string& error);
const char* MotorUsage();

}  // namespace sim
