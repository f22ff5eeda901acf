// The frequency-response test in the drive: the checks before a test, the
// set-up writes, the heart-beat and motion workers, the upload of the four
// recorded segments of each run through the drive's block read, the
// analysis of each run, and the stop registers.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CTemplateList.h"
#include "FrfTypes.h"

class CInterfaceModbusRtu;
class CThread;
class IFrfTestSink;

struct FrfTestParams {
  int runs = 1;       // 1 quick test, 4 fine test
  int amplitude = 50; // excitation current, per cent (0..150)
  int speed = 10;     // rpm, or mm/s on a linear direct drive (-100..100)
  int testType = frf::kMechanical;  // index of the test-type list
};

// The workers use the runner and report to its sink. A runner whose owner
// goes while they run (a closed window) is kept, as a shared object, by the
// stop that waits for them; the owner detaches the sink first.
class CFrfTestRunner {
 public:
  static constexpr int kTries = 10;
  static constexpr int kHeartBeatMs = 100;

  explicit CFrfTestRunner(IFrfTestSink& sink);
  // Waits for its workers, which the last owner has told to quit.
  ~CFrfTestRunner();
  CFrfTestRunner(const CFrfTestRunner&) = delete;
  CFrfTestRunner& operator=(const CFrfTestRunner&) = delete;

  void SetModbusRtu(CInterfaceModbusRtu* drive) { m_pDrive = drive; }
  // The sink hears nothing more from the workers; returns once a report
  // being made has been handed over (the sink may go after it).
  void DetachSink();
  CInterfaceModbusRtu* Drive() const { return m_pDrive; }

  // Start checks on a drive. Each returns false when the test must not
  // start; message receives the text to show (empty for the silent refusals).
  static bool CheckServoStatus(CInterfaceModbusRtu* drive, std::string& message);
  static bool CheckH2F28(CInterfaceModbusRtu* drive);
  static bool CheckMechanismAnalysisVersion(CInterfaceModbusRtu* drive);

  // The drive's part of a start, for a queue's worker (it may run after the
  // window has gone): servo state, pole identification, start condition and
  // capability, then the set-up writes 0x3042 and 0x3038. Nothing is written
  // before the checks passed. stopped, asked between the steps, ends the
  // start there (false, no message). A missing pole identification ends it
  // with *poleMissing set: the window asks the user, on its own thread.
  static bool PrepareDrive(CInterfaceModbusRtu* drive, const FrfTestParams& params, std::string& message,
                           const std::function<bool()>& stopped = {}, bool* poleMissing = nullptr);
  // Old workers stopped, then the drive's part of the start on this thread.
  bool PrepareStart(const FrfTestParams& params, std::string& message);
  // Clears the results and starts the heart-beat, then the motion worker,
  // with the parameters of the start that was prepared (or those given).
  void StartThreads();
  void StartThreads(const FrfTestParams& params);

  // The heart-beat worker alone, then both workers: told to quit and joined.
  void StopHeartBeat();
  void StopMotion();
  void StopThreads();
  bool IsMotionRunning() const;
  // Tells both workers to quit without waiting for them. The returned wait
  // blocks until both routines have returned; it is for a queue's worker
  // (a routine may be inside a request on a slow line), never the window's
  // thread, and it may outlive the runner. The runner itself waits for the
  // workers before it goes, as their routines use it.
  std::function<void()> QuitThreads();
  // Blocks until every worker this runner started has returned.
  void WaitThreadsEnded();

  // Stop registers: 0x3008 := 0, 0x3036 := 0, 0x3000 := 40, each tried
  // whatever the one before gave.
  void Stop();
  // The same on a drive of its own (for a queue that outlives the window):
  // true when all three were written.
  static bool StopDrive(CInterfaceModbusRtu* drive);

  // Download of the vibration-suppression frequencies 3 and 4: 0x0710, then
  // 0x0713 only when the first write succeeded.
  bool WriteNotchFrequencies(int frequency3, int frequency4);
  static bool WriteNotchFrequencies(CInterfaceModbusRtu* drive, int frequency3, int frequency4);

  // Results of the runs analysed so far and their frequency axis (copies).
  std::vector<frf::FltResultItem> Results() const;
  std::vector<double> FrequencyAxis() const;
  void ClearResults();

  int SampleFrequency() const { return m_nSampleFrequency.load(); }
  bool Limit4000() const { return m_bLimit4000.load(); }

  // Rests of the motion worker, in milliseconds (tests shorten them).
  struct Pauses {
    int poll = 10;      // between segment status reads
    int block = 10;     // after each block read
    int segment = 100;  // after a segment was handed back
    int run = 200;      // after each run's analysis
  } m_pauses;

  // The run's 32768 samples as the analysis sees them.
  static std::vector<double>& AnalysisBuffer();

  // Steps of the motion worker, public for the tests.
  bool SingleSampleInitPara();
  bool DownTestPatternCondition();
  bool DownJiLiCond();
  bool DownSpeedCond();
  bool BeginRigAnaly();
  static void NewCharToWord(const uint8_t* bytes, double* samples);
  int DoParse();

 private:
  void Thread_HeartBeat(CThread* thread);
  void Thread_Motion(CThread* thread);
  // One run's segments; false when the worker must end (status already sent
  // unless it was asked to quit).
  bool UploadRun(CThread* thread, int run);
  bool Write(uint16_t reg, uint32_t value, int tries = kTries);
  bool Read(uint16_t reg, uint32_t& value, int tries = kTries);
  // The sink's calls, while it is attached.
  void ReportProgress(int block, int run);
  void ReportTestEnded(int status);
  void ReportMessage(const std::string& text);

  std::mutex m_sinkLock;
  IFrfTestSink* m_sink;  // null once detached
  CInterfaceModbusRtu* m_pDrive = nullptr;
  FrfTestParams m_params;
  std::atomic<int> m_nSampleFrequency{0};
  std::atomic<bool> m_bLimit4000{false};
  std::shared_ptr<CThread> m_pHeartBeat, m_pMotion;
  // Workers told to quit and not waited for (on the window's thread only).
  std::vector<std::shared_ptr<CThread>> m_quitting;
  std::vector<uint8_t> m_runBuffer = std::vector<uint8_t>(frf::kRunBytes);

  mutable std::mutex m_resultLock;
  CTemplateList<frf::FltResultItem*, frf::FltResultItem*> m_results;
  std::vector<double> m_frequency;
};
