// The second drive of a gantry: a slave drive with a register map of its
// own, reached only through the master's pass-through registers. The program
// writes the slave register's address to 0x093D, the value to 0x093B (32-bit)
// and the command to 0x093E (1 read, 2 write); once the master has forwarded
// the access (after the answer time) 0x093E reads 3 and a read's value
// waits in 0x093B; 0x093E := 0 ends the exchange.
//
// The master also reports the gantry link (0x2218, 1 = linked) and the
// synchronisation handshake (0x2231 reads 2 while 0x221B is 1). The slave
// plays the identification sequences as a drive on the line does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "IdentifySequence.h"
#include "MotionSequence.h"
#include "RegisterMap.h"

namespace sim {

struct GantryOptions {
  int answerMs = 3;          // time the master takes to forward one slave access
  bool neverAnswers = false; // the master never answers 3
  bool unlinked = false;     // 0x2218 reads 0 and no slave access is forwarded
  uint32_t slaveFault = 0;   // fault raised on the slave at start
  IdentifyOptions slaveIdentify;
  MotionOptions slaveMotion;
  // Runs on the slave's map before its sequences are installed (a test
  // gives it the registers of a parameter database there).
  std::function<void(RegisterMap&)> prepareSlave;
};

extern const char kGantryUsage[];
// Parses one gantry option at argv[i] (advancing i past its value): 1 when
// taken, 0 when not a gantry option, -1 with error on a bad value. `enabled`
// becomes true for every gantry option.
int ParseGantryOption(int argc, char** argv, int& i, GantryOptions& options, bool& enabled, std::string& error);

class GantrySequence;

// Installs the pass-through and link registers in the master's map and
// creates the slave (its default registers, fault and motion sequences).
std::shared_ptr<GantrySequence> InstallGantrySequence(RegisterMap& master, const GantryOptions& options = {});
// The gantry step registers of one axis (direction, JOG words, gantry
// parameters); also used for the master.
void InstallGantryAxisRegisters(RegisterMap& axis);

RegisterMap& SlaveRegisters(const std::shared_ptr<GantrySequence>& seq);
std::shared_ptr<MotionSequence> SlaveMotion(const std::shared_ptr<GantrySequence>& seq);
// Test knobs, any time from any thread.
void SetGantryLinked(const std::shared_ptr<GantrySequence>& seq, bool linked);
void SetSlaveAnswers(const std::shared_ptr<GantrySequence>& seq, bool answers);
void SetAnswerTime(const std::shared_ptr<GantrySequence>& seq, int ms);
// Slave accesses the master has forwarded so far (reads, writes).
int ForwardedReads(const std::shared_ptr<GantrySequence>& seq);
int ForwardedWrites(const std::shared_ptr<GantrySequence>& seq);

}  // namespace sim
