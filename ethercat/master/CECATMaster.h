#pragma once
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "EcatInterfaceModbusRtu.h"
#include "CDriveAccessLock.h"
#include "EcStack.h"

namespace ecat {

class CSysParam;
class CGlobalVariable;
class CProjectModule;

// The drive access over EtherCAT: each register is a CoE object (register
// 0xHHLL is object 0x2000 + 0xHH, subindex 0xLL + 1, modulo 256), reached by
// SDO transfers with a 700 ms reply time-out. A slave has no block read of
// the oscilloscope's sample memory: ReadBlock fails. One lock serialises
// every transfer into the stack, an emergency stop's turn first; it is held
// for one transfer at a time, so the others' transfers go out between two
// tries of a request and no caller waits longer than one transfer of
// another. A try that timed out ends the tries of its request. Why a
// thread's last operation failed (its own register and reason) is kept
// under a lock of its own, so that asking never waits for another thread's
// transfer. A register read that waited for the stack while another
// transfer to the same slave timed out fails at once, not sent: the slave
// has just been silent for a whole reply time-out, and a second one would
// only double the time until the caller knows. An urgent caller
// (CDriveAccessLock::Urgent: a window's look at a moving axis, its stop)
// is treated so for its writes too, and once the slave was silent to it
// (its own transfer timed out, or one was not sent for another's time-out)
// its next transfers to that slave fail the same way for kAfterOwnTimeOutMs:
// a window's stop over a lost link is known as failed within one reply
// time-out, not one per step, and stays owed by the window, whose later
// tries go out again. Any other write is sent whatever came before it, an
// emergency stop always, and so is a stop whose message waits for its
// request to leave (RequestSentNotice); one that gets through ends all that. A thread
// under EcStepAside fails its reads of a slave at once, as stepped aside,
// for a while after another caller's transfer to it timed out.
class CECATMaster : public CInterfaceModbusRtu {
 public:
  static constexpr int kSdoTimeoutUs = 700000;
  // After a slave was silent to an urgent caller, that caller's further
  // transfers to it are not sent for this long: longer than a window takes
  // to post its stop after the look that found the slave silent, shorter
  // than the window's owed stop is left untried.
  static constexpr int kAfterOwnTimeOutMs = 400;

  // settings: where the parameter operations find the selected slave's
  // dictionary and the word order; may be null.
  explicit CECATMaster(std::string adapterDescription, CSysParam* settings = nullptr);
  ~CECATMaster() override;

  int ReadParamText(uint8_t station, const std::string& code, std::string& text, int tries) override;
  int ReadParamValue(uint8_t station, const std::string& code, double& value, int tries) override;
  int WriteParamValue(uint8_t station, const std::string& code, double value, int tries) override;
  int WriteRegister32(uint8_t station, uint16_t address, int32_t value, int wordOrder, int tries) override;
  int WriteRegister16(uint8_t station, uint16_t address, uint16_t value, int tries) override;
  // One transfer of a write made for a turn whose first try was handed over
  // (CDriveAccessLock::Turn::HandFirstTry, the emergency stop), on the
  // thread that holds the master then: that thread's record of its own last
  // failure, its sent-notice and its standing with a silent slave stay its
  // own. A transfer of the holder that waits for another slave's answer
  // makes such a try meanwhile (EcStack::SetWhileWaiting), and so does the
  // slave check between its steps (CheckSlaves), so that a slave that
  // answers late or not at all, or takes its time to come back, does not
  // keep a stop to the others waiting.
  // A failed try's record (its reason text and kind) goes to failure when
  // given, for the turn's own caller.
  struct HandedFailure {
    std::string text;
    bool linkLost = false, timedOut = false, steppedAside = false;
  };
  int WriteForHandedTurn(uint8_t station, uint16_t address, uint16_t value, HandedFailure* failure = nullptr);
  int ReadRegister32(uint8_t station, uint16_t address, int& value, int wordOrder, int tries) override;
  int ReadRegister16(uint8_t station, uint16_t address, int& value, int tries) override;
  int ReadBlock(uint8_t station, uint16_t address, uint8_t* buffer) override;
  int ReadHoldingRegisters(uint8_t station, uint16_t start, int count, uint16_t* buffer, int& bufferBytes) override;
  int WriteMultipleRegisters(uint8_t station, uint16_t start, const uint16_t* buffer, int count) override;
  int RefreshParamText(uint8_t station, const std::string& code, int tries) override;
  int IsLinearDirectDrive() override;
  void StopScopeStream(uint8_t station) override {}
  int VerifyPoleIdentification() override;
  int IsPortOpen() override { return m_bOpen.load(); }
  // A broadcast read that some slave counts.
  int IsLinkAlive() override;
  void ClosePort() override;
  void SetOscDataSink(InterfaceOSCDataChang* sink) override {}
  void ClearOscDataSink() override {}
  int IsStreamRunning() override { return m_bStreamRunning; }
  int GetLastError() override { return m_nLastError; }
  int Reconnect() override;

