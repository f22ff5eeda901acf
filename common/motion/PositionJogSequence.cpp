#include "PositionJogSequence.h"

#include <algorithm>
#include <utility>

#include "CThread.h"
#include "MotionDrive.h"
#include "MotionUnits.h"

using namespace motiondrive;

int g_bPositionJogActive = 0;

namespace positionjog {

Setup ReadSetup(const MotionTarget& t, MotionForm form) {
  Setup s;
  uint32_t v = 0;
  if (t.linear) {
    Write16(t, 0x0500, t.unlockValue);
    double p = 0;
    if (form == MotionForm::kSerial && Read16(t, 0x0031, v) && v != 0) s.scale = 1.0 / v;
    else if (t.readParam && t.readParam("P0030", p)) s.scale = p / 1000.0;
  } else if (Read16(t, 0x2200, v)) {
    const bool second = v != 0;
    uint32_t r = 0;
    if (Read32(t, second ? 0x2203 : 0x0105, r)) s.scale = static_cast<double>(r);
    s.positionRegister = second ? 0x2212 : 0x0924;
  }
  s.speedLimit = Read16(t, 0x0011, v) ? static_cast<int>(v) : 1000;
  if (t.linear) {
    double pitch = 0;
    s.defaultDistance = t.readParam && t.readParam("P0029", pitch) && s.scale > 0
                            ? motionunits::ToCounts(pitch, s.scale, true)
                            : 0;
  } else {
    s.defaultDistance = static_cast<int64_t>(s.scale);
  }
  return s;
}

int JogAccelerationLimit(int jogSpeed) { return std::min<int64_t>(5000, int64_t(jogSpeed) * 5000 / 1000); }

int64_t RunAccelerationLimit(MotionForm form, int64_t runSpeed) {
  if (form == MotionForm::kEtherCAT) return 65535;
  return std::min<int64_t>(5000, runSpeed * 5000 / 1000);
}

std::string CheckJog(MotionForm form, int64_t speed, int64_t acc, int speedLimit) {
  if (speed < 1 || speed > speedLimit) return "JOG速度超限[1, " + std::to_string(speedLimit) + "]";
  if (form == MotionForm::kEtherCAT) {
    if (acc < 1 || acc > 5000) return "JOG加减速时间超限[1, 5000]";
  } else {
    const int limit = JogAccelerationLimit(static_cast<int>(speed));
    if (acc < 1 || acc > limit) return "加减速时间超限[0, " + std::to_string(limit) + "]";
  }
  return std::string();
}

std::string CheckScale(double scale) {
  if (scale > 0) return std::string();
  return "编码器分辨率或电子齿轮比为0，无法换算位置，请检查参数。";
}

bool ReadPosition(const MotionTarget& t, uint16_t reg, int64_t& position) {
  uint32_t v = 0;
  if (!Read32(t, reg, v, 1)) return false;
  position = static_cast<int32_t>(v);
  return true;
}

std::string SwitchOn(const MotionTarget& t, MotionForm form, int jogSpeed, int jogAcc) {
  const uint32_t ramp = form == MotionForm::kEtherCAT
                            ? static_cast<uint32_t>(jogAcc)
                            : static_cast<uint32_t>(motionunits::RampPerThousand(jogAcc, jogSpeed));
  const std::pair<uint16_t, uint32_t> list[] = {{0x3009, static_cast<uint32_t>(jogSpeed)},
                                                {0x300A, ramp},
                                                {0x300B, 0},
                                                {0x300C, 0},
                                                {0x301D, 1},
                                                {0x3001, 1},
                                                {0x3000, 60}};
  for (const auto& [reg, value] : list)
    if (CThread::CurrentQuitRequested() || !Write16(t, reg, value)) return "设备通信异常";
  if (!CThread::Pause(10)) return "设备通信异常";
  if (!Write16(t, 0x3008, 1)) return "设备通信异常";
  return std::string();
}

bool ServoOffStep(const MotionTarget& t, int step, int tries) {
  static const std::pair<uint16_t, uint32_t> writes[kServoOffSteps] = {{0x301D, 1}, {0x3008, 0}, {0x3000, 40}};
  return step >= 0 && step < kServoOffSteps && Write16(t, writes[step].first, writes[step].second, tries);
}

bool ServoOff(const MotionTarget& t, int tries) {
  bool all = true;
  for (int step = 0; step < kServoOffSteps; ++step) all = ServoOffStep(t, step, tries) && all;
  return all;
}

void Close(const MotionTarget& t, MotionForm form) {
  Write16(t, 0x3000, 0);
  Write16(t, 0x3008, 0);
  Write16(t, 0x301D, 0);
  if (form == MotionForm::kSerial) ServoOff(t);
}

void JogPress(const MotionTarget& t, bool forward) {
  if (forward) {
    Write16(t, 0x301D, 0);
    Write16(t, 0x300B, 1);
    Write16(t, 0x300C, 0);
  } else {
    Write16(t, 0x300C, 0);
    Write16(t, 0x301D, 0);
    Write16(t, 0x300B, 2);
  }
}

bool JogRelease(const MotionTarget& t, int tries) { return Write16(t, 0x300B, 0, tries); }

bool TakeLimit(const MotionTarget& t, bool positive, int64_t position) {
  return Write32(t, positive ? 0x300E : 0x3010, static_cast<uint32_t>(position), 1);
}

std::string CheckRun(MotionForm form, const Run& r, int speedLimit) {
  if (r.distance < 0 || r.distance > motionunits::kMaxDistance) return "移动距离超限[0, 2^30]";
  if (r.speed < 1 || r.speed > speedLimit) return "最大运行速度超限[1, " + std::to_string(speedLimit) + "]";
  const int64_t limit = RunAccelerationLimit(form, r.speed);
  if (r.accelerationMs < 0 || r.accelerationMs > limit) return "加减速时间超限[0, " + std::to_string(limit) + "]";
  if (r.waitMs < 0 || r.waitMs > 10000) return "等待时间超限[0, 10000]";
  return std::string();
}

std::string CheckLimits(bool positiveSet, bool negativeSet, int64_t positive, int64_t negative) {
  if (!positiveSet || !negativeSet) return "正负极限位置未设定！";
  if (positive <= negative) return "正极限位置必须大于负极限位置。";
  return std::string();
}

Start StartRun(const MotionTarget& t, const Run& r, bool forward, const std::function<bool()>& stop) {
  const auto stopped = [&] { return CThread::CurrentQuitRequested() || (stop && stop()); };
  struct Step {
    uint16_t reg;
    uint32_t value;
    bool wide;
  };
  const Step steps[] = {
      {0x301D, 0, false},
      {0x3017, 0, false},
      {0x3014, static_cast<uint32_t>(r.distance), true},
      {0x301E, static_cast<uint32_t>(r.speed), false},
      {0x301F, static_cast<uint32_t>(motionunits::RampPerThousand(r.accelerationMs, r.speed)), false},
      {0x3018, static_cast<uint32_t>(r.mode != 0 ? r.waitMs : 0), false},
      {0x300C, 1, false},
      {0x300D, 1, false},
      {0x3016, static_cast<uint32_t>(r.mode), false},
      {0x3017, forward ? 1u : 2u, false},
  };
  for (const Step& s : steps) {
    if (stopped()) {
      Halt(t);
      return kStopped;
    }
    if (!(s.wide ? Write32(t, s.reg, s.value) : Write16(t, s.reg, s.value))) return kWriteFailed;
  }
  return kStarted;
}

bool Halt(const MotionTarget& t, int tries) { return Write16(t, 0x3017, 0, tries); }

Watch WatchPass(const MotionTarget& t, uint16_t reg, bool watchRun) {
  Watch w;
  w.stop = WatchStop(t);
  if (w.stop) return w;
  // As few tries as the look: a drive that stops answering now is found by
  // the next look, not after ten tries of the keep-alive. A keep-alive that
  // did not get through has the look again at once, not after the rest,
  // during which another thread's request may take the line first.
  if (!Write16(t, 0x3000, 60, kWatchTries) && (w.stop = WatchStop(t))) return w;
  int64_t p = 0;
  if (ReadPosition(t, reg, p)) {
    w.havePosition = true;
    w.position = static_cast<int32_t>(p);
  } else if ((w.stop = WatchStop(t))) {
    return w;  // unanswered: the look again at once, as for the keep-alive
  }
  uint32_t f = 0;
  if (watchRun && Read16(t, 0x3041, f, 1)) {
    w.haveFinished = true;
    w.finished = f;
  } else if (watchRun && (w.stop = WatchStop(t))) {
    return w;
  }
  return w;
}

}  // namespace positionjog
