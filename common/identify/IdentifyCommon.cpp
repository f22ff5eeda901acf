#include "IdentifyCommon.h"

#include <chrono>
#include <cmath>

#include "CThread.h"

namespace identify {

namespace {
std::atomic<const void*>& LoopOwner() {
  static std::atomic<const void*> owner{nullptr};
  return owner;
}
}  // namespace

std::string StopText(int outcome) {
  switch (outcome) {
    case kFault: return "设备故障";
    case kEmergencyStop: return "设备急停";
    case kLinkLost: return "通信已断开";
    default: return {};
  }
}

int DeviceFamily(const TuneDrive& drive) {
  uint32_t type = 0;
  if (!drive.Read(0x0100, type)) return -1;
  return static_cast<int>((type / 100) % 10);
}

bool IsPoleFamily(int family) { return family == 1 || family == 3; }

int LookAtDrive(const TuneDrive& drive, const Watch& watch) {
  uint32_t v = 0;
  if (watch.statusWord) {
    if (!drive.Read(0x2028, v)) return kLinkLost;
    if (((v >> 12) & 0x3) == 3) return kFault;
  }
  if (watch.emergencyStop && drive.Read(0x2002, v) && v != 0) return kEmergencyStop;
  if (watch.faultCode != 0 && drive.Read(watch.faultCode, v) && v != 0 && v != watch.faultCodeIgnored) return kFault;
  return kDone;
}

void StartRunWatch(const TunePoller& poller, const TuneDrive& drive, const Watch& watch, unsigned periodMs,
                   int endMsg, TunePost post, std::function<int()> finished) {
  // The pass hands the outcome on as outcome + 1: 0 goes on.
  poller.Start(
      kRunWatch, periodMs,
      [drive, watch, finished] {
        const int look = LookAtDrive(drive, watch);
        if (TunePoller::CutShort()) return 0;
        const int end = look != kDone ? look : finished();
        if (end == kGoOn) return 0;
        if (end == kAgainNow) return TunePoller::kAgainNow;
        return end + 1;
      },
      [endMsg, post](int code) { post(endMsg, code - 1, 0); });
}

std::function<int()> BusyFlagCleared(const TuneDrive& drive, uint16_t reg) {
  return [drive, reg] {
    uint32_t busy = 1;
    return drive.Read(reg, busy) && busy == 0 ? static_cast<int>(kDone) : static_cast<int>(kGoOn);
  };
}

bool WaitReady(const TuneDrive& drive, uint16_t reg, int limitMs, bool* quit) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    uint32_t v = 0;
    if (drive.Read(reg, v) && v == 1) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!CThread::Pause(100)) {
      if (quit) *quit = true;
      return false;
    }
  }
}

void StartStatusWatch(const TunePoller& poller, const TuneDrive& drive, TunePost post) {
  poller.Start(kDisplayPoll, 200, [drive, post] {
    double v = 0;
    if (drive.readParam && drive.readParam("P0917", v, 1)) post(kValuesReport, static_cast<int64_t>(std::trunc(v)), 0);
    v = 0;
    if (drive.readParam && drive.readParam("P0936", v, 1)) post(kThirdReport, static_cast<int64_t>(std::trunc(v)), 0);
    return 0;
  });
}

bool CurrentLoopTuneBusy() { return LoopOwner().load() != nullptr; }

void SetCurrentLoopTuneBusy(const void* owner) { LoopOwner().store(owner); }

void ClearCurrentLoopTuneBusy(const void* owner) {
  const void* expected = owner;
  LoopOwner().compare_exchange_strong(expected, nullptr);
}

}  // namespace identify