  // Opens the adapter found by the stored description, detects the slaves
  // and brings them to PRE-OP. Succeeds when at least one slave got there;
  // a slave that did not refuses its transfers with the reason.
  int OpenNetwork();
  // (station, version word) of every slave found; -1 for a slave whose
  // version object did not answer. errors (optional) receives, per pair,
  // why the version word is missing (empty when it was read); silent
  // (optional), per pair, 1 when the slave did not answer at all (timed
  // out or gone), 0 when it answered or refused the object.
  int ScanSlaves(std::vector<std::pair<int, int>>& out, std::vector<std::string>* errors = nullptr,
                 std::vector<int>* silent = nullptr);

  // Why the calling thread's last failed operation failed, with the AL
  // status code or the SDO abort code and its meaning where the slave gave
  // one; empty before any failure.
  std::string GetLastErrorText() override;
  int LastFailureLostLink() override;
  int LastFailureTimedOut() override;
  int LastFailureSteppedAside() override;
  std::string GetEmergencyText(uint8_t station) override;
  // The stack's slave check, the master held for it. Between two of its
  // steps (two slaves, two steps of setting up a slave it brings back) the
  // urgent callers and the emergency stop have the line, as between two
  // tries of another caller's request; a transfer of theirs to the slave
  // being set up is not made (not sent, stepped aside, with the reason).
  int CheckSlaves() override;
  // Whether the slave check is setting station up again right now.
  bool SettingUp(uint8_t station) const { return station != 0 && m_stack.SettingUp() == station; }

  int GetSlaveCount() const { return m_stack.SlaveCount(); }
  const std::string& GetAdapterDescription() const { return m_strDescription; }
  // The stack itself, for state read-back and diagnostics.
  EcStack& Stack() { return m_stack; }
  CDriveAccessLock& Lock() { return m_lock; }

  // Register address to CoE object.
  static uint16_t ObjectIndex(uint16_t address) { return static_cast<uint16_t>(0x2000 + (address >> 8)); }
  static uint8_t ObjectSubindex(uint16_t address) { return static_cast<uint8_t>((address & 0xFF) + 1); }

 private:
  using Clock = std::chrono::steady_clock;
  // Under m_lock, called: when the caller asked for the transfer.
  bool StationOk(uint8_t station, uint16_t address, Clock::time_point called, bool read);
  // Under m_lock: a write to station got through; returns 1.
  int Written(uint8_t station);
  void SetErrorText(std::string text, bool linkLost = false, bool timedOut = false, bool steppedAside = false);
  // Records the stack's last SDO failure for this register; returns 0.
  int TransferFailed(uint8_t station, uint16_t address);
  int Upload(uint8_t station, uint16_t address, uint8_t (&buffer)[10]);
  int ReadRaw(uint8_t station, const CGlobalVariable& v, int tries16, int tries32, int64_t& raw);
  // The selected slave's dictionary entry of the code (hold keeps its
  // module alive), or null with the reason recorded.
  CGlobalVariable* SelectedEntry(const std::string& code, std::shared_ptr<CProjectModule>& hold);

  std::string m_strDescription;
  CSysParam* m_pSysParam;
  std::atomic<int> m_bOpen{0};
  int m_nLastError = 0;
  int m_bStreamRunning = 0;
  // First come, first served: a caller never starves behind back-to-back
  // transfers; an emergency stop (CDriveAccessLock::First) before them all.
  CDriveAccessLock m_lock;
  EcStack m_stack;
  // The last transfer to each station that timed out: when it ended, and
  // whose it was.
  struct TimedOut {
    Clock::time_point at;
    std::thread::id by;
    // The caller whose transfer timed out, and the last one whose transfer
    // was not sent for it (CallerToken: never the same for two threads).
    uint64_t byCaller = 0;
    uint64_t toldCaller = 0;
  };
  std::map<uint8_t, TimedOut> m_stationTimedOut;  // under m_lock
  mutable std::mutex m_errorLock;
  std::map<std::thread::id, std::string> m_errorTexts;  // under m_errorLock
  std::map<std::thread::id, bool> m_linkLost;           // under m_errorLock
  std::map<std::thread::id, bool> m_timedOut;           // under m_errorLock
  std::map<std::thread::id, bool> m_steppedAside;       // under m_errorLock
};

// The free forms the scan uses.
int ScanSlaves(std::vector<std::pair<int, int>>& out, CECATMaster* master,
               std::vector<std::string>* errors = nullptr, std::vector<int>* silent = nullptr);

}  // namespace ecat
