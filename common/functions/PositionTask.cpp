#include "PositionTask.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

#include "CDriveAccessLock.h"
#include "DriveServices.h"
#include "MotionDrive.h"

namespace positiontask {

using motiondrive::Read16;
using motiondrive::Read32;
using motiondrive::Write16;
using motiondrive::Write32;

namespace {
std::atomic<bool> g_keepAliveTurn{false};

std::string RangeText(const std::string& code, long long lo, long long hi) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "参数[%s]超出设定范围[%lld, %lld]", code.c_str(), lo, hi);
  return buf;
}

// The narrower of the given range and the catalogue's.
void Narrow(const LimitLookup& limits, const std::string& code, long long& lo, long long& hi) {
  double mn = 0, mx = 0;
  if (!limits || !limits(code, mn, mx)) return;
  if (std::isfinite(mn) && mn > static_cast<double>(lo)) lo = static_cast<long long>(std::ceil(mn));
  if (std::isfinite(mx) && mx < static_cast<double>(hi)) hi = static_cast<long long>(std::floor(mx));
}
}  // namespace

std::string CodeOf(uint16_t reg) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "P%02X%02d", reg >> 8, reg & 0xFF);
  return buf;
}

std::vector<PositionSegment> DefaultSegments(int64_t speed) {
  std::vector<PositionSegment> rows(kSegments);
  for (int i = 0; i < kSegments; ++i) {
    rows[i].speed = speed;
    rows[i].number = i + 1;
  }
  return rows;
}

int MaxAccTime(int64_t speed) {
  if (speed < 1) return 0;
  const int64_t v = speed * 5000 / 1000;
  return static_cast<int>(std::min<int64_t>(v, 5000));
}

std::string CheckEditor(const PositionSegment& s, int maxSpeed, int accLimit) {
  char buf[128];
  if (s.distance < kMinDistance || s.distance > kMaxDistance) return "移动距离超限[-(2^30-1), 2^30]";
  if (s.speed < 1 || s.speed > maxSpeed) {
    std::snprintf(buf, sizeof buf, "最大运行速度超限[1, %d]", maxSpeed);
    return buf;
  }
  if (s.accTime < 0 || s.accTime > accLimit) {
    std::snprintf(buf, sizeof buf, "加减速时间超限[0, %d]", accLimit);
    return buf;
  }
  if (s.waitTime < 0 || s.waitTime > kMaxWait) return "等待时间超限[0, 10000]";
  return std::string();
}

std::string CheckDownload(const std::vector<PositionSegment>& segments, const RunSettings& r, int maxSpeed,
                          const LimitLookup& limits) {
  if (segments.size() < static_cast<size_t>(kSegments)) return "任务段不足16段";
  for (int i = 0; i < kSegments; ++i) {
    const PositionSegment& s = segments[static_cast<size_t>(i)];
    struct Check {
      uint16_t reg;
      int64_t value;
      long long lo, hi;
    } checks[] = {
        {DistanceRegister(i), s.distance, kMinDistance, kMaxDistance},
        {SpeedRegister(i), s.speed, 1, std::min(maxSpeed, 65535)},
        {RampRegister(i), s.accTime, 0, 65535},
        {WaitRegister(i), s.waitTime, 0, kMaxWait},
    };
    for (Check& c : checks) {
      const std::string code = CodeOf(c.reg);
      Narrow(limits, code, c.lo, c.hi);
      if (c.value < c.lo || c.value > c.hi) return RangeText(code, c.lo, c.hi);
      // The speed is checked first, so the register value below divides by a
      // speed of at least 1.
      if (c.reg == RampRegister(i) && RampValue(s.accTime, s.speed) > 65535)
        return RangeText(code, 0, static_cast<long long>(65535.0 * static_cast<double>(s.speed) / 1000.0));
    }
  }
  if (r.mode < 0 || r.mode > 1 || r.start < 0 || r.start >= kSegments || r.end < 0 || r.end >= kSegments ||
      r.commandType < 0 || r.commandType > 1)
    return "运行方式、起始段、终止段或指令类型未选择";
  if (r.end < r.start) return "终止段必须大于起始段";
  return std::string();
}

