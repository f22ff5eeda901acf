#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EcFrame.h"
#include "RegisterMap.h"

// One simulated EtherCAT slave: the register space of its slave controller
// with the AL state machine, the information area behind its EEPROM
// interface, two mailbox sync managers and a CoE server whose objects are
// the drive's registers (register 0xHHLL is object 0x2000 + 0xHH, subindex
// 0xLL + 1). The registers are the same model the serial simulated drive
// serves, with its defaults and hooks.
//
// The mailboxes follow the slave controller's rules: they are off in INIT;
// a write into a full receive mailbox and a read of an empty send mailbox
// are refused (working counter not counted, nothing changed); reading the
// last byte empties the send mailbox; the application takes a written
// request only some frames later; a toggled repeat request puts the last
// message read back into the send mailbox; a request repeating the
// counter of the one before is a resent copy and is discarded. Going back
// to INIT switches the mailboxes off and starts both mailbox counters
// again; in INIT the mailbox areas are plain memory. Besides the drive's
// registers the CoE server keeps the standard objects (device type, error
// register, names and versions, identity, one program-data domain) and
// transfers objects larger than one message in segments.
namespace ecsim {

constexpr uint16_t kMbxRxStart = 0x1000;  // written by the master
constexpr uint16_t kMbxTxStart = 0x1080;  // read by the master
constexpr uint16_t kMbxSize = 128;
constexpr size_t kEscMemory = 0x2000;

// SDO abort codes the slave answers with.
constexpr uint32_t kAbortCommand = 0x05040001;     // command specifier not valid
constexpr uint32_t kAbortNoObject = 0x06020000;    // object does not exist
constexpr uint32_t kAbortNoSubindex = 0x06090011;  // subindex does not exist
constexpr uint32_t kAbortLength = 0x06070010;      // length of service parameter does not match
constexpr uint32_t kAbortTransfer = 0x08000020;    // data cannot be transferred or stored
constexpr uint32_t kAbortToggle = 0x05030000;      // toggle bit not changed
constexpr uint32_t kAbortReadOnly = 0x06010002;    // attempt to write a read-only object
constexpr uint32_t kAbortTooLarge = 0x06010005;    // object length exceeds mailbox size
constexpr uint32_t kAbortLengthHigh = 0x06070012;  // length of service parameter too high

// Mailbox error details the slave answers with.
constexpr uint16_t kMbxErrUnsupportedProtocol = 0x0002;
constexpr uint16_t kMbxErrSizeTooShort = 0x0006;
constexpr uint16_t kMbxErrNoMemory = 0x0007;
constexpr uint16_t kMbxErrInvalidSize = 0x0008;

class SimSlave {
 public:
  explicit SimSlave(bool hasMailbox = true, uint32_t serial = 0);

  // The register model. A 32-bit register is one 4-byte entry.
  sim::RegisterMap& Registers() { return m_regs; }
  void SetRegister(uint16_t reg, uint32_t value, int width = 16) { m_regs.Define(reg, width, value); }
  void SetVersion(uint16_t version) { m_regs.Set16(0x0200, version); }
  // Adds every register of a parameter database (table parameter: Address,
  // Width, DefaultValue) with its default. Returns the count, -1 on failure.
  int LoadParameterDatabase(const std::string& path);

  // Keeps a sequence whose hooks serve this slave's registers alive as
  // long as the slave.
  void KeepSequence(std::shared_ptr<void> sequence) { m_sequences.push_back(std::move(sequence)); }

  // Objects beyond the register objects, for uploads: fills the data
  // (at most 112 bytes, one mailbox) and returns 0, or returns an abort code.

  // An SDO abort for one object, whatever the request (0 removes it).
  void SetAbort(uint16_t index, uint8_t subindex, uint32_t code);
  // The device name (object 0x1008).
  void SetDeviceName(const std::string& name);
  // The program-data domain (object 0x1F50:01), as last written.
  std::vector<uint8_t> ProgramData() const;
  // An emergency message sent now, on the slave's own (kept until the
  // mailbox is on when it is off); its error register becomes 0x1001's.
  void RaiseEmergency(uint16_t code, uint8_t errorRegister = 0x81);
  // Falls back to INIT on its own, as after a local reset of the
  // application (the station address stays), with initCode as its AL
  // status code.
  void FallToInit();
  // Power off and on again at once: the controller comes back as from the
  // factory: INIT, station address 0, sync managers off, both mailboxes
  // empty. The drive's registers stay (they are the drive's stored values).
  void PowerCycle();
  // Called by the segment for each frame, before any slave sees it: plays
  // the timed knobs (hangAfterMs, powerCycleAfterMs), counted from the
  // slave's creation.
  void Tick();

