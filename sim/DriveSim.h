// One simulated drive on a pseudo-terminal, speaking the drive's wire
// protocol: Modbus RTU 0x03 / 0x06 / 0x10 on a register map, the 0x45 device
// query, 0x7B block reads of the sample memory and the continuous 0x7B
// stream, exception replies, and the fault knobs tests turn.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Faults.h"
#include "RegisterMap.h"
#include "SimPty.h"

namespace sim {

// One intact request frame as the drive received it.
struct RequestRecord {
  std::chrono::steady_clock::time_point time;
  uint8_t station = 0;
  uint8_t function = 0;
  uint16_t address = 0;  // start register; for 0x7B the block index
  uint16_t count = 0;    // registers (0x7B: words of the block)
  // Words written: register values for ordinary registers; for keyed blocks
  // the words as the block carries them (LOW byte first).
  std::vector<uint16_t> values;
  std::vector<uint8_t> frame;  // the whole request, CRC included
  // It came while the drive was frozen: it was neither carried out nor answered.
  bool frozen = false;
};

class DriveSim {
 public:
  using Clock = std::chrono::steady_clock;
  // Claims a function code: returns the whole reply frame (CRC included, if
  // the function has one), or nothing for no reply.
  using FunctionHandler = std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>& request)>;
  // Length of the request that starts the buffer; 0 while more bytes are needed.
  using RequestLength = std::function<size_t(const uint8_t* data, size_t size)>;
  // Raw mode: receives every byte as it arrives, instead of the frame parser.
  using RawHandler = std::function<void(const uint8_t* data, size_t size)>;
  // Fills the 128 data bytes of the stream frame with sequence number seq.
  using StreamGenerator = std::function<void(uint8_t seq, uint8_t* data)>;

  static constexpr uint16_t kPageRegister = 0x3107;
  static constexpr uint16_t kBaseFrequencyRegister = 0x3109;
  static constexpr uint16_t kSamplingModeRegister = 0x310A;
  static constexpr uint16_t kIntervalRegister = 0x310B;
  static constexpr uint16_t kRunControlRegister = 0x3114;
  static constexpr uint16_t kStreamMode = 11;

  // Installs the built-in registers (see DefaultRegisters.h).
  explicit DriveSim(uint8_t station = 1);
  ~DriveSim();
  DriveSim(const DriveSim&) = delete;
  DriveSim& operator=(const DriveSim&) = delete;

  // Opens the pty and starts serving; returns the slave path.
  std::string Start();
  void Stop();
  bool IsRunning() const { return thread_.joinable(); }
  // Closes the master side, as when the adapter is pulled: the program's end
  // reads EIO and its writes fail. Serving goes on without a line. The link
  // path goes too, as a pulled adapter's device node does: the freed pty
  // number is soon another program's, and a program that opened it through
  // the link would talk to that program's line.
  void Unplug();
  // A new pty, as when the adapter comes back; returns the new slave path
  // (the link path, when set, then points to it).
  std::string Reopen();
  std::string SlavePath() const;
  // Frozen, as a drive whose processor has stopped: it answers nothing,
  // not even a reply it was about to send, carries out nothing, and its
  // stream stops. Requests that reach it meanwhile are logged (marked
  // frozen) and lost, as a stopped drive's receiver loses them: resumed, it
  // answers only the requests that arrive from then on.
  void Freeze();
  void Resume();
  bool Frozen() const { return frozen_; }
  // Frozen as above the moment a request that `when` picks (by its whole
  // frame) arrives, that request lost with the rest: a freeze that catches
  // one given request, however soon after the one before it comes. Once;
  // an empty `when` disarms it.
  void FreezeOnRequest(std::function<bool(const std::vector<uint8_t>& frame)> when);
  // Also keep a symlink at `path` to the pty (set before Start). Start throws
  // when something other than a symlink is at that path.
  void SetLinkPath(std::string path);

  RegisterMap& Registers() { return regs_; }
  Faults& GetFaults() { return faults_; }
  void SetStation(uint8_t station) { station_ = station; }
  uint8_t Station() const { return station_; }

  // Device query 0x45: the 32 label bytes (address 0x0010) and the servo status word (address 0x0004).
  void SetLabel(std::vector<uint8_t> bytes);
  // Off: 0x45 requests get no answer, as from a standard Modbus slave.
  void SetDeviceQuery(bool on);
  // The line hands every byte the program sends back to it at once, before
  // any reply (an RS-485 adapter with its receiver left on).
  void SetEcho(bool on);
  // Refused 0x10 writes in the standard 5-byte form instead of the drive's 8 bytes.
  void SetStandardRefusal(bool on);
  std::vector<uint8_t> Label() const;
  void SetServoStatus(uint16_t status);

  // Sample memory read by 0x7B: page p (register 0x3107) holds 128-byte blocks.
  void SetSamplePage(uint16_t page, std::vector<uint8_t> bytes);
  std::vector<uint8_t> SamplePage(uint16_t page) const;

