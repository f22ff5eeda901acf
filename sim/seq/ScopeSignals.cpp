#include "ScopeSignals.h"

#include <cmath>

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Position of the move and its state at phase p of the cycle.
struct MoveState {
  int32_t position;
  bool moving;
  bool inPosition;
};

MoveState Move(int64_t k) {
  const int p = static_cast<int>(k % kMoveCycle);
  MoveState m{0, false, false};
  if (p < 100) m.position = 0;
  else if (p < 400) m.position = static_cast<int32_t>(std::llround(kMoveDistance * (1 - std::cos(kPi * (p - 100) / 300.0)) / 2));
  else if (p < 600) m.position = kMoveDistance;
  else if (p < 900) m.position = static_cast<int32_t>(std::llround(kMoveDistance * (1 + std::cos(kPi * (p - 600) / 300.0)) / 2));
  m.moving = (p >= 100 && p < 400) || (p >= 600 && p < 900);
  // In position ten samples after the move has ended.
  m.inPosition = !m.moving && !(p >= 400 && p < 410) && !(p >= 900 && p < 910);
  return m;
}

}  // namespace

int32_t MoveCommandRaw(int64_t k) {
  if (k < 0 || !Move(k).moving) return 0;
  return Move(k + 1).position - Move(k).position;
}

int32_t MoveDeviationRaw(int64_t k) {
  if (k < 0) return 0;
  const MoveState m = Move(k);
  if (m.moving) return 50;
  const int p = static_cast<int>(k % kMoveCycle);
  const int since = p >= 900 ? p - 900 : p - 400;
  return since >= 0 && since < 20 ? 30 - 2 * since : 0;
}

ScopeSignalKind ScopeSignalKindOf(int channelIndex, int code) {
  if (code > 0 && code < 0x80 && channelIndex == 2) return ScopeSignalKind::DiWord;
  if (code > 0 && code < 0x80 && channelIndex == 3) return ScopeSignalKind::DoWord;
  switch (((code % 4) + 4) % 4) {
    case 0: return ScopeSignalKind::Sine;
    case 1: return ScopeSignalKind::Ramp;
    case 2: return ScopeSignalKind::Step;
    default: return ScopeSignalKind::Move;
  }
}

int32_t ScopeSignalRaw(int channelIndex, int code, int64_t k) {
  if (k < 0) return 0;
  switch (ScopeSignalKindOf(channelIndex, code)) {
    case ScopeSignalKind::Sine:
      return static_cast<int32_t>(std::llround(kSineAmplitude * std::sin(2 * kPi * static_cast<double>(k % kSinePeriod) / kSinePeriod)));
    case ScopeSignalKind::Ramp:
      return static_cast<int32_t>((k * 37) % 20001) - 10000;
    case ScopeSignalKind::Step:
      return k < kStepAt ? 0 : StepHigh(channelIndex);
    case ScopeSignalKind::Move:
      return Move(k).position;
    case ScopeSignalKind::DiWord:
      return static_cast<int32_t>(((k / 50) & 1) | (((k / 130) & 1) << 1) | ((k >= kStepAt ? 1 : 0) << 2));
    case ScopeSignalKind::DoWord: {
      const MoveState m = Move(k);
      return (m.inPosition ? 1 : 0) | (m.moving ? 2 : 0);
    }
  }
  return 0;
}

}  // namespace sim
