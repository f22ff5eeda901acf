#include "HallIdentify.h"

#include <cmath>

#include "DirectPoleIdentify.h"

using namespace identify;

HallSession::HallSession(TuneDrive drive, TunePrompts prompts, TunePost post, HallVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_post(std::move(post)), m_variant(std::move(variant)) {}

HallSession::~HallSession() { StopWorkers(); }

HallState HallSession::Decode(uint32_t word, bool reversed, const HallVariant& variant) {
  HallState s;
  const int b13 = (word >> 13) & 1, b14 = (word >> 14) & 1, b15 = (word >> 15) & 1;
  s.u = reversed ? b15 : b13;
  s.v = b14;
  s.w = reversed ? b13 : b15;
  const int code = 4 * s.u + 2 * s.v + s.w;
  s.angle = variant.sectorAngles[static_cast<size_t>(code)];
  s.invalid = code == 0 || code == 7;
  return s;
}

void HallSession::Open() {
  modes.clear();
  selected = -1;
  if (!m_variant.modeFromList || !m_drive.paramOptions) return;
  for (const auto& option : m_drive.paramOptions("P1E00"))
    if (option.first != m_variant.excludedMode) modes.push_back(option);
  if (!modes.empty()) selected = 0;
}

void HallSession::StartDisplay() {
  if (m_displaying) return;
  m_displaying = true;
  TuneDrive drive = m_drive;
  TunePost post = m_post;
  m_poller.Start(kDisplayPoll, 500, [drive, post] {
    uint32_t word = 0;
    if (drive.Read(0x2102, word)) post(kHallWord, word, 0);
    double angle = 0;
    if (drive.readParam && drive.readParam("P0917", angle, 10))
      post(kAngle, static_cast<int64_t>(std::trunc(angle)), 0);
    return 0;
  });
}

bool HallSession::Start() {
  if (!tuning::CheckServoReadyState(m_drive.DriveState(10), m_prompts)) return false;
  // The run is armed and the method set before the sensors and their wiring
  // are checked; a refused start leaves them so until the window closes,
  // whose close disarms the run.
  if (!(m_drive.writeParam && m_drive.writeParam("P1E05", 1))) {
    m_prompts.message("通信异常");
    return false;
  }
  int mode = m_variant.fixedMode;
  if (m_variant.modeFromList) {
    if (selected < 0 || selected >= static_cast<int>(modes.size())) return false;
    mode = modes[static_cast<size_t>(selected)].first;
  }
  if (!m_drive.writeParam("P1E00", mode) || !m_drive.Write(0x0500, m_drive.unlockValue)) {
    m_prompts.message("通信异常");
    return false;
  }
  double config = 0;
  if (!(m_drive.readParam && m_drive.readParam("P0121", config, 10))) {
    m_prompts.message("通信异常");
    return false;
  }
  if ((static_cast<int64_t>(std::trunc(config)) & 0x08) == 0) {
    m_prompts.message("请确认电机是否支持霍尔！");
    return false;
  }
  uint32_t word = 0;
  if (m_drive.Read(0x2102, word) && Decode(word).invalid) {
    m_prompts.message("霍尔连接不正确！");
    return false;
  }
  // A start the drive did not take is said, not left without a word.
  if (!m_drive.Write(0x200B, 1)) {
    m_prompts.message("通信异常");
    return false;
  }
  m_poller.Stop(kRunWatch);
  m_running = true;
  TuneDrive drive = m_drive;
  StartRunWatch(m_poller, m_drive, m_variant.watch, 500, kEnd, m_post, [drive] {
    double armed = 1;
    if (!(drive.readParam && drive.readParam("P1E05", armed, 10))) return static_cast<int>(kAgainNow);
    if (armed != 0) return static_cast<int>(kGoOn);
    // The Hall method, then the restart; an unwritten method is no success.
    if (!drive.Write(0x1E00, 2)) return static_cast<int>(kReadWriteFailed);
    drive.Write(0x2004, 1);
    return static_cast<int>(kDone);
  });
  return true;
}

void HallSession::OnEnd(int outcome) {
  m_running = false;
  m_prompts.message(outcome == kReadWriteFailed ? std::string("通信异常") : StepEndText(outcome));
  if (m_drive.writeParam) m_drive.writeParam("P1E05", 0);
}

void HallSession::StopWorkers() {
  m_poller.Stop(kRunWatch);
  m_running = false;
  m_poller.Stop(kDisplayPoll);
  m_displaying = false;
}

std::function<void()> HallSession::CloseWrites() const {
  // Every close disarms the run: also one that a refused start armed.
  return [d = m_drive] {
    if (d.writeParam) d.writeParam("P1E05", 0);
  };
}

void HallSession::Close() {
  StopWorkers();
  CloseWrites()();
}