  // Continuous stream: 0x3114 := 1 with 0x310A == 11 starts it, 0x3114 := 2 stops it.
  void StartStream();
  void StopStream();
  bool IsStreaming() const;
  // Frame period; zero derives it from the registers (8 samples of
  // 0x310B x the base period 1 / 0x3109).
  void SetStreamPeriod(std::chrono::microseconds period);
  void SetStreamGenerator(StreamGenerator generator);
  void SetStreamSequence(uint8_t next);
  uint64_t StreamFramesSent() const;

  // Extension points.
  void SetFunctionHandler(uint8_t function, FunctionHandler handler, RequestLength length);
  void ClearFunctionHandler(uint8_t function);
  void SetRawHandler(RawHandler handler);  // empty handler: back to frames
  void WriteRaw(std::vector<uint8_t> bytes);

  // Pace every byte sent to the line time of the baud rate the program set.
  void SetLinePacing(bool on);
  // The line format the program has set on its end (baud 0 when unplugged).
  LineSettings CurrentLineSettings();

  // The requests since the last clear, oldest first. With a limit only the
  // newest `limit` are kept (0: all, the default for tests).
  std::vector<RequestRecord> RequestLog() const;
  void ClearRequestLog();
  // The log so far, cleared in the same step: no request falls between.
  std::vector<RequestRecord> TakeRequestLog();
  void SetRequestLogLimit(size_t limit);
  // Waits until at least n requests arrived since the last clear.
  bool WaitForRequests(size_t n, std::chrono::milliseconds timeout) const;

  // Frame builders (the CRC appended).
  static std::vector<uint8_t> ExceptionFrame(uint8_t station, uint8_t function, uint8_t code,
                                             bool standardForm = false);
  static std::vector<uint8_t> BlockFrame(uint8_t station, uint8_t byte6, const uint8_t* data128);

 private:
  struct Scheduled {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    bool lastPart = true;
  };

  void Serve();
  void Wake();
  void FreezeNow();  // on the serving thread
  void RunOnThread(std::function<void()> fn);
  void HandleInput(const uint8_t* data, size_t size);
  size_t FrameLength(const uint8_t* data, size_t size);
  void HandleRequest(const std::vector<uint8_t>& frame);
  std::optional<std::vector<uint8_t>> Answer(const std::vector<uint8_t>& req, RequestRecord& rec);
  std::vector<uint8_t> AnswerBlockRead(const std::vector<uint8_t>& req);
  void RunControlWritten(bool accepted);
  void Schedule(std::vector<uint8_t> bytes, Clock::time_point earliest, size_t parts, std::chrono::milliseconds gap);
  // Paced, its line time runs from `from` (a reply's due time), else from now.
  void Emit(const std::vector<uint8_t>& bytes, int timeoutMs, Clock::time_point from = {});
  void SendDue(Clock::time_point now);
  void StreamTick(Clock::time_point now);
  std::chrono::microseconds StreamPeriod();
  double ByteTimeSeconds() const;
  // Points the link at the pty; "" when done, else why it could not.
  std::string UpdateLink();
  static void RemoveOwnLink(const std::string& link, const std::string& target);

  RegisterMap regs_;
  Faults faults_;
  std::atomic<uint8_t> station_;

  // Touched by the serving thread only, or before it runs / after it ended.
  SimPty pty_;
  std::vector<uint8_t> inbuf_;
  Clock::time_point lastByte_{};
  std::deque<Scheduled> scheduled_;
  std::deque<Scheduled> line_;  // paced chunks
  Clock::time_point lastReplyDue_{}, lineFreeAt_{};
  std::optional<std::vector<uint8_t>> held_;
  // Replies to send again with the reply to a later request.
  struct LaterRepeat {
    std::vector<uint8_t> bytes;
    int left;  // requests still to come before it goes
    bool ahead;
    std::chrono::milliseconds gap;  // ahead: that request's reply follows it this much later
  };
  std::vector<LaterRepeat> laterRepeats_;
  bool midFrame_ = false;
  std::atomic<int> pendingRunControl_{-1};  // value of a 0x3114 write under way
  std::atomic<bool> frozen_{false};
  std::function<bool(const std::vector<uint8_t>&)> freezeWhen_;  // under mutex_

  std::thread thread_;
  std::atomic<bool> quit_{false};
  int wakeFd_ = -1;

  mutable std::mutex mutex_;  // everything below
  mutable std::condition_variable logChanged_;
  std::vector<std::function<void()>> commands_;
  std::string slavePath_, linkPath_;
  std::vector<uint8_t> label_;
  uint16_t servoStatus_ = 0x0300;
  std::map<uint16_t, std::vector<uint8_t>> pages_;
  bool streaming_ = false;
  Clock::time_point nextFrame_{};
  std::chrono::microseconds streamPeriod_{0};
  StreamGenerator generator_;
  uint8_t seq_ = 0;
  uint64_t framesSent_ = 0;
  std::map<uint8_t, std::pair<FunctionHandler, RequestLength>> handlers_;
  RawHandler raw_;
  bool pacing_ = false;
  bool deviceQuery_ = true;
  bool standardRefusal_ = false;
  std::atomic<bool> echo_{false};
  std::deque<RequestRecord> log_;
  size_t logLimit_ = 0;
  size_t logTotal_ = 0;  // requests since the last clear, kept or not
  void AppendToLog(RequestRecord rec);  // under mutex_
};

}  // namespace sim
