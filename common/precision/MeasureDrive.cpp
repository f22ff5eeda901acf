#include "MeasureDrive.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <thread>
#include <utility>

#include "CDBPARAMETER.h"
#include "CNumberText.h"

namespace precision {
namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int64_t Trunc(double v) { return static_cast<int64_t>(std::trunc(v)); }

}  // namespace

FeedbackScale DetectScale(DriveLink& d, const MeasureForm& form) {
  FeedbackScale s;
  if (form.kind == AxisKind::Linear) {
    uint16_t perMm = 0;
    double p0030 = 0;
    if (!form.ethercat && d.Read16(0x0031, perMm) && perMm != 0) {
      s.lengthPerCount = 1.0 / perMm;
      s.linearKnown = true;
    } else if (d.ReadParamValue("P0030", p0030) && std::isfinite(p0030) && p0030 > 0) {
      s.lengthPerCount = p0030 / 1000.0;
      s.linearKnown = true;
    }
    return s;
  }
  uint16_t second = 0;
  if (d.Read16(0x2200, second)) {
    uint32_t cpr = 0;
    if (d.Read32(second ? 0x2203 : 0x0105, cpr) && cpr != 0) s.countsPerRev = cpr;
    s.positionRegister = second ? 0x2212 : 0x0924;
  }
  if (form.kind == AxisKind::BallScrew) {
    uint16_t travel = 0;
    if (d.Read16(0x1A51, travel)) {
      s.loadTravel = travel / 100.0;
      s.loadTravelRead = true;
    }
  }
  return s;
}

double Travel(const MeasureForm& form, const FeedbackScale& s) {
  return form.kind == AxisKind::Rotary ? 360.0 : s.loadTravel;
}

double CountsPerUnit(const MeasureForm& form, const FeedbackScale& s) {
  if (form.kind == AxisKind::Linear) return s.linearKnown && s.lengthPerCount > 0 ? 1.0 / s.lengthPerCount : 0;
  const double travel = Travel(form, s);
  return travel > 0 ? s.countsPerRev / travel : 0;
}

double UserPosition(const MeasureForm& form, const FeedbackScale& s, int64_t counts) {
  if (form.kind == AxisKind::Linear) return static_cast<double>(counts) * s.lengthPerCount;
  return static_cast<double>(counts) * Travel(form, s) / s.countsPerRev;
}

bool RecomputePointGrid(double start, double& end, double interval, int& points) {
  const double step = std::fabs(interval);
  if (!std::isfinite(step) || step < 1e-9 || !std::isfinite(start) || !std::isfinite(end)) return false;
  const double span = std::fabs(end - start);
  // Whole intervals of the same step the points are placed with, so the
  // last point is never beyond the end.
  double q = std::floor(span / step + 1e-9);
  if (q > kTableWords) q = kTableWords;
  // The range is reckoned in whole units of span: what is left beyond the
  // whole intervals is kept when it is only the span's fraction (0 to 100.5
  // by 20 keeps its end 100.5, with 6 points); a whole unit or more moves the
  // end back to the last whole interval.
  const double rest = span - q * step;
  if (rest >= 1.0 - 1e-9 * std::max(1.0, span)) end = end >= start ? start + q * step : start - q * step;
  points = static_cast<int>(q) + 1;
  return true;
}

int AccTimeLimit(const MeasureForm& form, int speed, double travel) {
  int64_t limit;
  if (form.kind == AxisKind::Linear) limit = static_cast<int64_t>(speed) * 5000 / 1000;
  else limit = travel > 0 ? Trunc(speed * 300000.0 / travel / 1000.0) : 5000;
  return static_cast<int>(std::clamp<int64_t>(limit, 0, 5000));
}

SpeedRange ReadSpeedRange(DriveLink& d, double travel) {
  uint16_t maxRpm = 0;
  const int rpm = d.Read16(0x0011, maxRpm) ? maxRpm : 3000;
  SpeedRange r;
  r.low = std::max<int>(1, static_cast<int>(Trunc(travel / 60.0)));
  r.high = static_cast<int>(Trunc(rpm * travel / 60.0));
  return r;
}

