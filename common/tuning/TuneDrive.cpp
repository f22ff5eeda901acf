#include "TuneDrive.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CDriveAccessLock.h"
#include "CInterfaceModbusRtu.h"
#include "CNumberText.h"
#include "CThread.h"
#include "CSysParam.h"
#include "DriveServices.h"
#include "ParamOperations.h"
#include "ProtectedAccess.h"

std::atomic<int>& TuneDrive::PositionJogFlag() {
  static std::atomic<int> flag{0};
  return flag;
}

int TuneDrive::DriveState(int tries) const {
  uint32_t status = 0;
  if (!Read(0x2028, status, tries)) return 0;
  const int bits = static_cast<int>((status >> 12) & 0x3);
  return bits == 0 ? kDriveNotReady : bits;
}

bool TunePoller::CutShort() { return CThread::CurrentQuitRequested(); }

namespace tuning {

namespace {
constexpr int kUnanswered = -1;
// The look of WatchPass with tries for its status read: its end code, 0, or
// kUnanswered for an emergency-stop read left unanswered.
int Look(const TuneDrive& drive, bool emergencyStop, int tries) {
  if (!drive.connected()) return 3;
  const int state = drive.DriveState(tries);
  // Unanswered because a stop posted meanwhile took the line: no lost link.
  if (TunePoller::CutShort()) return 0;
  if (state == 0) return 3;
  if (state == kDriveFault) return 1;
  if (!emergencyStop) return 0;
  uint32_t stop = 0;
  if (!drive.Read(0x2002, stop, kPollRequestTries)) return TunePoller::CutShort() ? 0 : kUnanswered;
  return stop != 0 ? 2 : 0;
}
}  // namespace

int WatchPass(const TuneDrive& drive, bool emergencyStop, const std::function<bool()>& requests) {
  // The axis may be moving: the pass goes before other windows' work.
  CDriveAccessLock::Urgent urgent;
  const int look = Look(drive, emergencyStop, kLookTries);
  if (look > 0) return look;
  if (look == 0 && (TunePoller::CutShort() || requests() || TunePoller::CutShort())) return 0;
  // A request left unanswered: the look again at once, that request its
  // first try. Its emergency-stop read left unanswered too, the next pass
  // looks again.
  return std::max(0, Look(drive, emergencyStop, kLookTries - 1));
}

bool CheckServoReadyState(int state, const TunePrompts& prompts) {
  switch (state) {
    case kDriveReady: return true;
    case kDriveEnabled: prompts.message("设备使能冲突！"); break;
    case kDriveFault: prompts.message("设备故障！"); break;
    case kDriveNotReady: prompts.message("设备未准备好！"); break;
    default: prompts.message("设备通信已断开！"); break;
  }
  return false;
}

bool PoleIdentificationMissing(const TuneDrive& drive, const TunePrompts& prompts) {
  if (!drive.poleMissing()) return false;
  if (drive.openPoleIdentification) prompts.askPoleIdentification(drive.openPoleIdentification);
  return true;
}

bool EmergencyStopActive(const TuneDrive& drive) {
  uint32_t stop = 0;
  return drive.Read(0x2002, stop, 5) && stop != 0;
}

const char* EmergencyStopQuestion() { return "设备处于急停状态，取消急停继续请点击“是”"; }

bool CommandValue(const std::string& text, bool tenths, int32_t* value) {
  constexpr int64_t kLow = std::numeric_limits<int32_t>::min(), kHigh = std::numeric_limits<int32_t>::max();
  if (!tenths) {
    int64_t v = 0;
    if (!numtext::ParseDecimalInteger(text, kLow, kHigh, &v)) return false;
    *value = static_cast<int32_t>(v);
    return true;
  }
  double v = 0;
  if (!numtext::ParseDecimal(text, &v)) return false;
  const double scaled = std::trunc(v * 10.0);
  if (!(scaled >= static_cast<double>(kLow) && scaled <= static_cast<double>(kHigh))) return false;
  *value = static_cast<int32_t>(scaled);
  return true;
}

TuneDrive MakeSerialTuneDrive(CInterfaceModbusRtu* access, CSysParam* settings) {
  TuneDrive d;
  d.read16 = [access](uint16_t reg, uint32_t& v, int tries) { return access->ReadRegister16(reg, v, tries) != 0; };
  d.write16 = [access](uint16_t reg, uint32_t v, int tries) { return access->WriteRegister16(reg, v, tries) != 0; };
  d.read32 = [access, settings](uint16_t reg, int32_t& v, int tries) {
    uint32_t raw = 0;
    if (!access->ReadRegister32(reg, raw, settings ? settings->GetWordOrder() : 0, tries)) return false;
    v = static_cast<int32_t>(raw);
    return true;
  };
  d.write32 = [access, settings](uint16_t reg, int32_t v, int tries) {
    return access->WriteRegister32(reg, static_cast<uint32_t>(v), settings ? settings->GetWordOrder() : 0, tries) !=
           0;
  };
  d.readParamText = [access](const std::string& code, std::string& text, int tries) {
    return ReadParamText(code, access, text, tries) != 0;
  };
  d.readParam = [access](const std::string& code, double& v, int tries) {
    return ReadParamValue(code, access, v, tries) != 0;
  };
  d.writeParam = [access](const std::string& code, double v) { return WriteParamValue(code, access, v) != 0; };
  if (settings) {
    d.knownParam = [settings](const std::string& code) {
      CDBPARAMETER rec;
      return settings->FindParameter(code, rec) != 0;
    };
    d.paramOptions = [settings](const std::string& code) {
      std::vector<std::pair<int, std::string>> out;
      CDBPARAMETER rec;
      if (settings->FindParameter(code, rec))
        for (const CSelectVal& o : rec.Options) out.push_back({o.value, o.text});
      return out;
    };
    d.connected = [settings] { return settings->m_nConnected.load() != 0; };
    d.linear = settings->m_nLinearDirectDrive != 0;
    d.rotaryDirect = settings->m_nDirectDriveRotary != 0;
  }
  d.poleMissing = [access]() {
    uint32_t type = 0;
    if (!access->ReadRegister16(0x0100, type, 10)) return false;
    if (!IsPoleIdentifyFamily(static_cast<int>(type))) return false;
    return access->VerifyPoleIdentification() != 0;
  };
  if (settings)
    d.openPoleIdentification = [settings] {
      if (settings->m_onPoleIdentify) settings->m_onPoleIdentify();
    };
  d.unlockValue = kProtectedAccessUnlockValue;
  return d;
}

}  // namespace tuning
