#include "SpeedJogSequence.h"

#include <algorithm>

#include "MotionDrive.h"
#include "MotionUnits.h"

using namespace motiondrive;

namespace speedjog {

uint32_t CommandWord(int state) {
  switch (state) {
    case kSwitchingOff: return 0x41;
    case kOn: return 0x01;
    case kForward: return 0x11;
    case kReverse: return 0x21;
    default: return 0;
  }
}

int SpeedLimit(const MotionTarget& t) {
  uint32_t v = 0;
  return Read16(t, 0x0011, v) ? static_cast<int>(v) : 3000;
}

int AccelerationLimit(MotionForm form, int speed) {
  if (form == MotionForm::kEtherCAT) return 5000;
  return static_cast<int>(std::min<int64_t>(5000, int64_t(speed) * 5000 / 1000));
}

std::string CheckJog(MotionForm form, int64_t speed, int64_t acc, int speedLimit) {
  if (speed < 1 || speed > speedLimit) return "JOG速度超限[1, " + std::to_string(speedLimit) + "]";
  const int limit = AccelerationLimit(form, static_cast<int>(speed));
  if (acc < 0 || acc > limit)
    return form == MotionForm::kEtherCAT ? "JOG加减速时间超限[0, 5000]"
                                         : "加减速时间超限[0, " + std::to_string(limit) + "]";
  return std::string();
}

std::string SwitchOn(const MotionTarget& t, MotionForm form, int speed, int acc) {
  if (form == MotionForm::kSerial) Write16(t, 0x2000, 0x80);
  const uint32_t ramp = form == MotionForm::kEtherCAT ? static_cast<uint32_t>(acc)
                                                      : static_cast<uint32_t>(motionunits::RampPerThousand(acc, speed));
  if (!Write16(t, 0x1406, static_cast<uint32_t>(speed)) || !Write16(t, 0x1408, ramp) || !Write16(t, 0x1409, ramp))
    return "设备通信异常";
  return std::string();
}

bool SwitchOff(const MotionTarget& t, int tries) { return Write16(t, 0x2000, 0x41, tries); }
void Press(const MotionTarget& t, int speed) { Write16(t, 0x1406, static_cast<uint32_t>(speed)); }
bool Release(const MotionTarget& t, int tries) { return Write16(t, 0x1406, 0, tries); }

int WatchPass(const MotionTarget& t, int state) {
  const int stop = WatchStop(t);
  if (stop) return stop;
  // As few tries as the look: a drive that stops answering now is found by
  // the next look, not after ten tries of the keep-alive. A keep-alive that
  // did not get through has the look again at once, not after the rest,
  // during which another thread's request may take the line first.
  if (const uint32_t word = CommandWord(state); word && !Write16(t, 0x2000, word, kWatchTries)) return WatchStop(t);
  return kNoStop;
}

}  // namespace speedjog