bool ComputeLoadTravel(const std::string& pitch, const std::string& gearN, const std::string& gearM, double& travel,
                       std::string& error) {
  if (pitch.empty() || gearN.empty() || gearM.empty()) return false;
  // Each text wholly one whole number: "12abc", "5.5" or "nan" leave the
  // travel as it was, as an empty text does.
  int64_t p = 0, n = 0, m = 0;
  for (const auto& [text, value] : {std::pair{&pitch, &p}, std::pair{&gearN, &n}, std::pair{&gearM, &m}})
    if (!numtext::ParseDecimalInteger(*text, INT32_MIN, INT32_MAX, value)) {
      error = numtext::kNotAnIntegerText;
      return false;
    }
  if (p < 1 || n < 1 || m < 1) {
    error = "螺距和机械齿轮比必须大于0";
    return false;
  }
  travel = static_cast<double>(p) * (static_cast<double>(m) / static_cast<double>(n));
  return true;
}

bool WriteLoadTravel(DriveLink& d, double travel, double& written, std::string& error) {
  const int64_t raw = std::isfinite(travel) ? ::ScaleToHundredths(travel) : -1;
  if (raw < 1 || raw > 65535) {
    error = "电机旋转一圈负载移动距离超范围";
    return false;
  }
  if (!d.Write16(0x1A51, static_cast<uint16_t>(raw))) {
    error = "下载失败";
    return false;
  }
  written = raw / 100.0;
  return true;
}

std::string ApplyMotionProfile(DriveLink& d, const MeasureForm& form, int speed, int accTime, double travel) {
  if (speed < 1) return "运行速度必须大于0";
  if (accTime < 0) return "加减速时间不能为负";
  if (form.ethercat) {
    if (!d.Write16(0x301E, static_cast<uint16_t>(std::min(speed, 65535))) ||
        !d.Write16(0x301F, static_cast<uint16_t>(std::min(accTime, 65535))))
      return "设备通信异常";
    return {};
  }
  int64_t value = speed;
  if (form.kind != AxisKind::Linear) {
    const SpeedRange r = ReadSpeedRange(d, travel);
    if (speed < r.low || speed > r.high) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "曲线速度超出范围[%d, %d]", r.low, r.high);
      return buf;
    }
    value = travel > 0 ? Trunc(speed * 60.0 / travel) : 0;
    if (value < 1) return "运行速度低于1 rpm";
  }
  const int64_t ramp = std::min<int64_t>(static_cast<int64_t>(accTime) * 1000 / value, 5000);
  const uint16_t v16 = static_cast<uint16_t>(std::min<int64_t>(value, 65535));
  if (!d.Write16(0x3009, v16) || !d.Write16(0x301E, v16) || !d.Write16(0x301F, static_cast<uint16_t>(ramp)))
    return "设备通信异常";
  return {};
}

std::string ServoOn(DriveLink& d, const MeasureForm& form, const FeedbackScale& scale, int speed, int accTime,
                    int homingMethod) {
  if (form.kind == AxisKind::Linear && !scale.linearKnown) return "无法读取光栅尺分辨率，不能使能";
  const std::string profile = ApplyMotionProfile(d, form, speed, accTime, Travel(form, scale));
  if (!profile.empty()) return profile;
  if (!form.ethercat && form.kind == AxisKind::BallScrew) {
    uint16_t held = 0;
    if (d.Read16(0x1A51, held) && held != static_cast<uint16_t>(::ScaleToHundredths(scale.loadTravel)))
      return "电机旋转一圈负载移动距离与伺服当前值不同，\n请点击“写入”按钮将设定值下载至伺服。";
  }
  if (!form.ethercat && form.kind == AxisKind::Rotary && !d.Write16(0x1A51, 36000)) return "设备通信异常";
  if (!form.ethercat && !d.Write16(0x132D, static_cast<uint16_t>(homingMethod))) return "设备通信异常";
  const std::pair<uint16_t, uint16_t> writes[] = {{0x300B, 0}, {0x300C, 0}, {0x301D, 1}, {0x3001, 1},
                                                  {0x3000, 60}, {0x300D, 0}, {0x3016, 0}};
  for (const auto& [reg, value] : writes)
    if (!d.Write16(reg, value)) return "设备通信异常";
  SleepMs(10);
  if (!d.Write16(0x3008, 1)) return "设备通信异常";
  return {};
}

