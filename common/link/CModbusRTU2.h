#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CCommunicationAgent.h"
#include "CEventDispatch.h"
#include "InterfaceOSCDataChang.h"
#include "ModbusFrames.h"
#include "ReplyMatcher.h"

// Last-error values of the master besides Modbus exception codes (1-255) and
// the error word of a 0xFB block-read reply.
namespace modbuserr {
constexpr int kNone = 0;
constexpr int kBlockTooShort = 0x1000;
constexpr int kBadReply = 0x1002;  // empty reply or CRC mismatch
constexpr int kBlockSum = 0x1003;
constexpr int kBlockHeader = 0x1004;
// The request was not sent: it stepped aside for a request that must go
// first (CModbusRTU2::StepAside); not a try.
constexpr int kSteppedAside = 0x1005;
}  // namespace modbuserr

// Frame builders; each appends the CRC and returns the frame.
std::vector<uint8_t> BuildRequest8(uint8_t address, uint8_t function, uint16_t word1, uint16_t word2);
std::vector<uint8_t> BuildWrite32Request(uint8_t address, uint16_t reg, uint32_t value, int wordOrder);
// Words travel low byte first, as the drive's table blocks expect.
std::vector<uint8_t> BuildWriteRegistersRequest(uint8_t address, uint16_t start, const uint16_t* words, int count);
std::vector<uint8_t> BuildWriteBlockRequest(uint8_t address, const uint8_t* bytes, int length);
std::vector<uint8_t> BuildBlockReadRequest(uint8_t address, uint16_t blockIndex);
uint32_t DecodeRegister32(uint16_t first, uint16_t second, int wordOrder);

// The Modbus RTU master: one request becomes one frame on the link; the
// answer is waited for and checked. Callers serialise requests (the
// drive-access lock); the reply and stream entries run on the link's
// splitting thread.
class CDriveAccessLock;

class CModbusRTU2 {
 public:
  static constexpr uint32_t kReplyTimeoutMs = 200;
  static constexpr uint32_t kTableTimeoutMs = 600;
  // Copies of a request sent in one try while a frame may be another
  // request's repeat (see ReplyMatcher).
  static constexpr int kMaxResends = 4;
  // How long a drive may take to start its reply once it has heard the
  // request, as listened for on a port opened afresh.
  static constexpr std::chrono::milliseconds kFreshPortTurnaround{25};
  // Quiet after an unanswered device query: longer than the byte time-out
  // with which a plain Modbus slave gives up a frame it cannot size.
  static constexpr std::chrono::milliseconds kQueryQuietGap{600};

  CModbusRTU2();
  ~CModbusRTU2();
  CModbusRTU2(const CModbusRTU2&) = delete;
  CModbusRTU2& operator=(const CModbusRTU2&) = delete;

  // One try: sends `request` and waits up to timeoutMs for its reply (see
  // ReplyMatcher for what counts as one). When a reply owed to a different
  // earlier request could look like this one's, a device query goes out
  // first and must be answered; when a frame could be the repeat of the
  // previous reply, the request goes out once more. With checkCrc the
  // reply's CRC and exception code are tested and the last error set as
  // usual. Returns 1 with the reply in `reply`. A notice on the calling
  // thread (RequestSentNotice) hears when `request` itself has been written
  // whole, not the fences or echo read asked before it.
  int Transact(const std::vector<uint8_t>& request, uint32_t timeoutMs, std::vector<uint8_t>* reply,
               bool checkCrc = true);

  // While one lives on a thread (the drive access's tries make one on the
  // lock they hold, and so do its stream stop and link check), every
  // request the link sends for the thread's caller (its own, a fence, the
  // echo read) goes out through that lock's send gate: the last look for a
  // waiting emergency stop and the start of the write are one step against
  // the click. When a stop waits, nothing of the request goes out and
  // Transact returns 0 with the last error kSteppedAside; the request is
  // tried afresh after the stop. A copy the exchange asks again (a reply
  // that may be another's repeat) is that exchange on the line, and goes
  // on.
  class StepAside {
   public:
    explicit StepAside(CDriveAccessLock& line);
    ~StepAside();
    StepAside(const StepAside&) = delete;
    StepAside& operator=(const StepAside&) = delete;
    static CDriveAccessLock* Line();

   private:
    CDriveAccessLock* m_outer;
  };

  // For tests: while one lives on a thread, hold(request) runs there right
  // before each request's first bytes are handed to the port, past the
  // sender's last look for a waiting emergency stop (a sender preempted
  // there).
  class BeforeWrite {
   public:
    using Hold = std::function<void(const std::vector<uint8_t>& request)>;
    explicit BeforeWrite(Hold hold);
    ~BeforeWrite();
    BeforeWrite(const BeforeWrite&) = delete;
    BeforeWrite& operator=(const BeforeWrite&) = delete;
    static void Run(const std::vector<uint8_t>& request);

