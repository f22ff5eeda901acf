#include "DirectPoleIdentify.h"

#include <cmath>

#include "CThread.h"

using namespace identify;

std::string StepEndText(int outcome) { return outcome == kDone ? "辨识完成" : StopText(outcome); }

DirectPoleSession::DirectPoleSession(TuneDrive drive, TunePrompts prompts, TunePost post, DirectPoleVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_post(std::move(post)), m_variant(std::move(variant)) {}

DirectPoleSession::~DirectPoleSession() { Stop(); }

void DirectPoleSession::Open() {
  double current = 0;
  if (m_drive.readParam && !m_drive.readParam("P1E00", current, 10)) current = 0;
  methods.clear();
  selected = -1;
  if (!m_drive.paramOptions) return;
  bool allMethods = true;
  if (m_variant.filterMethodsByFamily)
    allMethods = !m_drive.rotaryDirect && IsPoleFamily(DeviceFamily(m_drive));
  for (const auto& option : m_drive.paramOptions("P1E00")) {
    if (!allMethods && option.first >= 2 && option.first <= 4) continue;
    methods.push_back(option);
    if (option.first == static_cast<int>(std::trunc(current))) selected = static_cast<int>(methods.size()) - 1;
  }
}

bool DirectPoleSession::HasHallSensors() {
  m_drive.Write(0x0500, m_drive.unlockValue);
  uint32_t config = 0;
  m_drive.Read(0x0115, config);
  return (config & 0x08) != 0;
}

bool DirectPoleSession::Start() {
  Stop();
  if (m_variant.refuseWhileCurrentLoopTunes && CurrentLoopTuneBusy()) {
    m_prompts.message("电流环调谐中，无法启动磁极辨识");
    return false;
  }
  if (!tuning::CheckServoReadyState(m_drive.DriveState(10), m_prompts)) return false;
  if (selected >= 0 && selected < static_cast<int>(methods.size()) &&
      !(m_drive.writeParam && m_drive.writeParam("P1E00", methods[static_cast<size_t>(selected)].first))) {
    m_prompts.message("通信失败");
    return false;
  }
  if (!m_drive.Write(0x0500, m_drive.unlockValue) || !m_drive.Write(0x200B, 1)) {
    m_prompts.message("通信失败");
    return false;
  }
  m_running = true;
  StartRunWatch(m_poller, m_drive, m_variant.watch, m_variant.periodMs, kEndReport, m_post,
                           BusyFlagCleared(m_drive, 0x200B));
  return true;
}

void DirectPoleSession::OnEnd(int outcome) {
  m_running = false;
  m_prompts.message(StepEndText(outcome));
}

void DirectPoleSession::Stop() {
  m_poller.Stop(kRunWatch);
  m_running = false;
}
