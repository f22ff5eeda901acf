#include "RotaryPoleIdentify.h"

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

int RotaryPoleSession::Start() {
  if (!m_drive.Write(0x0500, m_drive.unlockValue)) {
    m_prompts.message("解密失败");
    return kStartRefused;
  }
  if (!m_drive.connected()) {
    m_prompts.message("设备离线");
    return kStartRefused;
  }
  if (m_variant.refuseWhileCurrentLoopTunes && CurrentLoopTuneBusy()) {
    m_prompts.message("电流环调谐中，无法启动磁极辨识");
    return kStartRefused;
  }
  uint32_t busy = 0;
  if (!m_drive.Read(0x200B, busy)) {
    m_prompts.message("获取驱动器状态失败！");
    return kStartRefused;
  }
  if (busy != 0) {
    m_prompts.message("请确认设备是否正在运行或者故障！");
    return kStartRefused;
  }
  if (m_variant.askEmergencyStop) {
    uint32_t stop = 0;
    if (m_drive.Read(0x2002, stop) && stop == 1) return kStartAsk;
  }
  return StartRun() ? kStarted : kStartRefused;
}

bool RotaryPoleSession::ContinueStart(bool releaseEmergencyStop) {
  if (!releaseEmergencyStop) return false;
  m_drive.Write(0x2002, 0);
  return StartRun();
}

bool RotaryPoleSession::StartRun() {
  m_poller.Stop(kRunWatch);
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
  // The pass hands the outcome on as outcome + 1: 0 goes on.
  m_poller.Start(
      kRunWatch, 50,
      [drive, post, v] {
        uint32_t busy = 1;
        const bool busyRead = drive.Read(0x200B, busy);
        if (!busyRead && v.failedBusyReadIsLinkLost) return kLinkLost + 1;
        if (const int end = LookAtDrive(drive, v.watch); end != kDone) return end + 1;
        if (TunePoller::CutShort()) return 0;
        int32_t o = 0;
        uint32_t z = 0;
        if (drive.read32 && drive.read32(0x0107, o, 10)) {
          if (!drive.Read(0x0109, z)) z = 0;
          post(kValuesReport, static_cast<uint32_t>(o), z);
        }
        return busyRead && busy == 0 ? kDone + 1 : 0;
      },
      [post](int code) { post(kEndReport, code - 1, 0); });
  return true;
}

void RotaryPoleSession::Stop() { StopWrites()(10); }

std::function<bool(int)> RotaryPoleSession::StopWrites() const {
  return [d = m_drive](int tries) { return d.Write(0x2002, 1, tries); };
}

void RotaryPoleSession::OnValues(int64_t o, int64_t z) {
  offset = static_cast<uint32_t>(o);
  angle = static_cast<double>(static_cast<uint32_t>(z) & 0xFFFF) / 10.0;
}

int RotaryPoleSession::OnEnd(int outcome) {
  m_running = false;
  int next = kEndShown;
  switch (outcome) {
    case kDone:
      // A rotary direct drive keeps its parameters; the restart is asked.
      if (m_drive.rotaryDirect) return kEndAskRestart;
      next = kEndStore;
      break;
    case kFault: m_prompts.message("设备故障，磁极辨识失败"); break;
    case kEmergencyStop: m_prompts.message("设备急停，磁极辨识中止"); break;
    default: m_prompts.message(m_variant.linkLostText); break;
  }
  RefreshPhaseText();
  return next;
}

const char* RotaryPoleSession::RestartQuestion() {
  return "电机参数写入成功，重新上电后生效，点击“是”重新上电，否则点击“否”";
}

void RotaryPoleSession::AfterRestartQuestion(bool restart) {
  if (restart) m_drive.Write(0x2004, 1);
  RefreshPhaseText();
}

void RotaryPoleSession::Close() {
  m_poller.Stop(kRunWatch);
  m_running = false;
}
