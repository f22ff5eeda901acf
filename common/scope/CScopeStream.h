// Continuous stream acquisition: the receiver the link hands every 0x7B
// frame to, its queue, and the drain thread that checks, counts and decodes
// the frames. Decoded frames leave through a callback on the drain thread,
// each with its own samples, so a window can take them by queued calls
// without holding the drain thread up (a callback must not call Start()
// or Stop(), which wait for the drain thread).
//
// A lost link ends the drain: the receiver is unregistered, the queue
// cleared and commLost reported once. The drive goes on streaming meanwhile:
// once the link is back, linkBack is reported, and the owner's Stop() (on
// the owner's command queue, in order with its other commands) writes the
// drive's stream stop. The drain thread itself never writes to the drive.
// A stream port that hangs up (the link drops a port whose device has gone)
// counts as a lost link.
//
// A stream that brings no frame for a few frame periods (at least a second)
// has stopped: silent is reported once and the drain ends; the drive is
// told to stop at Stop(). Without a stream port no frame ever comes, and
// silence is not watched.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "InterfaceOSCDataChang.h"
#include "ScopeDrive.h"
#include "ScopeTypes.h"
#include "StreamDecoder.h"

class CThread;

class CScopeStream : public InterfaceOSCDataChang {
 public:
  struct Callbacks {
    std::function<void(StreamFrame&&)> frame;
    std::function<void()> commLost;
    std::function<void()> silent = {};
    // After commLost: the link is back and the drive still streams; the
    // stop is the owner's to write (Stop()). Reported at most once.
    std::function<void()> linkBack = {};
  };
  // Frames a stream may miss in a row before it counts as silent, and the
  // shortest silence that counts.
  static constexpr int kSilentFrames = 4;
  static constexpr int kMinSilenceMs = 1000;
  struct Stats {
    uint64_t received = 0;      // frames handed over by the link
    uint64_t droppedLength = 0; // frames whose length was not 137
    uint64_t good = 0;
    uint64_t badSum = 0;
    uint64_t lost = 0;          // sum of the lost counts
    size_t maxQueueDepth = 0;
  };

  CScopeStream(ScopeDrive drive, Callbacks callbacks);
  ~CScopeStream() override;
  CScopeStream(const CScopeStream&) = delete;
  CScopeStream& operator=(const CScopeStream&) = delete;

  // Registers the receiver, writes the stream set-up and starts the drain
  // thread. On failure the registration is removed again; the result holds
  // the message to show. Refused while not connected.
  // basePeriodMs: the drive's base sampling period (a frame holds 8 samples
  // of interval x base period).
  ScopeResult Start(const CaptureSetup& setup, int interval, double basePeriodMs = 0.125);
  // The silence after which a running stream counts as stopped.
  int SilenceLimitMs() const { return m_silenceMs; }
  // Ends the drain thread (joined), stops the drive's stream under the
  // drive-access lock and removes the registration. The stop is written
  // once per Start(); while the link is down it is given up (nothing can
  // reach the drive). Safe to call twice.
  void Stop();
  bool IsRunning() const;

  // Link side: copies a 137-byte frame into the queue; other lengths are dropped.
  void OnDataChanged(const uint8_t* frame, size_t length) override;

  Stats GetStats() const;
  size_t QueueDepth() const;

 private:
  void Drain(CThread* thread);
  void Unregister();

  ScopeDrive m_drive;
  Callbacks m_callbacks;
  CaptureSetup m_setup;
  StreamLossState m_loss;

  mutable std::mutex m_queueLock;  // the queue and the stats
  std::vector<std::array<uint8_t, kStreamFrameLength>> m_queue;
  Stats m_stats;

  int m_silenceMs = kMinSilenceMs;
  std::chrono::steady_clock::time_point m_lastFrame{};  // under m_queueLock

  std::unique_ptr<CThread> m_drain;
  std::atomic<bool> m_registered{false};
  std::atomic<bool> m_stopPending{false};  // the drive still streams
};
