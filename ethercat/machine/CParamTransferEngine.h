#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CRWDataItem.h"
#include "CTemplateList.h"
#include "CTransferVariable.h"

class CThread;

namespace ecat {

class CInterfaceModbusRtu;
class CSysParam;

// Moves the values of lists of project variables between the project and
// the drives of several slaves in one run, on a worker thread: reading puts
// each drive value into its variable's value to write, writing sends each
// variable's value to write to its slave. Each variable goes through its
// own dictionary entry (address, width, sign, decimals), whatever slave is
// selected. Every variable that fails becomes a record with the result
// "Fail" and the reason the drive access gives. A failure after which the
// network is closed or no longer answers ends the run: the rest of that
// slave's list and the later slaves are not tried. A slave gone from the
// segment, or one that let a transfer time out (its application hung), has
// the rest of its list failed at once with that reason, and the run goes on
// with the next slave: a whole-machine run takes a few seconds however a
// slave fails. The drive unlock before a slave's list and the software
// resets after the run are written by the worker as well.
class CParamTransferEngine {
 public:
  enum Direction : int { kWrite = 0, kRead = 1 };

  // What the worker reports while it runs (called on the worker thread).
  struct Observer {
    std::function<void(int station, int reading)> slave;  // a slave's list starts
    std::function<void(int percent)> progress;            // after each variable
    std::function<void()> finished;                       // the worker's last act
  };

  explicit CParamTransferEngine(CSysParam& sys);
  ~CParamTransferEngine();
  CParamTransferEngine(const CParamTransferEngine&) = delete;
  CParamTransferEngine& operator=(const CParamTransferEngine&) = delete;

  // One job: 1, or 0 for station -1 (nothing added). Null variables and
  // a variable already in the job are left out. unlockFirst: the drive
  // unlock value goes into the station's 0x0500 before its list (10 tries,
  // its outcome not checked).
  int AddSlaveJob(int station, const std::vector<CProjectVariable*>& list, bool unlockFirst = false);
  // After the lists, 1 into 0x2004 (software reset) of each station (10
  // tries, the outcomes not checked): after every run that was not stopped,
  // or only after one that moved every listed variable. Cleared with the
  // jobs.
  void SetRestartAfter(std::vector<int> stations, bool onlyWhenComplete);
  void ClearJobs();

  // Starts a run on a new worker and returns at once; the previous run's
  // worker is waited for and its records deleted first.
  void Start(int direction, Observer observer = {});
  // Asks a running worker to stop before its next variable.
  void Stop();
  // Waits until the worker has ended.
  void Wait();
  bool IsRunning() const;
  // Start and Wait: the whole run on the calling thread's time.
  void Run(int direction, Observer observer = {});

  int GetDirection() const { return m_nDirection; }
  const std::vector<CRWDataItem*>& GetFailures() const { return m_Failures.m_array; }
  const std::vector<CTransferVariable*>& GetJobs() const { return m_Jobs.m_array; }
  // The last run ended early because the network was closed or lost.
  bool WasNetworkLost() const { return m_bNetworkLost.load(); }
  bool WasStopped() const { return m_bStopped.load(); }
  // The last run moved every listed variable.
  bool IsComplete() const { return GetFailures().empty() && !WasNetworkLost() && !WasStopped(); }

 private:
  void WorkerBody();
  void ReadAllSlaves(CInterfaceModbusRtu& drive);
  void WriteAllSlaves(CInterfaceModbusRtu& drive);
  void TransferAllSlaves(CInterfaceModbusRtu& drive, bool reading);
  // False when the run must end (network gone or stop asked).
  bool TransferSlaveVariables(CInterfaceModbusRtu& drive, int station, const std::vector<CProjectVariable*>& list,
                              bool reading);
  void RestartStations(CInterfaceModbusRtu& drive);
  void DeleteFailures();
  void RecordFailure(int station, const CGlobalVariable& entry, const std::string& reason);

  CSysParam& m_sys;
  int m_nDirection = kWrite;
  CTemplateList<CRWDataItem*, CRWDataItem*> m_Failures;    // owned
  CTemplateList<CTransferVariable*, CTransferVariable*> m_Jobs;  // owned
  std::vector<int> m_restartAfter;
  bool m_bRestartOnlyWhenComplete = false;
  std::unique_ptr<CThread> m_pWorker;
  std::atomic<int> m_bStop{0};
  std::atomic<bool> m_bNetworkLost{false};
  std::atomic<bool> m_bStopped{false};
  Observer m_observer;
  mutable std::mutex m_doneLock;
  std::condition_variable m_doneCv;
  bool m_bDone = true;  // under m_doneLock
};

}  // namespace ecat
