#include "RotaryPoleIdentify.h"

#include "CThread.h"

using namespace identify;

RotaryPoleSession::RotaryPoleSession(TuneDrive drive, TunePrompts prompts, TunePost post, RotaryPoleVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_post(std::move(post)), m_variant(std::move(variant)) {}

RotaryPoleSession::~RotaryPoleSession() { Close(); }

void RotaryPoleSession::Open() {
  int32_t o = 0;
  if (m_drive.read32 && m_drive.read32(0x0107, o, 10)) offset = static_cast<uint32_t>(o);
  uint32_t z = 0;
  if (m_drive.Read(0x0109, z)) angle = static_cast<double>(z) / 10.0;
  if (!m_variant.phaseOrder) return;
  uint32_t box = 0;
  identifyPhaseOrder = !m_drive.Read(0x1E03, box) || box == 1;
  RefreshPhaseText();
}

void RotaryPoleSession::RefreshPhaseText() {
  if (!m_variant.phaseOrder) return;
  m_drive.Write(0x0500, m_drive.unlockValue);
  uint32_t state = 0;
  if (m_drive.Read(0x0116, state)) phaseText = state == 1 ? "相序状态：已调整" : "相序状态：未调整";
}

bool RotaryPoleSession::Start() {
  if (!m_drive.Write(0x0500, m_drive.unlockValue)) {
    m_prompts.message("解密失败");
    return false;
  }
  if (!m_drive.connected()) {
    m_prompts.message("设备离线");
    return false;
  }
  if (m_variant.refuseWhileCurrentLoopTunes && CurrentLoopTuneBusy()) {
    m_prompts.message("电流环调谐中，无法启动磁极辨识");
    return false;
  }
  uint32_t busy = 0;
  if (!m_drive.Read(0x200B, busy)) {
    m_prompts.message("获取驱动器状态失败！");
    return false;
  }
  if (busy != 0) {
    m_prompts.message("请确认设备是否正在运行或者故障！");
    return false;
  }
  if (m_variant.askEmergencyStop) {
    uint32_t stop = 0;
    if (m_drive.Read(0x2002, stop) && stop == 1) {
      if (!m_prompts.ask("设备处于急停状态，取消急停继续请点击“是”")) return false;
      m_drive.Write(0x2002, 0);
    }
  }
  tuning::StopWorker(m_worker);
  if (m_variant.phaseOrder && !m_drive.Write(0x1E03, identifyPhaseOrder ? 1 : 0)) {
    m_prompts.message("通信失败");
    return false;
  }
  if (!m_drive.Write(0x200B, 1)) {
    m_prompts.message("写入磁极辨识参数失败");
    return false;
  }
  m_running = true;
  TuneDrive drive = m_drive;
  TunePost post = m_post;
  const RotaryPoleVariant v = m_variant;
  m_worker = tuning::StartWorker(
      this,
      [drive, post, v] {
        uint32_t busy = 1;
        const bool busyRead = drive.Read(0x200B, busy);
        if (!busyRead && v.failedBusyReadIsLinkLost) {
          post(kEndReport, kLinkLost, 0);
          return false;
        }
        if (const int end = LookAtDrive(drive, v.watch); end != kDone) {
          post(kEndReport, end, 0);
          return false;
        }
        int32_t o = 0;
        uint32_t z = 0;
        if (drive.read32 && drive.read32(0x0107, o, 10)) {
          if (!drive.Read(0x0109, z)) z = 0;
          post(kValuesReport, static_cast<uint32_t>(o), z);
        }
        if (busyRead && busy == 0) {
          post(kEndReport, kDone, 0);
          return false;
        }
        return true;
      },
      50);
  return true;
}

void RotaryPoleSession::Stop() { StopWrites()(); }

std::function<void()> RotaryPoleSession::StopWrites() const {
  return [d = m_drive] { d.Write(0x2002, 1); };
}

void RotaryPoleSession::OnValues(int64_t o, int64_t z) {
  offset = static_cast<uint32_t>(o);
  angle = static_cast<double>(static_cast<uint32_t>(z) & 0xFFFF) / 10.0;
}

bool RotaryPoleSession::OnEnd(int outcome) {
  m_running = false;
  bool store = false;
  switch (outcome) {
    case kDone:
      if (m_drive.rotaryDirect) {
        if (m_prompts.ask("电机参数写入成功，重新上电后生效，点击“是”重新上电，否则点击“否”"))
          m_drive.Write(0x2004, 1);
      } else {
        store = true;
      }
      break;
    case kFault: m_prompts.message("设备故障，磁极辨识失败"); break;
    case kEmergencyStop: m_prompts.message("设备急停，磁极辨识中止"); break;
    default: m_prompts.message(m_variant.linkLostText); break;
  }
  RefreshPhaseText();
  return store;
}

void RotaryPoleSession::Close() {
  tuning::StopWorker(m_worker);
  m_running = false;
}
