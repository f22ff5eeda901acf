#include "InertiaIdentify.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CDBPARAMETER.h"
#include "CThread.h"

InertiaSession::InertiaSession(TuneDrive drive, TunePrompts prompts, TunePost post, InertiaVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_post(std::move(post)), m_variant(std::move(variant)) {
  mode = m_variant.initialMode;
}

InertiaSession::~InertiaSession() { StopWorker(); }

void InertiaSession::Open() {
  if (!m_variant.speedLimitFromDrive) {
    speedLimit = 1000;
    speedMin = 100;
    if (m_drive.linear) maxSpeed = 400;
    return;
  }
  uint32_t v = 0;
  speedLimit = m_drive.Read(0x0012, v) ? static_cast<int>(v) : 1000;
  speedLimit = std::min(speedLimit, 1000);
  if (m_drive.linear) {
    maxSpeed = 400;
    speedMin = 100;
  } else if (m_drive.rotaryDirect) {
    speedMin = 30;
    sliderPosition = 30;
    maxSpeed = std::min(speedLimit, 100);
  } else {
    speedMin = 100;
  }
}

int InertiaSession::Servo() {
  if (servoOn) {
    ServoOff();
    return kServoDone;
  }
  uint32_t v = 0;
  if (m_variant.onlineModeCheck && m_drive.Read(0x1A03, v) && v != 0) {
    m_prompts.message(
        "驱动器已开启在线惯量辨识模式，如需进行离线惯量辨识，请先关闭在线惯量辨识（P1A03=0）!");
    return kServoDone;
  }
  char text[160];
  if (maxSpeed < speedMin || maxSpeed > speedLimit) {
    std::snprintf(text, sizeof text, "最大速度超限[%d, %d]", speedMin, speedLimit);
    m_prompts.message(text);
    return kServoDone;
  }
  if (acceleration < 20 || acceleration > 800) {
    m_prompts.message("加速时间超限[20, 800]");
    return kServoDone;
  }
  if (!tuning::CheckServoReadyState(m_drive.DriveState(10), m_prompts)) return kServoDone;
  if (tuning::PoleIdentificationMissing(m_drive, m_prompts)) return kServoDone;
  if (m_variant.beforeServo && !m_variant.beforeServo()) return kServoDone;
  if (m_variant.emergencyStop && tuning::EmergencyStopActive(m_drive)) return kServoAsk;
  ServoOn();
  return kServoDone;
}

void InertiaSession::ContinueServo(bool releaseEmergencyStop) {
  if (!releaseEmergencyStop) return;
  m_drive.Write(0x2002, 0);
  ServoOn();
}

void InertiaSession::ServoOn() {
  if (!(m_drive.Write(0x1A05, static_cast<uint32_t>(mode)) && m_drive.Write(0x1A06, static_cast<uint32_t>(maxSpeed)) &&
        m_drive.Write(0x1A07, static_cast<uint32_t>(acceleration)))) {
    m_prompts.message("设备通信异常");
    return;
  }
  servoOn = true;
  jogState = 0;
  CThread::Pause(300);
  TuneDrive drive = m_drive;
  TunePost post = m_post;
  std::atomic<int>* jog = &jogState;
  std::atomic<double>* out = &ratio;
  const bool estop = m_variant.emergencyStop;
  std::function<int()> pass = [drive, post, jog, out, estop] {
    return tuning::WatchPass(drive, estop, [&] {
      static const uint32_t kWord[] = {1, 17, 33, 65};
      const int j = jog->load();
      if (!drive.Write(0x200A, j >= 0 && j <= 3 ? kWord[j] : 0, tuning::kPollRequestTries)) return false;
      if (TunePoller::CutShort()) return true;
      uint32_t v = 0;
      if (!drive.Read(0x3031, v, tuning::kPollRequestTries)) return false;
      out->store(static_cast<double>(v) / 100.0);
      post(kRatio, v, 0);
      return true;
    });
  };
  m_poller.Start(kEstimatePoll, 100, std::move(pass));
}

void InertiaSession::Leave() {
  jogState = 3;
  ++*m_leaves;
}

void InertiaSession::ServoOff() {
  Leave();
  servoOn = false;
  StopWorker();
  CloseWrites()();
}

const char* InertiaSession::StoppedText(int reason) {
  return reason == 1 ? "设备故障" : reason == 2 ? "设备急停" : "通信已断开";
}

void InertiaSession::OnStopped(int reason) {
  ServoOff();
  m_prompts.message(StoppedText(reason));
}

int32_t InertiaSession::RatioWord(double r) { return static_cast<int32_t>(::TruncateToHundredths(r)); }

void InertiaSession::Download() {
  if (m_variant.download) {
    m_prompts.message(m_variant.download(ratio.load()));
    return;
  }
  m_prompts.message(m_drive.Write(0x060A, static_cast<uint32_t>(RatioWord(ratio.load())) & 0xFFFF)
                        ? "惯量比更新成功！"
                        : "惯量比更新失败！");
}

void InertiaSession::StopWorker() { m_poller.Stop(kEstimatePoll); }

std::function<void()> InertiaSession::CloseWrites() const {
  return [off = ServoOffWrites(), leaves = m_leaves] {
    ++*leaves;
    off(10);
  };
}

std::function<bool(int)> InertiaSession::ReleaseWrites() const {
  return [d = m_drive, leaves = m_leaves, asked = m_leaves->load()](int tries) {
    return leaves->load() != asked || d.Write(0x200A, 1, tries);
  };
}

std::function<bool(int)> InertiaSession::ServoOffWrites() const {
  return [d = m_drive](int tries) { return d.Write(0x200A, 65, tries); };
}

void InertiaSession::Close() {
  StopWorker();
  CloseWrites()();
}
