#include "CParamTransferEngine.h"

#include "CECATMaster.h"
#include "CThread.h"
#include "EcTexts.h"
#include "EcatSysParam.h"
#include "EntryAccess.h"
#include "ProtectedAccess.h"

namespace ecat {

namespace {
constexpr int kTries = 10;
}  // namespace

CParamTransferEngine::CParamTransferEngine(CSysParam& sys) : m_sys(sys) {}

CParamTransferEngine::~CParamTransferEngine() {
  m_bStop = 1;
  m_pWorker.reset();  // waits for the worker without limit
  DeleteFailures();
  ClearJobs();
}

int CParamTransferEngine::AddSlaveJob(int station, const std::vector<CProjectVariable*>& list, bool unlockFirst) {
  if (station == -1) return 0;
  auto* job = new CTransferVariable;
  job->m_nStation = station;
  job->m_bUnlockFirst = unlockFirst;
  for (CProjectVariable* v : list)
    if (v != nullptr) job->Add(v, v);
  m_Jobs.Add(job, job);
  return 1;
}

void CParamTransferEngine::ClearJobs() {
  m_Jobs.DeleteAll();
  m_restartAfter.clear();
  m_bRestartOnlyWhenComplete = false;
}

void CParamTransferEngine::SetRestartAfter(std::vector<int> stations, bool onlyWhenComplete) {
  m_restartAfter = std::move(stations);
  m_bRestartOnlyWhenComplete = onlyWhenComplete;
}

void CParamTransferEngine::RestartStations(CInterfaceModbusRtu& drive) {
  if (m_restartAfter.empty() || m_bStopped.load()) return;
  if (m_bRestartOnlyWhenComplete && !IsComplete()) return;
  // A stop asked before the resets leaves every slave alone; once they have
  // begun they all go, so that a written machine is never half restarted
  // (and the run, all written, still reads as complete).
  if (m_bStop.load()) {
    m_bStopped = true;
    return;
  }
  for (int station : m_restartAfter)
    if (station >= 0) drive.WriteRegister16(static_cast<uint8_t>(station), 0x2004, 1, kTries);
}

void CParamTransferEngine::DeleteFailures() { m_Failures.DeleteAll(); }

void CParamTransferEngine::RecordFailure(int station, const CGlobalVariable& entry, const std::string& reason) {
  auto* item = new CRWDataItem{station, entry.m_nAddress, entry.GetCode(), entry.GetName(), "Fail", reason};
  m_Failures.Add(item, item);
}

void CParamTransferEngine::Start(int direction, Observer observer) {
  m_bStop = 0;
  if (m_pWorker) {
    m_pWorker->SetQuit();
    m_pWorker.reset();
  }
  m_nDirection = direction;
  m_observer = std::move(observer);
  m_bNetworkLost = false;
  m_bStopped = false;
  {
    std::lock_guard<std::mutex> lock(m_doneLock);
    m_bDone = false;
  }
  m_pWorker = std::make_unique<CThread>();
  m_pWorker->m_dwExitTimeout = 0xFFFFFFFFu;
  m_pWorker->m_pCustomData = this;
  m_pWorker->Start([this](CThread*) { WorkerBody(); });
}

void CParamTransferEngine::Stop() {
  m_bStop = 1;
  if (m_pWorker) m_pWorker->SetQuit();
}

void CParamTransferEngine::Wait() {
  if (!m_pWorker) return;
  // The worker object stays until the next run; only its routine ends here.
  std::unique_lock<std::mutex> lock(m_doneLock);
  m_doneCv.wait(lock, [this] { return m_bDone; });
}

bool CParamTransferEngine::IsRunning() const {
  std::lock_guard<std::mutex> lock(m_doneLock);
  return m_pWorker && !m_bDone;
}

void CParamTransferEngine::Run(int direction, Observer observer) {
  Start(direction, std::move(observer));
  Wait();
}

void CParamTransferEngine::WorkerBody() {
  DeleteFailures();
  std::shared_ptr<CInterfaceModbusRtu> drive = m_sys.GetMaster();
  if (!drive) {
    m_bNetworkLost = true;
  } else if (m_nDirection == kRead) {
    ReadAllSlaves(*drive);
  } else {
    WriteAllSlaves(*drive);
  }
  if (drive) RestartStations(*drive);
  // Told before Wait returns, so whoever waits may then drop what the
  // observer reports to.
  if (m_observer.finished) m_observer.finished();
  {
    std::lock_guard<std::mutex> lock(m_doneLock);
    m_bDone = true;
  }
  m_doneCv.notify_all();
}

void CParamTransferEngine::ReadAllSlaves(CInterfaceModbusRtu& drive) { TransferAllSlaves(drive, true); }

void CParamTransferEngine::WriteAllSlaves(CInterfaceModbusRtu& drive) { TransferAllSlaves(drive, false); }

void CParamTransferEngine::TransferAllSlaves(CInterfaceModbusRtu& drive, bool reading) {
  for (CTransferVariable* job : m_Jobs.m_array) {
    if (m_bStop.load()) {
      m_bStopped = true;
      return;
    }
    if (!drive.IsPortOpen()) {
      m_bNetworkLost = true;
      return;
    }
    if (job->m_bUnlockFirst && job->m_nStation >= 0 &&
        !drive.WriteRegister16(static_cast<uint8_t>(job->m_nStation), kProtectedAccessRegister,
                               kProtectedAccessUnlockValue, kTries) &&
        drive.LastFailureTimedOut() && drive.IsLinkAlive()) {
      // Its application did not answer the unlock: the list is not sent,
      // each row saying so under its own register, and the run goes on.
      if (m_observer.slave) m_observer.slave(job->m_nStation, reading ? 1 : 0);
      const auto st = static_cast<uint8_t>(job->m_nStation);
      for (CProjectVariable* pv : job->m_array)
        if (const CGlobalVariable* entry = pv->m_pGlobalVariable)
          RecordFailure(job->m_nStation, *entry,
                        NotSentTimedOutText(st, static_cast<uint16_t>(entry->m_nAddress), CECATMaster::kSdoTimeoutUs / 1000));
      continue;
    }
    if (!TransferSlaveVariables(drive, job->m_nStation, job->m_array, reading)) return;
  }
}

bool CParamTransferEngine::TransferSlaveVariables(CInterfaceModbusRtu& drive, int station,
                                                  const std::vector<CProjectVariable*>& list, bool reading) {
  if (m_observer.slave) m_observer.slave(station, reading ? 1 : 0);
  const auto st = static_cast<uint8_t>(station);
  const int order = m_sys.m_nWordOrder;
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    if (m_bStop.load()) {
      m_bStopped = true;
      return false;
    }
    CProjectVariable* pv = list[i];
    const CGlobalVariable* entry = pv->m_pGlobalVariable;
    if (entry == nullptr) continue;
    bool ok = false;
    if (reading) {
      int64_t raw = 0;
      if (entry->m_nWidth == 16) {
        // The tries one at a time: a slave gone or timed out ends them,
        // since each further try would wait out the same reply time-out.
        for (int t = 0; t < kTries && !ok; ++t) {
          ok = ReadEntryRaw(drive, st, *entry, 1, 1, order, raw) != 0;
          if (!ok && (drive.LastFailureLostLink() || drive.LastFailureTimedOut())) break;
        }
      } else {
        ok = ReadEntryRaw(drive, st, *entry, kTries, kTries, order, raw) != 0;  // one transfer
      }
      if (ok) pv->m_llValueToWrite = raw;
    } else {
      ok = WriteEntryRaw(drive, st, *entry, pv->m_llValueToWrite, kTries, kTries, order) != 0;
    }
    if (!ok) {
      const std::string reason = drive.GetLastErrorText();
      RecordFailure(station, *entry, reason);
      const bool slaveGone = drive.LastFailureLostLink() != 0 || drive.LastFailureTimedOut() != 0;
      // A pulled cable leaves the network open but silent.
      if (!drive.IsPortOpen() || !drive.IsLinkAlive()) {
        m_bNetworkLost = true;
        return false;
      }
      if (slaveGone) {
        // This slave is gone from the segment, or its application no longer
        // answers, while the others do: the rest of its list fails at once,
        // each row naming its own register as not sent and why, and the run
        // goes on with the next.
        const bool timedOut = drive.LastFailureTimedOut() != 0;
        for (size_t j = i + 1; j < n; ++j)
          if (const CGlobalVariable* rest = list[j]->m_pGlobalVariable) {
            const auto address = static_cast<uint16_t>(rest->m_nAddress);
            RecordFailure(station, *rest,
                          timedOut ? NotSentTimedOutText(st, address, CECATMaster::kSdoTimeoutUs / 1000)
                                   : NotSentGoneText(st, address));
          }
        if (m_observer.progress)
          m_observer.progress(static_cast<int>(static_cast<double>(n - 1) * 100.0 / static_cast<double>(n)));
        return true;
      }
    }
    if (m_observer.progress) m_observer.progress(static_cast<int>(static_cast<double>(i) * 100.0 / static_cast<double>(n)));
  }
  return true;
}

}  // namespace ecat
