#include "HomingSequence.h"

#include <utility>

#include "CDBPARAMETER.h"
#include "MotionDrive.h"
#include "MotionUnits.h"

using namespace motiondrive;

HomingForm HomingFormFor(MotionForm form) {
  HomingForm f;
  if (form == MotionForm::kEtherCAT) {
    f.table = HomingTable::kEtherCAT;
    f.offsetMin = INT32_MIN;
    f.offsetMax = INT32_MAX;
    f.offsetRange = "[-2147483648, 2147483647]";
    f.offsetType = false;
    f.leaveModeOnClose = false;
  } else {
    f.offsetRange = "[-1073741824, 1073741824]";
  }
  return f;
}

namespace homing {

std::string Check(const HomingParams& p, const HomingForm& form) {
  if (p.acceleration < 0 || p.acceleration > 65535) return "回零加减速度超范围[0, 65535]。";
  if (p.highSpeed < 0 || p.highSpeed > 3000) return "回零高速度超范围[0, 3000]。";
  if (p.lowSpeed < 0 || p.lowSpeed > 1000) return "回零低速度超范围[0, 1000]。";
  if (p.offset < form.offsetMin || p.offset > form.offsetMax) return "原点偏置超范围" + form.offsetRange + "。";
  if (!(p.timeout >= 0 && p.timeout <= 655.35)) return "原点超时时间超范围[0.00, 655.35]。";
  return std::string();
}

bool Read(const MotionTarget& t, const HomingForm& form, HomingParams& p, int& method, bool& methodRead) {
  methodRead = false;
  uint32_t v = 0;
  if (!Read16(t, kMethod, v)) return false;
  method = static_cast<int16_t>(v);
  methodRead = true;
  if (form.offsetType) {
    double type = 0;
    if (!t.readParam || !t.readParam(kOffsetTypeCode, type)) return false;
    p.offsetType = static_cast<int>(type);
  }
  if (!Read16(t, kHighSpeed, v)) return false;
  p.highSpeed = v;
  if (!Read16(t, kLowSpeed, v)) return false;
  p.lowSpeed = v;
  if (!Read16(t, kAcceleration, v)) return false;
  p.acceleration = v;
  if (!Read32(t, kOffset, v)) return false;
  p.offset = static_cast<int32_t>(v);
  if (!Read16(t, kTimeout, v)) return false;
  p.timeout = static_cast<double>(v) / 100.0;
  return true;
}

bool Download(const MotionTarget& t, const HomingForm& form, const HomingModeItem* row, const HomingParams& p) {
  if (!row) return false;
  if (!Write16(t, kMethod, static_cast<uint16_t>(static_cast<int16_t>(row->method)))) return false;
  if (!Write16(t, kHighSpeed, static_cast<uint32_t>(p.highSpeed))) return false;
  if (!Write16(t, kLowSpeed, static_cast<uint32_t>(p.lowSpeed))) return false;
  if (!Write16(t, kAcceleration, static_cast<uint32_t>(p.acceleration))) return false;
  if (!Write32(t, kOffset, static_cast<uint32_t>(p.offset))) return false;
  if (!Write16(t, kTimeout, static_cast<uint32_t>(::TruncateToHundredths(p.timeout)))) return false;
  if (form.offsetType) {
    if (p.offsetType < 0 || !t.writeParam || !t.writeParam(kOffsetTypeCode, p.offsetType)) return false;
  }
  return true;
}

bool ServoOn(const MotionTarget& t) { return Write16(t, 0x3008, 1) && Write16(t, 0x3001, 1); }

bool ServoOffStep(const MotionTarget& t, int step, int tries) {
  static const std::pair<uint16_t, uint32_t> writes[kServoOffSteps] = {{kCommand, 0}, {0x3008, 0}, {0x3000, 40}};
  return step >= 0 && step < kServoOffSteps && Write16(t, writes[step].first, writes[step].second, tries);
}

void ServoOff(const MotionTarget& t) {
  for (int step = 0; step < kServoOffSteps; ++step) ServoOffStep(t, step, 10);
}

void Command(const MotionTarget& t, bool start) { Write16(t, kCommand, start ? 1 : 0); }

bool Stop(const MotionTarget& t, int tries) { return Write16(t, kCommand, 0, tries); }

void Close(const MotionTarget& t, const HomingForm& form) {
  Write16(t, 0x3008, 0);
  Write16(t, kCommand, 0);
  if (form.leaveModeOnClose) Write16(t, 0x3000, 40);
}

int WatchPass(const MotionTarget& t, std::atomic<int>& running) {
  Write16(t, 0x3000, 70);
  switch (WatchStop(t)) {
    case motiondrive::kFaultStop: return kFault;
    case motiondrive::kEmergencyStop: return kEmergency;
    case motiondrive::kLinkLost: return homing::kLinkLost;
    default: break;
  }
  if (running.load()) {
    uint32_t r = 0;
    if (Read16(t, kResult, r, 1) && (r == 1 || r == 2)) {
      running = 0;
      return r == 1 ? kDone : kFailed;
    }
  }
  return kNothing;
}

const char* ReportText(int report) {
  switch (report) {
    case kDone: return "回零完成";
    case kFailed: return "回零失败";
    case kFault: return "设备故障";
    case kEmergency: return "设备急停";
    case kLinkLost: return "通信已断开";
    default: return "";
  }
}

}  // namespace homing
