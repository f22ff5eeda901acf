#include "CurrentLoopTune.h"

#include "CThread.h"

using namespace identify;

CurrentLoopSession::CurrentLoopSession(TuneDrive drive, TunePrompts prompts, TunePost post, CurrentLoopVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_post(std::move(post)), m_variant(std::move(variant)) {}

CurrentLoopSession::~CurrentLoopSession() { Close(); }

void CurrentLoopSession::Open() {
  uint32_t v = 0;
  if (m_drive.Read(0x1E16, v)) level = kTopLevel - static_cast<int>(v);
}

bool CurrentLoopSession::Start() {
  m_poller.Stop(kRunWatch);
  if (!tuning::CheckServoReadyState(m_drive.DriveState(10), m_prompts)) return false;
  if (!m_drive.Write(0x0500, m_drive.unlockValue)) {
    m_prompts.message("通信失败");
    return false;
  }
  uint32_t pole = 1;
  if ((!m_variant.familyGate || IsPoleFamily(DeviceFamily(m_drive))) && m_drive.Read(0x3044, pole) && pole == 0) {
    m_prompts.message("电流环调谐前请先进行磁极辨识!");
    return false;
  }
  uint32_t method = 0;
  if (m_variant.hallJogCheck && m_drive.linear && m_drive.Read(0x1E00, method) && method == 2 &&
      m_drive.Read(0x3044, pole) && pole != 2) {
    m_prompts.message("请先对进行点动操作后，再进行电流环调谐！");
    return false;
  }
  if (!m_drive.Write(0x1E16, static_cast<uint32_t>(kTopLevel - level) & 0xFFFF) || !m_drive.Write(0x2010, 3)) {
    m_prompts.message("通信失败");
    return false;
  }
  m_running = true;
  identifiedLevel = -1;
  SetCurrentLoopTuneBusy(this);
  StartRunWatch(m_poller, m_drive, m_variant.watch, 50, kEndReport, m_post, BusyFlagCleared(m_drive, 0x2010));
  return true;
}

void CurrentLoopSession::OnEnd(int outcome) {
  m_running = false;
  ClearCurrentLoopTuneBusy(this);
  if (outcome == kDone) {
    uint32_t v = 0;
    if (m_drive.Read(0x1E16, v)) identifiedLevel = kTopLevel - static_cast<int>(v);
    m_prompts.message("调整完成");
  } else if (const std::string text = StopText(outcome); !text.empty()) {
    m_prompts.message(text);
  }
}

void CurrentLoopSession::Close() {
  m_poller.Stop(kRunWatch);
  m_running = false;
  ClearCurrentLoopTuneBusy(this);
}
