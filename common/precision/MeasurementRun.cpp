#include "MeasurementRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace precision {
namespace {

constexpr uint16_t kRunWait = 0x3018, kClearRun = 0x301D, kRunCmd = 0x3017, kRunSelect = 0x300C,
                   kDistance = 0x3014, kInPosition = 0x3041;
constexpr int64_t kMaxCounts = INT32_MAX;

int64_t Trunc(double v) { return static_cast<int64_t>(std::trunc(v)); }

}  // namespace

std::string CheckRunParams(const RunParams& p) {
  if (p.speed < 1) return "运行速度必须大于0";
  if (p.accTime < 0 || p.wait < 0) return "加减速时间和等待时间不能为负";
  if (!std::isfinite(p.countsPerUnit) || p.countsPerUnit <= 0) return "位置反馈的单位换算无效";
  if (p.points < 1 || p.points > kTableWords) return "纠正点数设置超范围[2, 2000]";
  if (p.cycles < 1) return "循环次数必须大于0";
  for (double v : {p.start, p.end, p.interval, p.overrun})
    if (!std::isfinite(v) || std::fabs(v * p.countsPerUnit) > kMaxCounts) return "测量距离超出驱动器的范围";
  return {};
}

int64_t EstimateMoveTime(const RunParams& p, double distance) {
  const double a = p.accTime / 1000.0, v = p.speed, d = std::fabs(distance);
  if (v <= 0) return 0;
  if (v * a < d) return Trunc((a + d / v) * 1000.0);
  return static_cast<int64_t>(std::ceil(std::sqrt(4.0 * d * a / v) * 1000.0));
}

MeasurementRun::MeasurementRun(DriveLink& drive, RunForm form, RunState& state, RunEvents events)
    : drive_(drive), form_(form), state_(state), events_(std::move(events)) {}

bool MeasurementRun::Stopped() const { return (quit_ && quit_()) || state_.mode.load() != mode_; }

bool MeasurementRun::Pause(int64_t ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (between_) between_();
    if (Stopped()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(left.count(), 0, 10)));
  }
  return !Stopped();
}

MeasurementRun::Step MeasurementRun::Halt() {
  drive_.Write16(kRunCmd, 0);  // halt the move under way
  return Step::kStopped;
}

void MeasurementRun::Fail(int mode) {
  if (!Stopped()) Finish(mode, false);
}

MeasurementRun::Step MeasurementRun::Move(int label, int higher, int64_t waitMs, int64_t distance) {
  if (Stopped()) return Step::kStopped;
  const uint32_t length = static_cast<uint32_t>(std::llabs(distance));
  if (!drive_.Write16(kClearRun, 0) || !drive_.Write16(kRunCmd, 0) || !drive_.Write16(kRunSelect, 1) ||
      !drive_.Write32(kDistance, length) || !drive_.Write16(kRunCmd, distance > 0 ? 1 : 2))
    return Stopped() ? Halt() : Step::kFailed;
  if (events_.moveStarted) events_.moveStarted(label, higher);
  const int64_t extra = form_.driveDwell || form_.kind == AxisKind::Linear ? 20 : 0;
  bool stopped = !Pause(waitMs + extra);
  while (!stopped) {
    uint16_t v = 0;
    if (!drive_.Read16(kInPosition, v)) return Stopped() ? Halt() : Step::kFailed;
    if (v == 1) {
      if (events_.moveArrived) events_.moveArrived(label, higher);
      return Step::kOk;
    }
    stopped = !Pause(10);
  }
  return Halt();
}

void MeasurementRun::Finish(int mode, bool ok) {
  int expected = mode;
  state_.mode.compare_exchange_strong(expected, kIdle);
  if (events_.finished) events_.finished(mode, ok);
}