   private:
    Hold m_hold;
    BeforeWrite* m_outer;
  };

  // Splitting-thread entries.
  void HandleReplyFrame(const uint8_t* frame, size_t length);
  void HandleStreamFrame(const uint8_t* frame, size_t length);

  // Requests that may still cause a frame, and of them those whose reply is
  // owed (for tests).
  size_t OutstandingReplies();
  size_t OwedReplies();
  // Whether the line has sent a reply again since the port was opened, and
  // whether replies that could be another's are proven rather than trusted
  // (for tests).
  bool RepeatsShown();
  bool Doubtful();
  // The agent opened the port: nothing learned of the line before holds.
  void PortOpened();
  // Whether the peer has shown that it does not answer the device query
  // (it is then not sent until the port is opened again).
  bool DeviceQueriesOff() const;

  // Up to 5 writes of 0x3114 := 2 (no pause), while a port is open. Inside
  // a StepAside scope each goes through the send gate (TryUnspent).
  int StopScopeStream(uint8_t slaveAddress = 1);

  // One try of a request its caller makes with tries of its own (the
  // stream stop's, the link check's one): inside a StepAside scope, a try
  // that stepped aside for an emergency stop lets the stop have the line
  // (with `unheld` let go meanwhile) and is made afresh, not spent. The
  // try's result.
  int TryUnspent(const std::function<int()>& request, std::unique_lock<std::recursive_mutex>* unheld = nullptr);

  int GetLastError() const { return m_nLastError.load(); }
  void SetLastError(int error) { m_nLastError = error; }

  // Stream registration, under the receiver lock.
  std::mutex& ReceiverLock() { return m_receiverLock; }
  void SetStreamReceiverLocked(InterfaceOSCDataChang* receiver) { m_pStreamReceiver = receiver; }
  InterfaceOSCDataChang* GetStreamReceiverLocked() const { return m_pStreamReceiver; }
  // Registers (or clears with null) the receiver and sets the streaming flag.
  void SetStreamReceiver(InterfaceOSCDataChang* receiver);

  std::atomic<int> m_nStreaming{0};

  CCommunicationAgent* GetAgent() { return m_pAgent.get(); }
  std::recursive_mutex& PortLock() { return m_portLock; }

 private:
  struct PendingReply {
    uint8_t data[4096];
    uint32_t length = 0;
    bool resend = false;  // the frame may be a repeat: ask again
  };
  // Whose request an exchange carries: the caller's own, a fence the link
  // asks first, or the read that learns whether the port echoes. Only the
  // caller's own, once written whole, is told to a notice of the thread
  // (RequestSentNotice): what the link asks on its behalf is not it.
  enum class Asker { kCaller, kFence, kEchoRead };
  // One exchange of `request` (with its CRC): 0 taken, -1 time-out, -2 quit,
  // -3 port gone, -4 write failed, -5 answered only with frames that earlier
  // replies' repeats may have sent, as often as it was asked again, -6
  // (with `hold`) answered only with such frames and held for proof, not
  // asked again, -7 not sent: stepped aside for a waiting emergency stop,
  // -8 (with `crossCheck`, a register read) answered only with such a
  // frame, to be asked in another shape: the read in `crossCheck`, -9 (the
  // caller's) answered only with such a frame where no other shape carries
  // the answer: a fence goes behind it (FenceBehind).
  int Exchange(const std::vector<uint8_t>& request, uint32_t timeoutMs, Asker asker, bool hold = false,
               std::vector<uint8_t>* crossCheck = nullptr);
  // Asks a register read whose answer may have been a repeat in another
  // shape (`check`, without its CRC, from ReplyMatcher::CrossCheck), within
  // timeoutMs: 0 with the read's own answer in the pending record, else as
  // Exchange. When the drive refuses it, the read itself is asked again.
  int CrossCheckRead(const std::vector<uint8_t>& request, std::vector<uint8_t> check, uint32_t timeoutMs);
  // Asks a fence behind `bare` (a request without its CRC) whose answer was
  // in doubt, within timeoutMs: 0 with the request's answer (or a refusal)
  // in the pending record once the fence's answer tells it, -1 when it does
  // not, else as Exchange.
  int FenceBehind(const std::vector<uint8_t>& bare, uint32_t timeoutMs);
  std::vector<uint8_t> m_lastFenceBehind;  // the fence FenceBehind sent last (without its CRC)
  // Proves the request held by the matcher with fences, within timeoutMs:
  // 0 with its answer (or a refusal) in the pending record, else as
  // Exchange.
  int ProveHeld(const std::vector<uint8_t>& bare, uint32_t timeoutMs);
  // Fences the line for `bare` (a request without its CRC) when an owed
  // reply could pass for its own; 1 when nothing stands in the way.
  int Settle(const std::vector<uint8_t>& bare, uint32_t timeoutMs);
  // Learns whether the port echoes before `write` (a 0x06 request) goes out.
  void LearnEcho(const std::vector<uint8_t>& write, uint32_t timeoutMs);

