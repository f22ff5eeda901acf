#include "SpeedTask.h"

#include <cmath>
#include <cstdio>

#include "MotionDrive.h"

namespace speedtask {

using motiondrive::Read16;
using motiondrive::Write16;

std::string SpeedCode(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "P16%02d", 20 + 3 * i);
  return buf;
}

std::vector<SpeedSegment> DefaultSegments() {
  std::vector<SpeedSegment> rows(kSegments);
  for (int i = 0; i < kSegments; ++i) {
    rows[i].number = i + 1;
    rows[i].speedCode = SpeedCode(i);
  }
  return rows;
}

int64_t TimeValue(double runTime) {
  if (!std::isfinite(runTime) || runTime < 0) return -1;
  // 1.26 s is 12.6 tenths: truncated to 12; a tiny error below a whole tenth
  // (6553.5 x 10 = 65535 exactly) is not taken for one less.
  return static_cast<int64_t>(std::trunc(runTime * 10.0 + 1e-9));
}

std::string CheckDownload(const std::vector<SpeedSegment>& segments, const RunSettings& r,
                          const positiontask::LimitLookup& limits) {
  char buf[160];
  if (segments.size() < static_cast<size_t>(kSegments)) return "任务段不足16段";
  for (int i = 0; i < kSegments; ++i) {
    const SpeedSegment& s = segments[static_cast<size_t>(i)];
    long long lo = -32768, hi = 32767;
    const std::string code = SpeedCode(i);
    double mn = 0, mx = 0;
    if (limits && limits(code, mn, mx)) {
      if (mn > lo) lo = static_cast<long long>(std::ceil(mn));
      if (mx < hi) hi = static_cast<long long>(std::floor(mx));
    }
    if (s.speed < lo || s.speed > hi) {
      std::snprintf(buf, sizeof buf, "参数[%s]超出设定范围[%lld, %lld]", code.c_str(), lo, hi);
      return buf;
    }
    const int64_t time = TimeValue(s.runTime);
    if (time < 0 || time > 65535) {
      std::snprintf(buf, sizeof buf, "参数[%s]超出设定范围[0.0, 6553.5]", positiontask::CodeOf(TimeRegister(i)).c_str());
      return buf;
    }
    if (s.ramp < 0 || s.ramp > 4) {
      std::snprintf(buf, sizeof buf, "参数[%s]超出设定范围[0, 4]", positiontask::CodeOf(RampRegister(i)).c_str());
      return buf;
    }
  }
  if (r.mode < 0 || r.mode > 2 || r.end < 0 || r.end >= kSegments || r.timeUnit < 0 || r.timeUnit > 1)
    return "运行方式、终止段或时间单位未选择";
  return std::string();
}

bool Download(const MotionTarget& t, const std::vector<SpeedSegment>& segments, const RunSettings& r) {
  for (int i = 0; i < kSegments; ++i) {
    const SpeedSegment& s = segments[static_cast<size_t>(i)];
    if (!Write16(t, SpeedRegister(i), static_cast<uint32_t>(s.speed) & 0xFFFF)) return false;
    if (!Write16(t, TimeRegister(i), static_cast<uint32_t>(TimeValue(s.runTime)))) return false;
    if (!Write16(t, RampRegister(i), static_cast<uint32_t>(s.ramp))) return false;
  }
  return Write16(t, kRunMode, static_cast<uint32_t>(r.mode)) &&
         Write16(t, kEndSegment, static_cast<uint32_t>(r.end + 1)) &&
         Write16(t, kTimeUnit, static_cast<uint32_t>(r.timeUnit));
}

LoadResult Load(const MotionTarget& t, std::vector<SpeedSegment>& segments) {
  LoadResult r;
  for (int i = 0; i < kSegments && i < static_cast<int>(segments.size()); ++i) {
    SpeedSegment& s = segments[static_cast<size_t>(i)];
    uint32_t speed = 0, time = 0, ramp = 0;
    if (!Read16(t, SpeedRegister(i), speed)) break;
    s.speed = static_cast<int16_t>(static_cast<uint16_t>(speed));
    if (!Read16(t, TimeRegister(i), time)) break;
    s.runTime = static_cast<double>(time) / 10.0;
    if (!Read16(t, RampRegister(i), ramp)) break;
    s.ramp = static_cast<int>(ramp);
    ++r.segmentsRead;
  }
  r.modeRead = Read16(t, kRunMode, r.mode);
  r.endRead = Read16(t, kEndSegment, r.end);
  r.unitRead = Read16(t, kTimeUnit, r.unit);
  return r;
}

}  // namespace speedtask
