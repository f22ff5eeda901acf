#include "PhaseOrderIdentify.h"

#include "CThread.h"
#include "DirectPoleIdentify.h"

using namespace identify;

PhaseOrderSession::PhaseOrderSession(TuneDrive drive, TunePrompts prompts, TunePost post, PhaseOrderVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_post(std::move(post)), m_variant(std::move(variant)) {}

PhaseOrderSession::~PhaseOrderSession() { Stop(); }

std::string PhaseOrderSession::EndText(int outcome) {
  switch (outcome) {
    case kReadWriteFailed: return "相序辨识失败：驱动器读写失败";
    case kReadyTimeout: return "相序辨识失败：等待驱动器就绪超时";
    default: return StepEndText(outcome);
  }
}

void PhaseOrderSession::RefreshStateText() {
  if (!m_variant.stateText) return;
  m_drive.Write(0x0500, m_drive.unlockValue);
  uint32_t v = 0;
  if (IsPoleFamily(DeviceFamily(m_drive))) {
    if (m_drive.Read(0x0115, v)) stateText = (v & 0x10) ? "相序状态：已调整" : "相序状态：未调整";
  } else if (m_drive.Read(0x0116, v)) {
    stateText = v == 1 ? "相序状态：已调整" : "相序状态：未调整";
  }
}

bool PhaseOrderSession::Start() {
  Stop();
  if (!tuning::CheckServoReadyState(m_drive.DriveState(10), m_prompts)) return false;
  if (!m_drive.Write(0x0500, m_drive.unlockValue) || !(m_drive.writeParam && m_drive.writeParam("P1E02", 1)) ||
      !m_drive.Write(0x3045, 1)) {
    m_prompts.message("通信异常");
    return false;
  }
  m_running = true;
  TuneDrive drive = m_drive;
  const PhaseOrderVariant v = m_variant;
  StartRunWatch(m_poller, m_drive, m_variant.watch, m_variant.periodMs, kEndReport, m_post, [drive, v] {
    uint32_t running = 1;
    if (!drive.Read(0x1E02, running) || running != 0) return static_cast<int>(kGoOn);
    return FinishRun(drive, v);
  });
  return true;
}

int PhaseOrderSession::FinishRun(const TuneDrive& drive, const PhaseOrderVariant& v) {
  if (v.familyGate && !IsPoleFamily(DeviceFamily(drive))) return kDone;
  uint32_t result = 0;
  if (!drive.Read(0x3045, result)) return kReadWriteFailed;  // unknown: nothing swapped
  if (result == 1) return drive.Write(0x3045, 0) ? kDone : kReadWriteFailed;
  drive.Write(0x0500, drive.unlockValue);
  uint32_t config = 0;
  if (!drive.Read(0x0115, config)) return kReadWriteFailed;
  if (!drive.Write(0x0115, (config ^ 0x10) & 0xFFFF)) return kReadWriteFailed;
  if (!CThread::Pause(500)) return kDone;
  bool quit = false;
  if (!WaitReady(drive, 0x303D, v.readyLimitMs, &quit)) return quit ? kDone : kReadyTimeout;
  return drive.Write(0x2004, 1) ? kDone : kReadWriteFailed;
}

void PhaseOrderSession::OnEnd(int outcome) {
  m_running = false;
  m_prompts.message(EndText(outcome));
  if (outcome == kDone || m_variant.clearCommandAfterEveryEnd) {
    if (m_drive.writeParam) m_drive.writeParam("P1E02", 0);
  }
  RefreshStateText();
}

void PhaseOrderSession::Stop() {
  m_poller.Stop(kRunWatch);
  m_running = false;
}
