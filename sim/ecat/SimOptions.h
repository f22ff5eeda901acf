#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EcSimSegment.h"
#include "IdentifySequence.h"
#include "MotionSequence.h"
#include "MotorSequence.h"
#include "ScopeSequence.h"
#include "TuningSequence.h"

// The command line of ecat-sim: the segment, its slaves and every fault
// knob. Knobs of a slave apply to every slave, or after "--at K" to slave K
// only ("--at 0" goes back to all). Every slave plays the drive's own
// sequences as the serial simulated drive does (faults, monitoring values,
// compensation table, preset tasks and MAC block, motor set-up, motion,
// tuning, identification, oscilloscope); the options of those sequences hold for all
// slaves.
namespace ecsim {

struct SimOptions {
  std::string netns;
  std::string ifname;
  int slaves = 1;
  long version = -1;
  std::string db;
  // After "--at K": slave K's own version word and database.
  std::map<int, long> slaveVersions;
  std::map<int, std::string> slaveDbs;
  uint32_t seed = 1;
  double lossBefore = 0;
  double lossAfter = 0;
  double late = 0;
  int lateUs = 5000;
  std::vector<int> withoutMailbox;  // stations; 0: all
  // Knob settings in the order given: (station or 0, setter).
  std::vector<std::pair<int, std::function<void(SimSlave&)>>> knobs;
  sim::MotionOptions motion;
  sim::TuningOptions tuning;
  sim::MotorOptions motor;
  sim::IdentifyOptions identify;
  sim::ScopeSimOptions scope;
};

// Parses the arguments after the program name. False with the reason when
// an option is unknown, lacks its value or has a bad one.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);

// Adds the slaves to the segment, installs their sequences (a link loss
// they strike with makes the slave take requests without answering) and
// sets their knobs and the loss. False
// with the reason when the database cannot be read or a station is outside
// the segment.
bool BuildSegment(const SimOptions& options, SimSegment& segment, std::string& error);

// One line per option, for the usage text.
std::string SimUsage();

}  // namespace ecsim
