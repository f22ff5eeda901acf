#pragma once
// The emergency-stop benchmark's rig on its own: a simulated drive set up as
// the program's line is (the same registers, pacing and reply delay), and on
// its pseudo-terminal a bare client with nothing of the program in it. The
// client keeps the line busy with the requests it is given, one exchange
// after the other, as the program's windows do; when a stop is owed it waits
// for the reply of the exchange on the line, writes the stop frame at once
// and reads its reply. Raw reads and writes, one thread: the least any
// program can take on this rig.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BaudRates.h"
#include "DriveSim.h"
#include "ModbusFrames.h"
#include "PacedDriveLine.h"

class BareStopRig {
 public:
  using Frame = std::vector<uint8_t>;
  using Clock = std::chrono::steady_clock;

  // The client's side of the last stop: when it wrote the request on the
  // line before the stop, when that request's reply was read whole, and when
  // it wrote the stop frame.
  struct StopTimes {
    Clock::time_point requestWritten, replyRead, stopWritten;
  };

  BareStopRig(int baud, int replyDelayMs) {
    PacedDriveLine::SetUpDrive(drive, replyDelayMs);
    Open(baud);
  }
  ~BareStopRig() {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    drive.Stop();
  }
  BareStopRig(const BareStopRig&) = delete;
  BareStopRig& operator=(const BareStopRig&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  // Starts the client: the stop frame it writes when one is owed, and the
  // requests it makes meanwhile, round and round.
  void Start(Frame stop, std::vector<Frame> busy) {
    stop_ = std::move(stop);
    busy_ = std::move(busy);
    thread_ = std::thread([this] { Run(); });
  }

  // The requests to make after the next stop, in their order.
  void Replay(std::vector<Frame> busy) {
    if (busy.empty()) return;
    std::lock_guard lock(mutex_);
    next_ = std::move(busy);
  }

  // A stop is owed: it goes out as soon as the exchange on the line has its
  // reply.
  void Click() { owed_ = true; }

  // Waits until the owed stop has its reply; false when it did not in time
  // or the drive stopped answering.
  bool WaitStopped(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !owed_ || failed_; }) && !failed_;
  }

  // After WaitStopped: the last stop's times.
  StopTimes LastStop() {
    std::lock_guard lock(mutex_);
    return stopTimes_;
  }

  sim::DriveSim drive;

 private:
  void Open(int baud) {
    const speed_t speed = BaudToSpeed(baud);
    if (speed == B0) return;
    const std::string path = drive.Start();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    // The benchmarks' port: 8 data bits, no parity, two stop bits.
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD);
    t.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
      ::close(fd);
      return;
    }
    fd_ = fd;
  }

  void Run() {
    size_t at = 0;
    StopTimes last{};
    while (!quit_) {
      const bool stop = owed_;
      if (stop) {
        std::lock_guard lock(mutex_);
        if (!next_.empty()) busy_ = std::move(next_), next_.clear();
        at = 0;
      }
      const Frame& frame = stop ? stop_ : busy_[at++ % busy_.size()];
      Clock::time_point written, read;
      const bool answered = Exchange(frame, written, read);
      if (!stop) last.requestWritten = written, last.replyRead = read;
      if (stop || !answered) {
        std::lock_guard lock(mutex_);
        if (stop) {
          owed_ = false;
          stopTimes_ = last;
          stopTimes_.stopWritten = written;
        }
        if (!answered) failed_ = true;
        done_.notify_all();
      }
      if (!answered) return;
    }
  }

  // Writes a request and reads its whole reply: when it began the write,
  // and when the reply was whole.
  bool Exchange(const Frame& request, Clock::time_point& written, Clock::time_point& read) {
    written = Clock::now();
    if (::write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return false;
    uint8_t reply[260];
    size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      const size_t whole = modbusframe::ReplyLength(reply, got);
      if (whole > 0 && got >= whole) {
        read = Clock::now();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) return false;
      const ssize_t n = ::read(fd_, reply + got, sizeof reply - got);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (n > 0) got += static_cast<size_t>(n);
    }
  }

  int fd_ = -1;
  Frame stop_;
  std::vector<Frame> busy_, next_;
  std::atomic<bool> owed_{false}, quit_{false};
  bool failed_ = false;
  StopTimes stopTimes_{};
  std::mutex mutex_;
  std::condition_variable done_;
  std::thread thread_;
};