  // Fault knobs.
  std::atomic<bool> dropped{false};      // gone, and with it every slave behind it
  std::atomic<bool> wrongWkc{false};     // answers but does not count the datagrams
  std::atomic<int> silentMailbox{0};     // take the next N mailbox requests without answering; -1 all
  std::atomic<bool> normalUpload{false}; // answer uploads in the normal (not expedited) form
  std::atomic<int> emergencies{0};       // an emergency message before each of the next N replies
  std::atomic<uint16_t> emergencyCode{0x5530};  // the error code those carry
  std::atomic<int> mailboxErrors{0};     // answer the next N requests with a mailbox error
  std::atomic<uint16_t> mailboxErrorDetail{kMbxErrNoMemory};
  std::atomic<uint16_t> refusePreOp{0};  // refuse PRE-OP with this AL status code (0: accept)
  std::atomic<uint16_t> refuseSafeOp{0}; // refuse SAFE-OP with this AL status code (0: accept)
  std::atomic<uint16_t> refuseOp{0};     // refuse OP with this AL status code (0: accept)
  std::atomic<uint16_t> refuseBoot{0};   // refuse BOOT with this AL status code (0: accept)
  std::atomic<int> loneEmergencies{0};   // emergencies sent on the slave's own, one each 20 frames
  std::atomic<bool> noSegments{false};   // refuse objects larger than one message (abort 0x06010005)
  std::atomic<int> initAfter{0};         // fall back to INIT once the reply to the Nth next request is read (0: never)
  std::atomic<uint16_t> initCode{0};     // the AL status code of a fall back to INIT (error indicator set when not 0)
  // The application hangs: the controller still counts every datagram,
  // but requests stay in the receive mailbox, nothing is answered and
  // state requests are not taken.
  std::atomic<bool> hung{false};
  std::atomic<long> hangAfterMs{-1};         // hangs this long after its creation (-1: never)
  std::atomic<int> hangAfter{0};             // hangs once its reply to the Nth next request is read (0: never)
  std::atomic<long> powerCycleAfterMs{-1};   // switched off this long after its creation (-1: never)
  std::atomic<long> powerOffMs{300};         // and on again after this long (gone from the segment meanwhile)
  // Hostile uploads: every upload is answered in segments, the first
  // message carrying only the size. emptySegments: the segments carry
  // nothing and are never the last; stuckToggle: segments of one byte whose
  // toggle bit stays 0 whatever the request's.
  std::atomic<bool> emptySegments{false};
  std::atomic<bool> stuckToggle{false};
  std::atomic<int> eepromBusyReads{1};   // status reads that show the EEPROM busy after a command
  std::atomic<int> eepromNack{0};        // the next N EEPROM commands end without acknowledge
  std::atomic<int> mailboxDelayFrames{1};  // frames that pass before a written request is taken
  // And no sooner than this long after it was written (an application
  // slow to serve its mailbox, however often the master looks).
  std::atomic<int> mailboxDelayMs{0};
  // Frames lost on their way into this slave (it and those behind it do
  // nothing) and on their way out of it (it did its part, those behind it
  // nothing), in percent; the segment decides.
  std::atomic<double> lossBeforePercent{0};
  std::atomic<double> lossAfterPercent{0};

  // What happened, for tests.
  std::atomic<int> sdoRequests{0};         // mailbox SDO requests taken, answered or not
  std::atomic<int> refusedMailboxAccesses{0};  // full-mailbox writes and empty-mailbox reads refused
  std::atomic<int> repeatRequests{0};
  std::atomic<int> duplicatesDiscarded{0};
  std::atomic<int> abortsReceived{0};      // SDO abort requests from the master
  std::atomic<uint32_t> lastAbortReceived{0};
  std::atomic<int> powerCycles{0};
  // A transfer in segments is still open (the master neither finished nor
  // aborted it).
  bool SegmentedTransferOpen() const;

  bool HasMailbox() const { return m_hasMailbox; }
  uint16_t AlStatus() const;
  uint16_t StationAddress() const;

