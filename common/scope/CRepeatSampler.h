// The repeated single sampling: a worker that writes the capture set-up
// once, then takes up to 100 triggered captures one after the other (start,
// wait, upload, decode, save as a run file), and hands every run to its
// owner. The worker only acquires: its reports come through callbacks on
// its own thread, which a window forwards to itself by queued calls. Stop()
// and the destructor stop the worker and join it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CScopeUpload.h"
#include "ScopeDrive.h"
#include "ScopeTypes.h"
#include "ScopeWaveFile.h"

class CThread;

// One run of a series, taken from the drive or loaded from its file.
struct SeriesRun {
  int number = 0;     // 1, 2, ...
  int64_t time = 0;   // seconds since 1970
  CaptureSetup setup;
  SampleBuffers samples;
  std::string path;   // its run file
  // Samples in the longest of the six series.
  int Length() const;
};

struct SeriesSettings {
  SetupBlock block{};       // from the set-up collection; word 10 (start) is written per run
  CaptureSetup setup;
  double samplePeriodMs = 0.125;
  double basePeriodMs = 0.125;
  int count = 100;          // 1 .. 100
  int scopePoints = 4096;   // the drive's sample memory: upload size
  int pauseMs = 1000;       // between two runs
  std::string folder;       // the run folder, emptied at the start
  std::vector<ScopeParamValue> params;  // the scope-parameter list, stored with every run
  // What a program makes different: one upload page in the modes below 10.
  bool pagesByMode = false;
  // Puts the runs of an earlier series out of the way (to the desktop's
  // trash); what is still there afterwards is deleted.
  std::function<void(const std::string& folder)> discardRuns;
};

class CRepeatSampler {
 public:
  struct Callbacks {
    std::function<void(int running, int total)> progress;
    std::function<void(const SeriesRun&)> run;           // a run taken and saved
    std::function<void(const std::string& text)> message;  // a failure to show
    std::function<void(int runs)> ended;                 // the series is over (not after Stop)
  };

  CRepeatSampler(ScopeDrive drive, Callbacks callbacks);
  ~CRepeatSampler();
  CRepeatSampler(const CRepeatSampler&) = delete;
  CRepeatSampler& operator=(const CRepeatSampler&) = delete;

  // The reports of the next series (a window's queue command hands them
  // to its window); set before Start() or Run().
  void SetCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
  // Stops a running series, then starts a new one.
  void Start(const SeriesSettings& settings);
  // Asks the worker to stop and waits for it; no report follows.
  void Stop();
  void SetPaused(bool paused) { m_paused = paused; }
  bool IsPaused() const { return m_paused.load(); }
  bool IsRunning() const;

  // The series on the calling thread (the worker's routine); returns the
  // number of runs taken.
  int Run(const SeriesSettings& settings);

 private:
  void Message(const std::string& text);

  ScopeDrive m_drive;
  Callbacks m_callbacks;
  std::unique_ptr<CThread> m_worker;
  std::atomic<bool> m_paused{false};
};

// A run file's name in its folder: "%Y_%m%d_%H-%M-%S.csv" of the local time.
std::string RunFilePath(const std::string& folder, int64_t time);

// Empties the run folder (its runs through discard first, where given;
// creating it when missing); false when it cannot be made.
bool ResetRunFolder(const std::string& folder, const std::function<void(const std::string&)>& discard = {});

// The channel records of the four channel codes a run file names.
using ChannelsForCodes = std::function<std::array<CChannelInfo, 4>(const std::array<int, 4>& codes)>;

// Reads run files in order into runs (numbered from 1). The channel records
// of every run are those of the first file's channel codes; each file's
// samples go by its own codes. Stops at the first file that cannot be read:
// `failedPath` names it and the result is false; the runs read before it
// stay in `runs`.
bool LoadRunFiles(const std::vector<std::string>& paths, const ChannelsForCodes& channelsForCodes,
                  std::vector<SeriesRun>& runs, double* samplePeriodMs = nullptr, std::string* failedPath = nullptr);
// The same with fixed records (names by position).
bool LoadRunFiles(const std::vector<std::string>& paths, const std::array<CChannelInfo, 4>& channels,
                  std::vector<SeriesRun>& runs, double* samplePeriodMs = nullptr, std::string* failedPath = nullptr);
