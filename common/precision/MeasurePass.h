// The measurement page's repeating work, as one pass that its command queue
// runs between commands and a run runs between its steps: the keep-alive of
// the switched-on axis (the watch, the homing steps and the mode word), the
// watch and command word of the EtherCAT program's speed JOG, and the
// position poll. Each part runs when its own rest since it last ran is over,
// so that one pass every few ms keeps each part at its rate.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "DriveLink.h"
#include "MeasureDrive.h"

namespace precision {

class MeasurePass {
 public:
  static constexpr int kKeepAliveRestMs = 50, kJogWordRestMs = 100, kPollRestMs = 500;
  // Which part's watch ended the pass, or'ed with its watch code.
  static constexpr int kKeepAliveWatch = 0x100, kJogWatch = 0x200, kCodeMask = 0xFF;

  // Called on the worker, during the pass.
  struct Reports {
    std::function<void(int result)> homingResult;
    std::function<void(const PositionSample&)> position;
    // True once a stop was posted: the requests of the pass were cut short,
    // what its watch found then says nothing about the drive.
    std::function<bool()> cut;
  };

  MeasurePass(DriveLink& drive, MeasureForm form, uint16_t positionRegister)
      : drive_(drive), form_(form), positionRegister_(positionRegister) {}

  // The keep-alive from `first` on, at once. On the worker (in a command),
  // so that no pass runs meanwhile.
  void StartKeepAlive(int first);
  // No keep-alive from the next pass on (any thread).
  void StopKeepAlive() { keepOn_ = false; }
  bool KeepingAlive() const { return keepOn_.load(); }

  // The keep-alive state (MeasureDrive's KeepAlive), changed on the worker.
  std::atomic<int> state{kKeepServo};
  // The speed JOG's command word: 0 off, 1 to 4 the word 0x41, 0x01, 0x11,
  // 0x21 (switched off, on, forward, backward).
  std::atomic<int> jogWord{0};

  // Runs what is due. 0, or the source and code of a watch that found the
  // axis must stop: that part is off from then on, the page stops the axis.
  int Run(const Reports& reports);
  // The keep-alive's watch now (after a failed step of a run): 0, or as Run.
  int CheckNow(const Reports& reports);

 private:
  using Clock = std::chrono::steady_clock;
  static bool Due(Clock::time_point last, int restMs) {
    return Clock::now() - last >= std::chrono::milliseconds(restMs);
  }

  DriveLink& drive_;
  const MeasureForm form_;
  const uint16_t positionRegister_;
  std::atomic<bool> keepOn_{false};
  Clock::time_point lastKeep_{}, lastJog_{}, lastPoll_{};
};

}  // namespace precision