  // Called for each frame as it reaches the slave, before its datagrams:
  // the application side takes a waiting request and fills the send mailbox.
  void BeginFrame(const ecat::MacAddr& source);
  // Processes one datagram passing this slave. Returns false when the slave
  // is gone (the datagram goes no further along the segment).
  bool Process(ecat::Datagram& d);

 private:
  // EtherCAT side of the controller (EcSimSlave.cpp).
  void ApplyWrite(uint16_t ado, const uint8_t* data, size_t len);
  void AfterRead(uint16_t ado, size_t len);
  void OnAlControl();
  void OnEepromCommand();
  bool MailboxOn(int sm) const;
  bool MailboxConfigOk() const;
  uint32_t FindAbort(uint16_t index, uint8_t sub) const;
  // Application side: the mailbox and the CoE server (EcSimCoe.cpp).
  void HandleRequest(const std::vector<uint8_t>& req);
  void ServeSdo(const std::vector<uint8_t>& req);
  void Send(uint8_t type, const std::vector<uint8_t>& body);
  void SendCoe(uint16_t service, const std::vector<uint8_t>& sdo) {
    std::vector<uint8_t> b(2 + sdo.size(), 0);
    ecat::PutLE16(&b[0], static_cast<uint16_t>(service << 12));
    std::copy(sdo.begin(), sdo.end(), b.begin() + 2);
    Send(0x03, b);
  }
  void PumpSend();
  void OnRepeatRequest();
  void ResetMailboxes();
  // The standard objects and the transfers in segments (EcSimObjects.cpp).
  // An upload answer in the form its size needs; an abort code or 0.
  void ReplyUpload(uint16_t index, uint8_t sub, const std::vector<uint8_t>& data);
  uint32_t ReadStandardObject(uint16_t index, uint8_t sub, std::vector<uint8_t>& out) const;
  uint32_t WriteStandardObject(uint16_t index, uint8_t sub, const std::vector<uint8_t>& data);
  bool IsStandardObject(uint16_t index) const { return index < 0x2000 || index > 0x20FF; }
  // Segment requests of a transfer in progress (true when req was one).
  bool ServeSegment(const std::vector<uint8_t>& req);
  void QueueEmergency(uint16_t code, uint8_t errorRegister);
  void SendAbort(uint16_t index, uint8_t sub, uint32_t code);
  void EnterInit();
  void PowerOnMemory();

  bool m_hasMailbox;
  mutable std::mutex m_lock;
  std::vector<uint8_t> m_mem;
  std::vector<uint16_t> m_sii;
  sim::RegisterMap m_regs;
  std::map<uint32_t, uint32_t> m_aborts;

  ecat::MacAddr m_frameSource{};
  int m_eepBusy = 0;
  bool m_rxPending = false;
  int m_rxWait = 0;
  std::chrono::steady_clock::time_point m_rxTakenFrom{};
  std::vector<uint8_t> m_rxMessage;
  ecat::MacAddr m_rxSource{};
  // Counter of the last request taken, per master: two masters on one
  // segment each keep their own count.
  std::map<ecat::MacAddr, uint8_t> m_rxCounters;
  std::deque<std::vector<uint8_t>> m_txQueue;
  std::vector<uint8_t> m_txInBuffer;  // the message in the send mailbox
  std::vector<uint8_t> m_txLastRead;  // the message read last
  uint8_t m_txCounter = 0;
  uint8_t m_errorRegister = 0;
  std::string m_deviceName = "AC servo drive";
  std::vector<uint8_t> m_programData;
  std::deque<std::pair<uint16_t, uint8_t>> m_heldEmergencies;  // raised while the mailbox was off
  long m_frames = 0;
  bool m_fallToInit = false;  // once the last reply has been read
  bool m_hangOnRead = false;  // likewise
  std::chrono::steady_clock::time_point m_created = std::chrono::steady_clock::now();
  bool m_hangPlayed = false;
  int m_powerPhase = 0;  // timed power cycle: 0 not yet, 1 off, 2 done
  // The transfer in segments in progress: its object, its toggle, the data
  // still to send (upload) or gathered so far (download) and the size.
  enum class Segmented { None, Upload, Download } m_segKind = Segmented::None;
  uint16_t m_segIndex = 0;
  uint8_t m_segSub = 0;
  uint8_t m_segToggle = 0;
  std::vector<uint8_t> m_segData;
  size_t m_segDone = 0;
  size_t m_segSize = 0;
  std::vector<std::shared_ptr<void>> m_sequences;
};

}  // namespace ecsim
