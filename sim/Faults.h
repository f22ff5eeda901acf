// Fault knobs of the simulated drive. Tests set them at any time from any
// thread; the serving thread takes them as it answers. A count is the number
// of replies (or matching requests) a knob applies to; kAlways keeps it on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

enum class BlockFault {
  None,
  Short,      // block reply cut to fewer than 10 bytes
  ErrorWord,  // 10-byte 0xFB frame carrying an error word
  BadSum,     // the trailing sum does not match
  BadHeader,  // bytes 2-5 are not AA 0F 55 F0
};

class Faults {
 public:
  static constexpr int kAlways = -1;

  // Delay the next `count` replies (kAlways: every reply).
  void SetReplyDelay(std::chrono::milliseconds delay, int count = kAlways);
  // Send nothing for the next `count` requests (kAlways: the link is dead).
  void DropReplies(int count = kAlways);
  // Send nothing for this long from now on (a dead link for a while).
  void SilenceFor(std::chrono::milliseconds period);
  // Flip the last CRC byte of the next `count` replies.
  void CorruptCrc(int count = 1);
  // Put these bytes on the line before the next `count` replies.
  void SendNoise(std::vector<uint8_t> bytes = {0xFF, 0x00}, int count = 1);
  // Put these bytes (by default a frame with an unknown function code) after the next `count` replies.
  void SendTrailer(std::vector<uint8_t> bytes = {0x01, 0x55, 0x00}, int count = 1);
  // Hold the next `count` replies until the following request has arrived.
  void LateReply(int count = 1);
  // Send the next `count` replies twice, the copy `gap` after the reply
  // (later replies wait behind it, as they leave in order).
  void RepeatReply(int count = 1, std::chrono::milliseconds gap = std::chrono::milliseconds(0));
  // Send each of the next `count` replies once more together with the
  // reply to the request `lag` later (1: the next one), ahead of that reply
  // or behind it, as a buffering gateway does; with no reply to that
  // request, on its own. A copy ahead with a `gap` goes out as soon as that
  // request has come, and its reply follows `gap` later (a copy held up
  // until the next request had gone out, then the drive's own answer).
  void RepeatLater(int lag, int count = kAlways, bool ahead = true,
                   std::chrono::milliseconds gap = std::chrono::milliseconds(0));
  // The reply knobs above (delay, drop, CRC, noise, trailer, late, repeat,
  // split) count and act only on replies to this function code (0: any).
  void ApplyTo(uint8_t function);
  // Send the next `count` replies in `parts` writes, `gap` apart.
  void SplitReply(size_t parts = 2, std::chrono::milliseconds gap = std::chrono::milliseconds(20), int count = 1);
  // Answer requests that touch `reg` with an exception (0x83 / 0x86 / 0xC5,
  // and the 8-byte 0x90 for 0x10). function 0 matches any of 0x03, 0x06, 0x10;
  // `value` limits it to writes of that word.
  void SetException(uint16_t reg, uint8_t code, int count = kAlways, uint8_t function = 0,
                    std::optional<uint16_t> value = std::nullopt);
  // Answer the next `count` block reads (0x7B) wrongly.
  void SetBlockFault(BlockFault kind, int count = 1, uint16_t errorWord = 0x0001);
  // Stream frames: a wrong sum on the next `count` frames; skip `count` sequence numbers once.
  void StreamBadSum(int count = 1);
  void StreamSkip(int count = 1);
  // Every knob off.
  void Clear();

  // What the serving thread takes for one reply (each call uses up counts).
  struct ReplyPlan {
    bool drop = false;
    std::chrono::milliseconds delay{0};
    bool corruptCrc = false;
    std::vector<uint8_t> noise;
    std::vector<uint8_t> trailer;
    bool late = false;
    size_t parts = 1;
    std::chrono::milliseconds gap{0};
    bool repeat = false;
    std::chrono::milliseconds repeatGap{0};
    int repeatLag = 0;  // > 0: sent again with the reply to the request this many later
    bool repeatAhead = true;
    std::chrono::milliseconds repeatLaterGap{0};  // that reply behind the copy
  };
  ReplyPlan TakeReplyPlan(uint8_t function = 0);
  // An exception code for a request at [start, start + count) (write words in `values`), or 0.
  uint8_t TakeException(uint8_t function, uint16_t start, uint16_t count, const std::vector<uint16_t>& values);
  struct BlockPlan {
    BlockFault kind = BlockFault::None;
    uint16_t errorWord = 0;
  };
  BlockPlan TakeBlockFault();
  bool TakeStreamBadSum();
  int TakeStreamSkip();

 private:
  struct Counted {
    int count = 0;
    bool Take() {
      if (count == 0) return false;
      if (count > 0) --count;
      return true;
    }
  };
  struct ExceptionRule {
    uint16_t reg;
    uint8_t code;
    Counted left;
    uint8_t function;
    std::optional<uint16_t> value;
  };

  std::mutex mutex_;
  Counted delayLeft_, dropLeft_, crcLeft_, noiseLeft_, trailerLeft_, lateLeft_, splitLeft_, blockLeft_, streamSumLeft_,
      repeatLeft_, laterLeft_;
  int laterLag_ = 1;
  bool laterAhead_ = true;
  std::chrono::milliseconds laterGap_{0};
  uint8_t function_ = 0;
  std::chrono::milliseconds repeatGap_{0};
  std::chrono::milliseconds delay_{0}, gap_{0};
  std::chrono::steady_clock::time_point silentUntil_{};
  std::vector<uint8_t> noise_, trailer_;
  size_t parts_ = 1;
  BlockFault blockKind_ = BlockFault::None;
  uint16_t blockWord_ = 0;
  int streamSkip_ = 0;
  std::vector<ExceptionRule> exceptions_;
};

}  // namespace sim
