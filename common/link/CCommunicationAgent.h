#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "CDataParser.h"
#include "CSerialAgent.h"
#include "CSerialCommParam.h"
#include "CThread.h"

class CModbusRTU2;

// Owns the serial port, the receive buffer and the frame-splitting thread.
// The listener appends received bytes; the splitting thread cuts complete
// frames out of the buffer and hands them to the Modbus master.
class CCommunicationAgent {
 public:
  explicit CCommunicationAgent(CModbusRTU2* owner);
  ~CCommunicationAgent();
  CCommunicationAgent(const CCommunicationAgent&) = delete;
  CCommunicationAgent& operator=(const CCommunicationAgent&) = delete;

  // Opens the port the request names; 1 on success, 0 on failure.
  int Open(const CSerialCommParam& param);
  // Closes the port, ends the listener and the splitting thread; returns 1.
  int Close();
  // Writes one frame; 0 on success, else an error code (5 without a port).
  // A write that finds the device gone drops the port.
  uint32_t Write(const uint8_t* frame, size_t length, size_t* written);
  // The start of a frame's write, which never waits for the port: as much
  // of it as the port takes at once (all of a request frame, unless its
  // buffer is full); Write then sends the rest. Errors as Write's.
  uint32_t WriteStart(const uint8_t* frame, size_t length, size_t* written);
  // Receive event from the listener of `serial`.
  void OnReceive(uint32_t events, CSerial* serial);

  // Puts a serial object in service in place of the one Open makes (a port
  // opened by its maker); its receive events come here.
  void UseSerial(std::unique_ptr<CSerialAgent> serial);

  // True when the serial object exists and its port is open.
  bool HasOpenPort();
  bool HasSerial();

  // Local echo: an adapter that hands back every byte sent (two-wire
  // adapters with their receiver left on). Learned from the traffic by the
  // master; Unknown again at every opening.
  enum class Echo { Unknown, Yes, No };
  Echo EchoState() const { return m_echoState.load(); }
  void SetEchoState(Echo state) { m_echoState = state; }
  // The frame just sent: when its bytes come back whole at a frame head,
  // before the reply, they are dropped rather than split. A beginning of
  // them waits for the rest, unless (not `expected`) it already holds a
  // whole intact reply. Set before the frame is written. A `tentative`
  // watch (a write on a port not known to echo: its echo and its reply are
  // the same bytes) holds the copy back instead, and it never reaches the
  // master: a reply or refusal after it shows it was the echo.
  void WatchEcho(const uint8_t* frame, size_t length, bool expected, bool tentative = false);
  // Ends the watch; true when the echo came back since the last end.
  bool EndEchoWatch();

  // One split pass (exposed for tests that feed the buffer directly). With
  // dropStale, a cut frame after which the line has been seen silent for
  // the frame gap is dropped first.
  void ProcessReceiveBuffer(bool dropStale = false);
  // Appends bytes as the listener would and wakes the splitting thread.
  void AppendReceived(const uint8_t* data, size_t length);
  size_t BufferedBytes();
  // Bytes that have left the receive buffer since the agent was made; with
  // `arriving` the bytes of a frame's beginning buffered when the line has
  // not been seen silent for the frame gap since (its rest may still come),
  // else 0.
  uint64_t ReceiveProgress(size_t* arriving);
  // The longest pause between the bytes of one frame the port has shown
  // (USB adapters hand bytes over in batches, a busy machine holds them),
  // no longer than the frame gap.
  int64_t LongestPauseInFrameUs() const { return m_longestPauseUs.load(); }

  // The requester's side of a request: it reads and splits its own reply
  // rather than waiting for the listener to hand it over. BeginRequest keeps
  // the listener from reading until EndRequest; a frame still arriving is
  // read to its end first, what is left of one after which the line has
  // been seen silent for the frame gap is dropped. ReadForRequest waits up
  // to timeoutMs for bytes and splits them: 1 bytes or time-out, -1 no port,
  // the device gone or the link closing.
  void BeginRequest();
  void EndRequest();
  int ReadForRequest(int timeoutMs);

