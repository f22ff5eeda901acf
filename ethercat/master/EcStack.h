#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "EcFrame.h"
#include "EcMailbox.h"
#include "EcPort.h"

// The part of an EtherCAT master the program needs: slave detection with
// auto-increment and configured station addresses, the mailbox set-up read
// from each slave's information area, the state machine up to PRE-OP, and CoE
// SDO transfers. Each EcStack is one independent master on one adapter; its
// frames carry a source address of their own, so two of them on the same
// adapter never take each other's replies.
namespace ecat {

enum EcState : uint16_t {
  EC_STATE_NONE = 0x00,
  EC_STATE_INIT = 0x01,
  EC_STATE_PRE_OP = 0x02,
  EC_STATE_BOOT = 0x03,
  EC_STATE_SAFE_OP = 0x04,
  EC_STATE_OP = 0x08,
  EC_STATE_ACK = 0x10,  // written: acknowledge an error; read: error indicator
};

// ESC registers used here.
enum EcReg : uint16_t {
  REG_TYPE = 0x0000,
  REG_STADR = 0x0010,
  REG_ALIAS = 0x0012,
  REG_DLSTAT = 0x0110,
  REG_ALCTL = 0x0120,
  REG_ALSTAT = 0x0130,
  REG_ALSTATCODE = 0x0134,
  REG_EEPCFG = 0x0500,
  REG_EEPCTL = 0x0502,
  REG_EEPADR = 0x0504,
  REG_EEPDAT = 0x0508,
  REG_FMMU0 = 0x0600,
  REG_SM0 = 0x0800,
  REG_SM1 = 0x0808,
  REG_SM0STAT = 0x0805,
  REG_SM1STAT = 0x080D,
  REG_SM1ACT = 0x080E,     // activate: bit 1 is the repeat request
  REG_SM1PDICTL = 0x080F,  // PDI control: bit 1 is the repeat acknowledge
};

// EEPROM control/status bits (register 0x0502).
constexpr uint16_t kEepBusy = 0x8000;
constexpr uint16_t kEepNack = 0x2000;       // missing acknowledge or invalid command
constexpr uint16_t kEepErrorMask = 0x7800;  // checksum, loading, acknowledge, write enable

// Words of the slave information area (SII).
enum SiiWord : uint16_t {
  SII_VENDOR = 0x0008,
  SII_PRODUCT = 0x000A,
  SII_REVISION = 0x000C,
  SII_SERIAL = 0x000E,
  SII_RXMBX_OFFSET = 0x0018,  // master to slave
  SII_RXMBX_SIZE = 0x0019,
  SII_TXMBX_OFFSET = 0x001A,  // slave to master
  SII_TXMBX_SIZE = 0x001B,
  SII_MBX_PROTO = 0x001C,
};

constexpr uint16_t kMbxProtoCoE = 0x0004;
constexpr uint16_t kConfigAddrBase = 0x1000;

// Time-outs in microseconds.
constexpr int kTimeoutRet = 2000;              // one copy of a datagram: sent again when it is not back
constexpr int kTimeoutRet3 = 3 * kTimeoutRet;  // a datagram: three copies
constexpr int kTimeoutConfig = 20000;          // one try of a configuration datagram
constexpr int kTimeoutEep = 20000;             // one information-area word
constexpr int kTimeoutState = 2000000;         // a state change
constexpr int kTimeoutRestart = 500000;        // a slave fallen back to INIT brought back by the slave check
constexpr int kRestartPauseUs = 3000000;       // before the slave check tries such a slave again
// Configuration datagrams are given this many tries (of three copies each)
// before the slave's set-up fails.
constexpr int kConfigTries = 3;
// A mailbox transfer during which no frame at all comes back for this long
// fails: the segment is cut off (many copies have been lost by then, far
// more than a lossy line loses in a row). Once that happened, later
// transfers give up after one datagram's copies until a frame comes back.
constexpr int kTimeoutNoFrames = 150000;

struct EcSlave {
  uint16_t configAddr = 0;
  uint16_t aliasAddr = 0;
  uint32_t vendorId = 0;
  uint32_t productCode = 0;
  uint32_t revision = 0;
  uint32_t serial = 0;
  uint16_t mbxOutStart = 0, mbxOutLen = 0;  // written by the master (SM0)
  uint16_t mbxInStart = 0, mbxInLen = 0;    // read by the master (SM1)
  uint16_t mbxProto = 0;
  uint16_t state = 0;
  uint16_t alStatusCode = 0;
  // Mailbox counters; both start again whenever the slave leaves INIT.
  uint8_t mbxCnt = 0;    // counter of the last request sent
  uint8_t mbxInCnt = 0;  // counter of the last message read from the slave
  // The last emergency message the slave sent, during a transfer or on its own.
  bool hasEmergency = false;
  uint16_t lastEmergency = 0;  // its error code
  uint8_t lastEmergencyRegister = 0;
  // Its mailboxes were set up (sync managers written) at the open.
  bool configured = false;
  // Empty when the slave was set up and reached PRE-OP; else why not. A
  // slave that failed its set-up refuses every transfer with this text,
  // until a later state request for it succeeds.
  std::string openError;
  // Why the last state request for this slave failed (empty when it did not).
  std::string stateError;
  // The state it was last brought to; a slave found power-cycled or
  // fallen back to INIT is brought back to it.
  uint16_t targetState = EC_STATE_PRE_OP;
  // A slave fallen back to INIT that the slave check could not bring back
  // is not tried again before this; why it could not (empty once it is out
  // of INIT again).
  std::chrono::steady_clock::time_point nextRestart{};
  std::string restartError;
  // The last request that went unanswered was still in the slave's receive
  // mailbox at its time-out: the application takes nothing (hung). The next
  // request waits only a little for the mailbox to empty.
  bool requestUntaken = false;
};

// Why the last SDO transfer failed.
// InInit: the slave is in INIT, where it has no mailbox; NotPresent: the
// slave's datagrams came back without its count in the working counter;
// NoFrames: no frame came back at all; NotFinished: the slave answered but
// does not finish the transfer (a segment carrying nothing and not the
// last, a toggle bit that does not change, or still going at the
// transfer's deadline), which the master then aborts towards the slave.
enum class SdoFailure { None, NoSlave, NoMailbox, SendFailed, Timeout, Abort, TooSmall, BadReply, MailboxError,
                        NotReady, InInit, NotPresent, NoFrames, NotFinished };

// Why a transfer was not finished.
enum class SdoStall { None, EmptySegment, ToggleStuck, Deadline };

class EcStack {
 public:
  EcStack();
  ~EcStack();
  EcStack(const EcStack&) = delete;
  EcStack& operator=(const EcStack&) = delete;

