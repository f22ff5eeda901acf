// The drive's frequency-response test as the simulated drive plays it: the
// start condition and capability words, the test set-up registers, the
// heart-beat, four recorded segments of a two-mass plant handed over in two
// sample pages each, the segment status and error words, and the stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "TwoMassPlant.h"

namespace sim {

class DriveSim;

// Failures a test can make the drive report.
enum class FrfFailure {
  None,
  SegmentError,   // 0x3037 bit 2 instead of "recorded"
  ErrorWord,      // 0x303B bit 0 while the segment is being recorded
  ZeroReference,  // the excitation page of the segment is all zeros
  NeverReady,     // the segment is never recorded
  StartRefused,   // 0x301C bit 15 set
  NotSupported,   // 0x303C bit 3 clear
};

struct FrfOptions {
  TwoMassPlant plant;
  uint16_t sampleFrequency = 8000;                   // register 0x3033
  std::chrono::milliseconds recordTime{10};          // per segment
  std::chrono::milliseconds heartbeatWatchdog{1000}; // no 0x3000 write for this long ends a run in error
  FrfFailure failure = FrfFailure::None;
  int failureSegment = 0;  // 0..3
  int failureRun = 0;      // counted from 0 since the sequence was installed
};

class FrfSequence {
 public:
  // Defines the test's registers on the drive and hooks them.
  FrfSequence(DriveSim& drive, FrfOptions options = {});
  ~FrfSequence();
  FrfSequence(const FrfSequence&) = delete;
  FrfSequence& operator=(const FrfSequence&) = delete;

  void SetFailure(FrfFailure failure, int segment = 0, int run = 0);
  const FrfOptions& Options() const { return options_; }

  int RunsStarted() const;
  int SegmentsRecorded() const;
  bool IsRunning() const;  // between the start (0x3036 := 1) and the stop
  uint16_t TestType() const;

  // Command-line options of drive-sim ("--frf-..."): true when opt is one of
  // them; false with an error text when its value is bad.
  static bool IsOption(const std::string& opt);
  static bool ParseOption(const std::string& opt, const std::string& value, FrfOptions& out, std::string& error);
  static const char* Usage();

 private:
  enum class State { Idle, Recording, Ready, Error, Done };
  using Clock = std::chrono::steady_clock;
  void Update(Clock::time_point now);  // with mutex_ held
  void ApplyWords();                   // capability words, with mutex_ held

  DriveSim& drive_;
  FrfOptions options_;
  std::vector<int> hooks_;
  mutable std::mutex mutex_;
  State state_ = State::Idle;
  int run_ = -1;
  int segment_ = 0;
  int recorded_ = 0;
  Clock::time_point readyAt_{}, lastBeat_{};
};

}  // namespace sim