  // Silence on the line after which a cut frame is dropped: 3.5 character
  // times at the port's baud rate, never less than kMinFrameGapUs: bytes
  // reach a PC in bursts (USB adapters, a busy machine), and a frame whose
  // rest is late by a few milliseconds is still one frame. Only silence
  // seen counts: from the last byte read to the last look at the port that
  // found nothing waiting. A reader kept from reading (a thread the machine
  // did not run, a requester between its look and its write) sees no pause
  // in bytes that came meanwhile, however long they waited to be read.
  static constexpr int64_t kMinFrameGapUs = 50000;
  int64_t FrameGapUs() const { return m_frameGapUs; }
  // Line time of `bytes` bytes at the port's baud rate (11 bits a byte).
  int64_t LineTimeUs(size_t bytes) const;

 private:
  // The longest frame a peer sends: a read reply of 255 data bytes.
  static constexpr size_t kLongestFrame = 260;
  void FinishArrivingFrame();
  // A write that found the device gone drops the port (serial lock held).
  void DropIfGoneLocked(uint32_t err, size_t written);
  void StartSplitterThread();
  void SplitterThreadProc(CThread* thread);
  size_t SplitFrames(uint8_t* data, size_t size);
  // Appends under the agent lock; bytes that follow a silence seen longer
  // than the frame gap start afresh (the cut frame before them is dropped).
  void AppendLocked(const uint8_t* data, size_t length);
  // A look at the port (serial lock and agent lock held): with nothing
  // waiting there, the line has been silent since the last byte read.
  void LookLocked();
  // The same look from a thread that may hold the agent lock only: made
  // when the serial lock is free at once, else left to its holder.
  void TryLookLocked();
  // The silence seen since the last byte read (agent lock held).
  int64_t SilenceSeenUsLocked() const;
  // The splitting thread's next look at a cut frame whose rest waits unread.
  static constexpr int64_t kLookAgainUs = 2000;
  void Discard();
  void ReadAndSplit(CSerial* serial);

  std::unique_ptr<CSerialCommParam> m_pParam;
  std::recursive_mutex m_lock;  // the agent lock: receive buffer and split passes
  std::recursive_mutex m_serialLock;  // the serial object's lifetime (open, close, write)
  std::unique_ptr<CSerialAgent> m_pSerial;
  CDataParser m_receive;
  std::unique_ptr<CThread> m_pSplitter;
  CModbusRTU2* m_pOwner;  // not owned
  uint8_t m_sendArea[8192];

  std::mutex m_wakeLock;
  std::condition_variable m_wake;
  bool m_pendingBytes = false;

  std::atomic<int64_t> m_frameGapUs{kMinFrameGapUs};
  std::atomic<int32_t> m_baud{57600};
  std::chrono::steady_clock::time_point m_lastAppend{};  // under m_lock
  std::chrono::steady_clock::time_point m_lastQuiet{};   // the last look that found nothing waiting (m_lock)
  uint64_t m_consumed = 0;  // bytes that have left the receive buffer (m_lock)
  std::atomic<int64_t> m_longestPauseUs{0};

  std::atomic<Echo> m_echoState{Echo::Unknown};
  std::vector<uint8_t> m_echo;  // the watched frame (m_lock)
  bool m_echoActive = false;    // (m_lock)
  bool m_echoExpected = false;  // (m_lock)
  bool m_echoSeen = false;      // (m_lock)
  bool m_echoTentative = false; // (m_lock)
  bool m_echoHeld = false;      // (m_lock)

  // Who reads the port: the listener, or a requester between BeginRequest
  // and EndRequest.
  std::mutex m_roleLock;
  std::condition_variable m_roleCv;
  bool m_requestReading = false;
  bool m_listenerReading = false;
  int m_listenerWaiting = 0;
};