  // Opens the adapter. Forgets any slaves found before. On failure
  // InitError() tells why (the capture layer's reason).
  bool Init(const std::string& ifname);
  const std::string& InitError() const { return m_initError; }
  // Detects the slaves, gives them station addresses, sets up their
  // mailboxes and requests PRE-OP. Returns the number of slaves found.
  int ConfigInit();
  // Reads every slave's AL status; returns the lowest state found.
  uint16_t ReadState();
  // Requests a state of one slave (0 = all) and waits until it is reached.
  // A slave that refuses (AL error indicator) or does not get there in time
  // fails with its AL status code in its stateError; a refusal is
  // acknowledged, so the slave stays usable in the state it kept and takes
  // later requests.
  bool RequestState(uint16_t slave, uint16_t state, int timeoutUs = kTimeoutState);
  void Close();
  bool IsOpen() const { return m_port.IsOpen(); }

  int SlaveCount() const { return m_slaveCount; }
  void SetSlaveCount(int n);
  // Entry 0 is the master itself; 1..SlaveCount() the slaves in segment order.
  const EcSlave& Slave(int i) const { return m_slaves[static_cast<size_t>(i)]; }

  // SDO upload. On entry *size is the room in p; on success the size read.
  // Returns the working counter: above 0 on success, 0 on failure.
  // Every transfer, its segments included, ends by timeoutUs after it began.
  // A slave found power-cycled (back in INIT at its place on a whole
  // segment, its station address gone) is set up again and the transfer
  // goes on.
  int SDOread(uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess, int* size,
              void* p, int timeoutUs);
  int SDOwrite(uint16_t slave, uint16_t index, uint8_t subindex, bool completeAccess, int size,
               const void* p, int timeoutUs);
  SdoFailure LastSdoFailure() const { return m_lastFailure; }
  SdoStall LastStall() const { return m_lastStall; }
  // The abort code the master sent to the slave in the last transfer (0: none).
  uint32_t LastAbortSent() const { return m_lastAbortSent; }
  uint32_t LastAbortCode() const { return m_lastAbort; }
  uint16_t LastMailboxError() const { return m_lastMbxError; }
  // The last SDO failure as a text with its codes and their meaning, and
  // the slave's last emergency where it sent one.
  std::string LastFailureText() const;
  // The last failure came from a slave missing from the working counter, or
  // from a segment that returns no frames.
  bool LastFailureLostLink() const {
    return m_lastFailure == SdoFailure::NotPresent || m_lastFailure == SdoFailure::NoFrames;
  }
  // The slave check: the AL state of every slave is read again; a slave
  // that fell back to INIT by itself with its station address kept has its
  // AL error acknowledged, its mailboxes set up again and is brought back to
  // PRE-OP (and on to the state it had); a slave whose datagrams are no
  // longer counted while the segment counts all slaves is looked at by its
  // place and set up again when it was power-cycled. Returns how many
  // slaves were set up again.
  int CheckSlaves();
  // A slave missing from the working counter, set up again when the
  // segment is whole and the slave at its place is in INIT without its
  // station address (power-cycled) and is the same device. True when it is
  // back in the state it had.
  // deadline is on the clock of SetUpNow().
  bool RecoverSlave(int slave, std::chrono::steady_clock::time_point deadline);