void MeasurementRun::RunOnce(const RunParams& p, const std::function<bool()>& quit,
                             const std::function<void()>& between) {
  quit_ = quit;
  between_ = between;
  mode_ = state_.mode.load();
  if (mode_ == kIdle) return;
  const int mode = mode_;
  if (!CheckRunParams(p).empty()) return Finish(mode, false);

  const double k = p.countsPerUnit;
  const bool rotary = form_.kind == AxisKind::Rotary;
  const double sign = p.end < p.start ? -1.0 : 1.0;
  // Step and overrun counts; the rotary kind keeps the fraction until a move.
  double I = p.interval * k, O = p.overrun * k;
  if (!rotary || form_.driveDwell) {
    I = static_cast<double>(Trunc(I));
    O = static_cast<double>(Trunc(O));
  }
  I *= sign;
  O *= sign;
  const int64_t Iw = Trunc(I), Ow = Trunc(O);
  const int64_t P = state_.feedback.load();
  const int64_t toStart = rotary ? Trunc(p.start * k - static_cast<double>(P)) : Trunc(p.start * k) - P;
  const int N = p.points;
  // Waits of each kind of leg.
  int64_t gI, gO, gS, gFirst, tI;
  if (form_.driveDwell) {
    gI = gO = p.wait;
    gS = gFirst = tI = 0;
  } else {
    tI = EstimateMoveTime(p, p.interval);
    const int64_t tO = EstimateMoveTime(p, p.overrun);
    const int64_t tS = EstimateMoveTime(p, p.start - static_cast<double>(P) / k);
    gI = p.wait + tI;
    gO = p.wait + tO;
    gS = tS + p.wait;
    gFirst = gO;
    if (mode == kReturnToStart) gS = tS;
  }
  auto run = [&](Step s) { return s == Step::kOk; };
  auto end = [&](Step s) {
    if (s == Step::kFailed) Fail(mode);
  };

  switch (mode) {
    case kSingle:
    case kCyclic: {
      if (!drive_.Write16(kRunWait, 0)) {
        if (form_.driveDwell && mode == kCyclic) return;  // tried again on the next pass
        return Fail(mode);
      }
      Step s = Step::kOk;
      if (!form_.driveDwell && !run(s = Move(kStartPoint, 1, gS, toStart))) return end(s);
      const int passes = mode == kSingle ? 1 : p.cycles;
      double carry = 0;
      bool dwellSet = false;
      for (int pass = 0; pass < passes; ++pass) {
        if (!run(s = Move(kNegativeOverrun, 0, pass == 0 && form_.driveDwell ? gFirst : gO, -Ow))) return end(s);
        if (form_.driveDwell && !dwellSet) {
          if (!drive_.Write16(kRunWait, static_cast<uint16_t>(std::min(p.wait, 65535)))) return Fail(mode);
          dwellSet = true;
        }
        if (!run(s = Move(kNegativeOverrun, 1, gO, Ow))) return end(s);
        // The rotary cyclic run carries the fraction of the interval counts.
        auto intervalMove = [&](bool firstOfPass, double signedI) -> int64_t {
          if (!(rotary && !form_.driveDwell && mode == kCyclic)) return Trunc(signedI);
          double J = signedI;
          if (firstOfPass) {
            J = signedI > 0 ? signedI - carry : signedI + carry;
            carry = 0;
          }
          carry += J - std::trunc(J);
          int64_t M = Trunc(J);
          if (carry >= 1) {
            carry -= 1;
            M += 1;
          } else if (carry <= -1) {
            carry += 1;
            M -= 1;
          }
          return M;
        };
        for (int pt = 1; pt <= N - 1; ++pt)
          if (!run(s = Move(pt, 1, gI, intervalMove(pt == 1, I)))) return end(s);
        if (!run(s = Move(kPositiveOverrun, 1, gO, Ow))) return end(s);
        if (!run(s = Move(kPositiveOverrun, 0, gO, -Ow))) return end(s);
        if (mode == kCyclic)
          for (int j = 0; j <= N - 2; ++j)
            if (!run(s = Move(N - j, 0, gI, -intervalMove(j == 0, I)))) return end(s);
      }
      return Finish(mode, true);
    }
    case kPrevious:
    case kNext: {
      const bool next = mode == kNext;
      const Step s = Move(state_.point.load(), next ? 1 : 0, tI, next ? Iw : -Iw);
      if (s == Step::kStopped) return;
      if (s == Step::kOk) {
        const int pt = state_.point.load();
        if (next && pt < N) state_.point = pt + 1;
        if (!next && pt > 1) state_.point = pt - 1;
      }
      return Finish(mode, s == Step::kOk);
    }
    case kReturnToStart: {
      drive_.Write16(kRunWait, 0);
      const Step s = Move(kStartPoint, 1, gS, toStart);
      if (s == Step::kStopped) return;
      state_.point = 1;
      return Finish(mode, s == Step::kOk);
    }
    default: state_.mode = kIdle; return;
  }
}

}  // namespace precision
