// The simulated drive's oscilloscope: the set-up registers, a triggered
// capture (armed -> sampling -> complete in the drive's sample time, with
// the trigger conditions, logic and pre-trigger depth), a ring of samples
// per channel uploaded page by page through 0x7B, the trigger position
// 0x3116 and the no-data mark 0x3117, and the mode-11 stream payload. The
// signals are those of ScopeSignals.h.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class DriveSim;
class RegisterMap;

struct ScopeSimOptions {
  int points = 4096;       // 16-bit words per page of sample memory
  double speed = 1.0;      // drive sample time runs this much faster; 0 = a capture completes at once
  bool stuck = false;      // 0x3115 never reaches 2
  int triggerPosition = -1;  // >= 0: 0x3116 answers this instead of the true position
  bool notReady = false;   // 0x303C bit 2 clear
  int baseHz = -1;         // >= 0: 0x3109 is set to it
  // Each arm records its signals this many samples later than the one
  // before (the trigger search still sees them unshifted), so that the runs
  // of a series differ.
  int seriesShift = 0;
  // Channels with these codes record the positioning move's command
  // increment and deviation (MoveCommandRaw, MoveDeviationRaw); -1: none.
  int moveCommandCode = -1;
  int moveDeviationCode = -1;
  // The modes below 10 record into page 0 alone (P words), as the EtherCAT
  // drive does; otherwise every mode fills both pages.
  bool onePageBelowMode10 = false;
};

// Where the sequence puts what it records: the transport's sample memory,
// page by page, and (where the transport streams) the stream payload.
struct ScopeMemory {
  std::function<void(uint16_t page, std::vector<uint8_t> bytes)> setPage;
  std::function<void(std::function<void(uint8_t seq, uint8_t* data)>)> setStreamGenerator;  // may be empty
};

// What a finished capture holds, for tests.
struct ScopeCaptureTruth {
  bool complete = false;
  int mode = 0;
  int samples = 0;         // n per channel
  int64_t triggerSample = 0;  // sample number (from the arm) of the trigger
  int64_t firstSample = 0;    // sample number at rotated index 0
  int ringPosition = 0;       // t
  int depth = 0;              // d
  int noDataMark = 0;         // v
  int codes[4] = {0, 0, 0, 0};
  std::vector<uint8_t> image;
  int64_t shift = 0;  // added to the sample number of every recorded value
};

class ScopeSequence {
 public:
  ScopeSequence(RegisterMap& regs, ScopeMemory memory, const ScopeSimOptions& options);
  ScopeSequence(DriveSim& drive, const ScopeSimOptions& options);
  ~ScopeSequence();
  ScopeSequence(const ScopeSequence&) = delete;
  ScopeSequence& operator=(const ScopeSequence&) = delete;

  ScopeSimOptions Options() const;
  void SetOptions(const ScopeSimOptions& options);
  ScopeCaptureTruth LastCapture() const;
  // Stream samples generated since the last stream start (8 per frame).
  int64_t StreamSamples() const;

 private:
  void Arm();
  int State();  // 0 armed/idle, 1 sampling, 2 complete
  void Complete();
  void FillStream(uint8_t* data);
  int32_t Recorded(int channel, int code, int64_t k) const;

  RegisterMap& m_regs;
  ScopeMemory m_memory;
  mutable std::mutex m_lock;
  ScopeSimOptions m_options;
  std::vector<int> m_hooks;
  enum class Phase { Idle, Armed, Done } m_phase = Phase::Idle;
  std::chrono::steady_clock::time_point m_armTime{};
  double m_samplesPerSecond = 8000;
  int64_t m_triggerSample = -1;  // -1: never triggers
  int64_t m_endSample = 0;
  ScopeCaptureTruth m_capture;
  int64_t m_streamK = 0;
  int64_t m_arms = 0;
  int m_streamCodes[4] = {0, 0, 0, 0};
};

// Installs the sequence on a drive; keep the object as long as the drive serves.
std::unique_ptr<ScopeSequence> InstallScopeSequence(DriveSim& drive, const ScopeSimOptions& options = {});

// Command-line knobs of the drive's scope (see kScopeUsage). Returns 1 when
// argv[i] was one of them (i is moved past its value), 0 when it was not, -1
// on a bad value (error set).
int ParseScopeOption(int argc, char** argv, int& i, ScopeSimOptions& options, DriveSim& drive, std::string& error);
extern const char kScopeUsage[];
// The knobs of the sequence alone (points, speed, stuck, trigger position,
// not ready, base frequency), for a transport without the serial drive's
// faults: returns the arguments taken (1 or 2), 0 when opt is not one of
// them, -1 on a bad value (error set).
int ParseScopeSequenceOption(const std::string& opt, const char* value, ScopeSimOptions& options, std::string& error);
const char* ScopeSequenceUsage();

}  // namespace sim