bool ServoOffStep(DriveLink& d, int step, int tries) {
  static const std::pair<uint16_t, uint32_t> writes[kServoOffSteps] = {{0x301D, 1}, {0x3008, 0}, {0x3000, 40}};
  return step >= 0 && step < kServoOffSteps && d.Write16(writes[step].first, writes[step].second, tries);
}

bool ServoOff(DriveLink& d, int tries) {
  bool all = true;
  for (int step = 0; step < kServoOffSteps; ++step) all = ServoOffStep(d, step, tries) && all;
  return all;
}

void ClosePage(DriveLink& d, const MeasureForm& form) {
  d.Write16(0x3000, 0);
  d.Write16(0x3008, 0);
  d.Write16(0x301D, 0);
  if (!form.ethercat) d.Write16(0x3000, 40);
}

int WatchDrive(DriveLink& d) {
  if (!d.Connected()) return kWatchLinkLost;
  // An unanswered status read while the axis may move is a lost link, found
  // within a few reply times.
  const int state = d.DriveState(kWatchTries);
  if (state == kStateNoAnswer) return kWatchLinkLost;
  if (state == kStateFault) return 1;
  // Its stop register unanswered too: a drive that fell silent after the
  // status read is found now, not after the keep-alive's own time-out.
  uint16_t estop = 0;
  if (!d.Read16(0x2002, estop, kWatchTries)) return kWatchLinkLost;
  return estop != 0 ? 2 : 0;
}

const char* WatchText(int code) {
  switch (code) {
    case 1: return "设备故障，已停止运行";
    case 2: return "设备急停，已停止运行";
    case 3: return "通信已断开，已停止运行";
    default: return "";
  }
}

int KeepAlivePass(DriveLink& d, const MeasureForm& form, std::atomic<int>& state,
                  const std::function<void(int)>& homingResult) {
  if (const int stop = WatchDrive(d)) return stop;
  int mode = 10;
  switch (state.load()) {
    case kStartHoming:
      d.Write16(0x3000, 10);
      SleepMs(20);
      d.Write16(0x302E, 1);
      state = kHoming;
      mode = form.ethercat ? 10 : 70;
      break;
    case kHoming: {
      uint16_t result = 0;
      mode = 70;
      if (d.Read16(0x302D, result, 1)) {
        if (result == 1) state = kHomingDone;
        if (result == 2) {
          state = kKeepServo;
          if (homingResult) homingResult(2);
        }
      }
      break;
    }
    case kStopHoming:
      d.Write16(0x302E, 0);
      state = kPositioning;
      break;
    case kHomingDone:
      if (homingResult) homingResult(0);
      d.Write16(0x3000, 10);
      SleepMs(20);
      state = kPositioning;
      mode = 60;
      break;
    case kPositioning: mode = 60; break;
    default: break;
  }
  // The watch's tries: a drive that froze after the watch's reads must not
  // hold the page's queue (and a release owed behind it) for ten reply times.
  d.Write16(0x3000, static_cast<uint16_t>(mode), kWatchTries);
  return 0;
}

bool StopHoming(DriveLink& d, std::atomic<int>& state, int tries) {
  // The keep-alive leaves the homing mode whether the drive took it or not.
  const bool stopped = d.Write16(0x302E, 0, tries);
  state = kPositioning;
  if (stopped) d.Write16(0x3000, 10, tries);
  return stopped;
}

PositionSample PollPosition(DriveLink& d, uint16_t reg) {
  PositionSample s;
  uint16_t homed = 0;
  // Few tries, as the position's one: the poll runs between the page's
  // commands, and a release posted meanwhile waits for it.
  s.homed = d.Read16(0x3028, homed, kWatchTries) && homed == 1;
  uint32_t v = 0;
  s.ok = d.Read32(reg, v, 1);
  s.counts = static_cast<int32_t>(v);
  return s;
}

std::vector<int> HomingMethods() {
  std::vector<int> out = {-5, -2, -1};
  for (int m = 1; m <= 35; ++m) out.push_back(m);
  return out;
}

int ReadHomingMethod(DriveLink& d) {
  uint16_t v = 0;
  return d.Read16(0x132D, v) ? static_cast<int16_t>(v) : 1;
}

}  // namespace precision