uint32_t RampValue(int64_t accTime, int64_t speed) {
  if (speed <= 0 || accTime < 0) return 0;
  const double v = std::trunc(static_cast<double>(accTime) * 1000.0 / static_cast<double>(speed));
  return v > 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

int64_t AccTimeOf(uint32_t ramp, int64_t speed) { return static_cast<int64_t>(ramp) * speed / 1000; }

bool Download(const MotionTarget& t, const std::vector<PositionSegment>& segments, const RunSettings& r,
              const Quit& quit) {
  const auto go = [&quit] { return !quit || !quit(); };
  for (int i = 0; i < kSegments; ++i) {
    const PositionSegment& s = segments[static_cast<size_t>(i)];
    if (!go() || !Write32(t, DistanceRegister(i), static_cast<uint32_t>(s.distance))) return false;
    if (!go() || !Write16(t, SpeedRegister(i), static_cast<uint32_t>(s.speed))) return false;
    if (!go() || !Write16(t, RampRegister(i), RampValue(s.accTime, s.speed))) return false;
    if (!go() || !Write16(t, WaitRegister(i), static_cast<uint32_t>(s.waitTime))) return false;
  }
  return go() && Write16(t, kRunMode, static_cast<uint32_t>(r.mode)) && go() &&
         Write16(t, kStart, static_cast<uint32_t>(r.start)) && go() &&
         Write16(t, kCount, static_cast<uint32_t>(r.end - r.start + 1)) && go() &&
         Write16(t, kCommandType, static_cast<uint32_t>(r.commandType));
}

LoadResult Load(const MotionTarget& t, std::vector<PositionSegment>& segments, bool settings) {
  LoadResult r;
  for (int i = 0; i < kSegments && i < static_cast<int>(segments.size()); ++i) {
    PositionSegment& s = segments[static_cast<size_t>(i)];
    uint32_t distance = 0, speed = 0, ramp = 0, wait = 0;
    if (!Read32(t, DistanceRegister(i), distance)) break;
    s.distance = static_cast<int32_t>(distance);
    if (!Read16(t, SpeedRegister(i), speed)) break;
    s.speed = speed;
    if (!Read16(t, RampRegister(i), ramp)) break;
    s.accTime = AccTimeOf(ramp, s.speed);
    if (!Read16(t, WaitRegister(i), wait)) break;
    s.waitTime = wait;
    ++r.segmentsRead;
  }
  if (settings) {
    r.modeRead = Read16(t, kRunMode, r.mode);
    r.startRead = Read16(t, kStart, r.start);
    r.countRead = Read16(t, kCount, r.count);
    r.commandTypeRead = Read16(t, kCommandType, r.commandType);
  }
  return r;
}

double Travel(int64_t distance, int32_t gearNumerator, int32_t gearDenominator, double scale, bool linear) {
  const double d = std::fabs(static_cast<double>(distance)) * static_cast<double>(gearNumerator);
  if (linear) return d * (static_cast<double>(gearDenominator) * scale);
  return d / (static_cast<double>(gearDenominator) * scale);
}

Opening ReadOpening(const MotionTarget& t, bool withLinearTravel) {
  Opening o;
  if (t.linear) {
    Write16(t, 0x0500, t.unlockValue);
    uint32_t v = 0;
    double p = 0;
    if (withLinearTravel && Read16(t, kLinearTravel, v) && v != 0) o.travelScale = 1.0 / static_cast<double>(v);
    else if (t.readParam && t.readParam("P0030", p)) o.travelScale = p / 1000.0;
  } else {
    uint32_t v = 0;
    if (Read32(t, kEncoderResolution, v)) o.travelScale = static_cast<double>(v);
  }
  uint32_t n = 0, d = 0;
  if (Read32(t, kGearNumerator, n)) o.gearNumerator = static_cast<int32_t>(n);
  if (Read32(t, kGearDenominator, d)) o.gearDenominator = static_cast<int32_t>(d);
  uint32_t limit = 0;
  if (Read16(t, kSpeedLimitRegister, limit)) o.maxSpeed = static_cast<int>(limit);
  return o;
}

uint16_t KeepAliveValue() { return g_keepAliveTurn.load() ? kKeepAliveB : kKeepAliveA; }
void AdvanceKeepAlive() { g_keepAliveTurn = !g_keepAliveTurn.load(); }

bool Start(const MotionTarget& t, const Quit& quit) {
  const auto go = [&quit] { return !quit || !quit(); };
  for (int waited = 0; waited < 100 && go(); waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return go() && Write16(t, kRunCommand, 0) && go() && Write16(t, kRunCommand, kStartValue);
}

bool Stop(const MotionTarget& t, int tries) { return Write16(t, kRunCommand, 0, tries); }

Pass RunPass(const MotionTarget& t, MotionForm form) {
  Pass p;
  if (form == MotionForm::kSerial) {
    if (!t.IsConnected()) {
      p.stop = motiondrive::kLinkLost;
      return p;
    }
    // An unanswered status read while the task may move the axis is a lost link.
    const int state = GetDriveState(t.drive, motiondrive::kWatchTries);
    if (state == kDriveNoAnswer || state == kDriveFault) {
      p.stop = state == kDriveFault ? motiondrive::kFaultStop : motiondrive::kLinkLost;
      return p;
    }
  }
  // Over EtherCAT the pass's look and keep-alive go before other windows'
  // work on the line, as a look at a moving axis: a slave found silent by
  // one of them is not asked again by the next.
  std::optional<CDriveAccessLock::Urgent> urgent;
  if (form == MotionForm::kEtherCAT) urgent.emplace();
  p.segmentRead = Read16(t, kRunningSegment, p.segment);
  p.keepAlive = KeepAliveValue();
  const bool written = Write16(t, kRunCommand, p.keepAlive);
  if (form == MotionForm::kEtherCAT && !written) {
    p.keepAliveFailed = true;
    return p;
  }
  AdvanceKeepAlive();
  return p;
}

}  // namespace positiontask