  // Hands a frame to the pending record when the matcher takes it (under the
  // receiver lock); true when the requester must wake.
  bool OfferLocked(const uint8_t* frame, size_t length);

  std::unique_ptr<CEventDispatch> m_pDispatch;
  std::atomic<int> m_nLastError{0};
  InterfaceOSCDataChang* m_pStreamReceiver = nullptr;
  PendingReply* m_pPending = nullptr;
  PendingReply m_pendingStore;  // the one request in flight (callers serialise)
  ReplyMatcher m_matcher;       // under the receiver lock
  std::chrono::steady_clock::time_point m_sentAt{};  // the try's request went out (receiver lock)
  std::chrono::steady_clock::time_point m_firstSentAt{};  // its first copy in the try went out (receiver lock)
  int64_t m_requestLineUs = 0;                       // its line time (receiver lock)
  bool m_steppedAside = false;  // the try's request stepped aside (requester's)
  // Fences in a row that got no answer, by kind (requester's).
  int m_queryFenceFailures = 0;
  int m_readFenceFailures = 0;
  // A device query went unanswered and nothing answered since (requester's).
  bool m_queryUnanswered = false;
  bool m_queryAnswered = false;  // since the port was opened
  int m_queriesUnanswered = 0;   // in a row, the peer answering right before and after
  bool m_queryAmidAnswers = false;  // the unanswered query came right after an answered try
  int m_triesSinceQuery = 0;     // failed tries since the unanswered query
  bool m_lastTryAnswered = false;  // the last try that was no device query
  std::atomic<bool> m_noDeviceQueries{false};
  std::chrono::steady_clock::time_point m_quietUntil{};  // requester's
  // A try of `function` ended, answered or not.
  void NoteDeviceQuery(uint8_t function, bool answered);
  std::unique_ptr<CCommunicationAgent> m_pAgent;
  std::mutex m_receiverLock;
  std::recursive_mutex m_portLock;

  std::atomic<bool> m_closing{false};
  std::mutex m_activeLock;
  std::condition_variable m_activeCv;
  int m_active = 0;
};

// Master operations: each is one try.
int OpenComPort(int portNumber, CModbusRTU2* master, int baudRate, int parity, int stopBits);
int ReadHoldingRegister(uint16_t reg, CModbusRTU2* master, uint8_t address, uint16_t& value,
                        uint32_t timeoutMs = CModbusRTU2::kReplyTimeoutMs);
int ReadHoldingRegister32(uint16_t reg, CModbusRTU2* master, uint8_t address, uint32_t& value, int wordOrder,
                          uint32_t timeoutMs = CModbusRTU2::kReplyTimeoutMs);
int ReadHoldingRegisterN(uint16_t start, int count, CModbusRTU2* master, uint8_t address, std::vector<uint8_t>& data,
                         uint32_t timeoutMs = CModbusRTU2::kReplyTimeoutMs);
int WriteSingleRegister(CModbusRTU2* master, uint8_t address, uint16_t reg, uint16_t value,
                        uint32_t timeoutMs = CModbusRTU2::kReplyTimeoutMs);
int WriteHoldingRegister32(CModbusRTU2* master, uint8_t address, uint16_t reg, uint32_t value, int wordOrder,
                           uint32_t timeoutMs = CModbusRTU2::kReplyTimeoutMs);
int WriteHoldingRegisterN(CModbusRTU2* master, uint8_t address, uint16_t start, const uint16_t* words, int count,
                          uint32_t timeoutMs = CModbusRTU2::kTableTimeoutMs);
int WriteBlockRequest(CModbusRTU2* master, uint8_t address, const uint8_t* bytes, int length,
                      uint32_t timeoutMs = CModbusRTU2::kTableTimeoutMs);
// The 0x45 device query; on success count = reply length - 5 and the data
// bytes are copied into `data` (room for 255 bytes).
int ReadDeviceBlock(int& count, CModbusRTU2* master, uint8_t address, uint8_t* data);
// One 0x7B block read with the block-read reply test; 128 bytes on success.
int ReadSampleBlock(uint16_t blockIndex, CModbusRTU2* master, uint8_t address, uint8_t* data,
                    uint32_t timeoutMs = CModbusRTU2::kReplyTimeoutMs);