  // Called while a transfer waits for its slave (for the mailbox to take
  // the request, or for the answer), between two looks, with the slave's
  // station: the master makes an emergency stop to another slave then. Also
  // called between two steps of setting up a slave (its information area,
  // a state request waiting for it to get there), with its station, outside
  // the slave check (SetBetweenSteps). What the stack knows of the transfer under way
  // (its failure, its codes) is kept across the call, and the time the call
  // takes is not counted in that transfer's wait, nor in the deadline of
  // the slave being brought back. Not called again inside the call.
  void SetWhileWaiting(std::function<void(int slave)> whileWaiting) { m_whileWaiting = std::move(whileWaiting); }
  // Called by the slave check in place of the above between two of its
  // steps (between two slaves with station 0, and while it sets up a slave
  // it brings back, with that slave's station), with no exchange under way:
  // the master lets its urgent callers use the segment then. Their
  // transfers may change nothing the check relies on but the slaves' own
  // mailboxes; what the stack knows of its last transfer is kept across the
  // call, and the time the call takes is not counted in the deadline of
  // the slave being brought back, as above.
  void SetBetweenSteps(std::function<void(int slave)> betweenSteps) { m_betweenSteps = std::move(betweenSteps); }
  // The slave the slave check is setting up again (0: none): a transfer to
  // it made by another caller between the check's steps finds its
  // mailboxes half set up, and must not be made. Safe to call from any
  // thread.
  int SettingUp() const { return m_settingUp.load(); }

  // The last emergency of a slave as a text; empty when it sent none. Safe
  // to call while another thread runs a transfer.
  std::string EmergencyText(int slave) const;

  // Datagram primitives. A lost frame is sent again until the time-out.
  // They return the working counter, or -1 when no copy came back.
  int BRD(uint16_t ado, void* data, size_t len, int timeoutUs = kTimeoutRet3);
  int BWR(uint16_t ado, const void* data, size_t len, int timeoutUs = kTimeoutRet3);
  int APRD(uint16_t adp, uint16_t ado, void* data, size_t len, int timeoutUs = kTimeoutRet3);
  int APWR(uint16_t adp, uint16_t ado, const void* data, size_t len, int timeoutUs = kTimeoutRet3);
  int FPRD(uint16_t adp, uint16_t ado, void* data, size_t len, int timeoutUs = kTimeoutRet3);
  int FPWR(uint16_t adp, uint16_t ado, const void* data, size_t len, int timeoutUs = kTimeoutRet3);

  // Reads one 32-bit chunk of a slave's information area (two words),
  // waiting out the busy EEPROM interface and trying again after a missing
  // acknowledge.
  bool ReadSii(uint16_t configAddr, uint16_t word, uint32_t& out);

