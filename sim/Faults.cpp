#include "Faults.h"

#include <algorithm>

namespace sim {

void Faults::SetReplyDelay(std::chrono::milliseconds delay, int count) {
  std::lock_guard lock(mutex_);
  delay_ = delay;
  delayLeft_.count = count;
}

void Faults::DropReplies(int count) {
  std::lock_guard lock(mutex_);
  dropLeft_.count = count;
}

void Faults::SilenceFor(std::chrono::milliseconds period) {
  std::lock_guard lock(mutex_);
  silentUntil_ = std::chrono::steady_clock::now() + period;
}

void Faults::CorruptCrc(int count) {
  std::lock_guard lock(mutex_);
  crcLeft_.count = count;
}

void Faults::SendNoise(std::vector<uint8_t> bytes, int count) {
  std::lock_guard lock(mutex_);
  noise_ = std::move(bytes);
  noiseLeft_.count = count;
}

void Faults::SendTrailer(std::vector<uint8_t> bytes, int count) {
  std::lock_guard lock(mutex_);
  trailer_ = std::move(bytes);
  trailerLeft_.count = count;
}

void Faults::LateReply(int count) {
  std::lock_guard lock(mutex_);
  lateLeft_.count = count;
}

void Faults::RepeatReply(int count, std::chrono::milliseconds gap) {
  std::lock_guard lock(mutex_);
  repeatGap_ = gap;
  repeatLeft_.count = count;
}

void Faults::RepeatLater(int lag, int count, bool ahead, std::chrono::milliseconds gap) {
  std::lock_guard lock(mutex_);
  laterLag_ = std::max(lag, 1);
  laterAhead_ = ahead;
  laterGap_ = gap;
  laterLeft_.count = count;
}

void Faults::ApplyTo(uint8_t function) {
  std::lock_guard lock(mutex_);
  function_ = function;
}

void Faults::SplitReply(size_t parts, std::chrono::milliseconds gap, int count) {
  std::lock_guard lock(mutex_);
  parts_ = std::max<size_t>(parts, 1);
  gap_ = gap;
  splitLeft_.count = count;
}

void Faults::SetException(uint16_t reg, uint8_t code, int count, uint8_t function, std::optional<uint16_t> value) {
  std::lock_guard lock(mutex_);
  std::erase_if(exceptions_, [&](const ExceptionRule& r) { return r.reg == reg && r.function == function && r.value == value; });
  if (count != 0) exceptions_.push_back({reg, code, Counted{count}, function, value});
}

void Faults::SetBlockFault(BlockFault kind, int count, uint16_t errorWord) {
  std::lock_guard lock(mutex_);
  blockKind_ = kind;
  blockWord_ = errorWord;
  blockLeft_.count = kind == BlockFault::None ? 0 : count;
}

void Faults::StreamBadSum(int count) {
  std::lock_guard lock(mutex_);
  streamSumLeft_.count = count;
}

void Faults::StreamSkip(int count) {
  std::lock_guard lock(mutex_);
  streamSkip_ = count;
}

void Faults::Clear() {
  std::lock_guard lock(mutex_);
  for (Counted* c : {&delayLeft_, &dropLeft_, &crcLeft_, &noiseLeft_, &trailerLeft_, &lateLeft_, &splitLeft_,
                     &blockLeft_, &streamSumLeft_, &repeatLeft_, &laterLeft_})
    c->count = 0;
  function_ = 0;
  streamSkip_ = 0;
  silentUntil_ = {};
  exceptions_.clear();
}

Faults::ReplyPlan Faults::TakeReplyPlan(uint8_t function) {
  std::lock_guard lock(mutex_);
  ReplyPlan p;
  if (function_ != 0 && function != function_) return p;
  if (std::chrono::steady_clock::now() < silentUntil_ || dropLeft_.Take()) {
    p.drop = true;
    return p;
  }
  if (delayLeft_.Take()) p.delay = delay_;
  p.corruptCrc = crcLeft_.Take();
  if (noiseLeft_.Take()) p.noise = noise_;
  if (trailerLeft_.Take()) p.trailer = trailer_;
  p.late = lateLeft_.Take();
  if (repeatLeft_.Take()) {
    p.repeat = true;
    p.repeatGap = repeatGap_;
  }
  if (laterLeft_.Take()) {
    p.repeatLag = laterLag_;
    p.repeatAhead = laterAhead_;
    p.repeatLaterGap = laterGap_;
  }
  if (splitLeft_.Take()) {
    p.parts = parts_;
    p.gap = gap_;
  }
  return p;
}

uint8_t Faults::TakeException(uint8_t function, uint16_t start, uint16_t count, const std::vector<uint16_t>& values) {
  std::lock_guard lock(mutex_);
  for (auto it = exceptions_.begin(); it != exceptions_.end(); ++it) {
    ExceptionRule& r = *it;
    if (r.function != 0 && r.function != function) continue;
    if (r.function == 0 && function != 0x03 && function != 0x06 && function != 0x10) continue;
    if (r.reg < start || uint32_t(r.reg) >= uint32_t(start) + std::max<uint16_t>(count, 1)) continue;
    if (r.value) {
      const size_t i = r.reg - start;
      if (i >= values.size() || values[i] != *r.value) continue;
    }
    const uint8_t code = r.code;
    r.left.Take();
    if (r.left.count == 0) exceptions_.erase(it);
    return code;
  }
  return 0;
}

Faults::BlockPlan Faults::TakeBlockFault() {
  std::lock_guard lock(mutex_);
  if (!blockLeft_.Take()) return {};
  return {blockKind_, blockWord_};
}

bool Faults::TakeStreamBadSum() {
  std::lock_guard lock(mutex_);
  return streamSumLeft_.Take();
}

int Faults::TakeStreamSkip() {
  std::lock_guard lock(mutex_);
  const int n = streamSkip_;
  streamSkip_ = 0;
  return n;
}

}  // namespace sim