  const MacAddr& SourceMac() const { return m_mac; }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  // copies (optional) receives how many copies of the frame were sent.
  int Transfer(uint8_t cmd, uint16_t adp, uint16_t ado, uint8_t* data, size_t len, int timeoutUs,
               int* copies = nullptr);
  // A configuration datagram: up to kConfigTries tries while the working
  // counter is not above 0.
  int Config(uint8_t cmd, uint16_t adp, uint16_t ado, void* data, size_t len);
  bool WaitEepromIdle(uint16_t configAddr, uint16_t& status, TimePoint deadline);
  bool SetupSlave(int i);
  // Requests PRE-OP, then SAFE-OP and OP up to target, each in turn.
  // Deadlines here and in RestartSlave are on the clock of SetUpNow().
  bool BringBack(int i, uint16_t target, TimePoint deadline);
  // A slave in INIT at its station address, brought back (the slave check).
  bool RestartSlave(int i, TimePoint deadline);
  bool MailboxSend(EcSlave& s, const std::vector<uint8_t>& mbx, TimePoint deadline);
  bool MailboxReceive(EcSlave& s, std::vector<uint8_t>& mbx, TimePoint deadline);
  bool MailboxRepeat(EcSlave& s, TimePoint deadline);
  // Between two looks at s in a wait: the master's call (SetWhileWaiting).
  // Returns how long it took, which the wait adds to its deadline. With
  // step, between two steps of setting s up: inside the slave check, the
  // call of SetBetweenSteps.
  std::chrono::steady_clock::duration WhileWaiting(EcSlave& s, bool step = false);
  // The clock of the state requests' and the slave check's deadlines: it
  // stands still during the master's calls between two looks.
  TimePoint SetUpNow() const { return std::chrono::steady_clock::now() - m_setAside; }
  TimePoint SetUpAfter(int us) const { return SetUpNow() + std::chrono::microseconds(us); }
  int SetUpLeftUs(TimePoint deadline) const;
  // Sends one SDO request and waits up to timeoutUs for the slave's response
  // to the transfer. True with the response in `rsp` and `reply`; false with
  // the failure recorded (abort code or mailbox error included).
  bool SdoExchange(EcSlave& s, const std::vector<uint8_t>& req, const SdoExpect& expect, TimePoint deadline,
                   std::vector<uint8_t>& rsp, MbxReply& reply);
  void MailboxDrain(EcSlave& s, TimePoint deadline);
  // One try of an upload or download (SDOread, SDOwrite do the set-up again
  // between them).
  int UploadOnce(EcSlave& s, uint16_t index, uint8_t subindex, bool ca, int room, void* p, int* size,
                 TimePoint deadline, TimePoint end);
  int DownloadOnce(EcSlave& s, uint16_t index, uint8_t subindex, bool ca, int size, const void* p,
                   TimePoint deadline, TimePoint end);
  // The transfer does not finish: recorded, and aborted towards the slave
  // with code (sent by end at the latest). Returns 0.
  int Stalled(EcSlave& s, uint16_t index, uint8_t subindex, SdoStall why, uint32_t code, TimePoint end);
  // An SDO abort request for the transfer in progress; it has no answer.
  bool SendAbort(EcSlave& s, uint16_t index, uint8_t subindex, uint32_t code, TimePoint end);
  void ReadAlStatus(EcSlave& s, const uint8_t* st6);
  // A register access inside a mailbox transfer: 1 when done, 0
  // to try again, -1 when the transfer cannot go on (the slave missing
  // from the working counter, or no frames returning; recorded).
  int MailboxRegister(EcSlave& s, uint8_t cmd, uint16_t reg, uint8_t* data, size_t len, TimePoint deadline);
  // Records why a transfer got no answer: a slave back in INIT, else the
  // failure already recorded, else the time-out. Returns false.
  bool ExchangeFailed(EcSlave& s);
  void KeepEmergency(EcSlave& s, const MbxReply& reply);
  static void ResetMailboxCounters(EcSlave& s) {
    s.mbxCnt = s.mbxInCnt = 0;
    s.requestUntaken = false;  // the mailboxes were emptied with them
  }
  void NoteState(EcSlave& s, uint16_t state);
  // One SDO request built on the mailbox header and CoE header.
  std::vector<uint8_t> SdoRequest(EcSlave& s, size_t bodyLen);
  uint8_t NextMbxCnt(EcSlave& s);
  bool ValidSlave(uint16_t slave, EcSlave*& s);

  EcPort m_port;
  MacAddr m_mac{};
  uint8_t m_index = 0;
  int m_slaveCount = 0;
  std::vector<EcSlave> m_slaves;
  SdoFailure m_lastFailure = SdoFailure::None;
  SdoStall m_lastStall = SdoStall::None;
  bool m_lastNotTaken = false;  // the time-out: the slave had not taken its previous request
  uint32_t m_lastAbortSent = 0;
  uint32_t m_lastAbort = 0;
  uint16_t m_lastMbxError = 0;
  uint16_t m_lastSlave = 0;
  uint16_t m_lastIndex = 0;
  uint8_t m_lastSubindex = 0;
  int m_lastTimeoutUs = 0;
  size_t m_lastObjectSize = 0;
  int m_absentReads = 0;        // status reads in a row not counted by the slave
  TimePoint m_lastReplyAt{};    // a frame last came back (or the transfer began)
  bool m_segmentSilent = false; // the last transfer found no frames returning; none came back since
  std::function<void(int slave)> m_whileWaiting;
  bool m_inWhileWaiting = false;
  std::function<void(int slave)> m_betweenSteps;
  bool m_inCheck = false;
  std::atomic<int> m_settingUp{0};
  std::chrono::steady_clock::duration m_setAside{};  // spent in the master's calls, all told
  std::string m_initError;
  // The slaves' last emergencies as texts, for readers on other threads.
  mutable std::mutex m_emergencyLock;
  std::map<int, std::pair<uint16_t, uint8_t>> m_emergencies;  // error code and error register
};

}  // namespace ecat
