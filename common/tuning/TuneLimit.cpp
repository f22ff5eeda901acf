#include "TuneLimit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CThread.h"
#include "TextTrim.h"

TuneLimitSession::TuneLimitSession(TuneDrive drive, TunePrompts prompts, TunePost post, TuneLimitVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_post(std::move(post)), m_variant(variant) {}

TuneLimitSession::~TuneLimitSession() { StopPoll(); }

namespace {
// Ends the limit-setting JOG function on the drive.
void EndJogWrites(const TuneDrive& d) {
  d.Write(0x3000, 0);
  d.Write(0x3008, 0);
  d.Write(0x301D, 0);
}
}  // namespace

void TuneLimitSession::StopPoll() { m_poller.Stop(kJogPoll); }

void TuneLimitSession::EndJogFunction() {
  StopPoll();
  EndJogWrites(m_drive);
}

void TuneLimitSession::Open() {
  uint32_t v = 0;
  speedLimit = m_drive.Read(0x0011, v) ? static_cast<int>(v) : 1000;
  if (m_drive.rotaryDirect && m_variant.accelerationFollowsSpeed) jogSpeed = 20;
  UpdateAccLimit();
}

void TuneLimitSession::UpdateAccLimit() {
  if (!m_variant.accelerationFollowsSpeed) return;
  accLimit = std::min(jogSpeed * 5000 / 1000, 5000);
  if (jogAcceleration > accLimit) jogAcceleration = accLimit;
}

int TuneLimitSession::Servo() {
  if (servoOn) {
    ServoOff();
    return kServoDone;
  }
  char text[160];
  if (jogSpeed <= 0 || jogSpeed > speedLimit) {
    std::snprintf(text, sizeof text, "JOG速度超限[1, %d]", speedLimit);
    m_prompts.message(text);
    return kServoDone;
  }
  if (jogAcceleration <= 0 || jogAcceleration > 5000) {
    m_prompts.message("JOG加减速时间超限[1, 5000]");
    return kServoDone;
  }
  if (!tuning::CheckServoReadyState(m_drive.DriveState(10), m_prompts)) return kServoDone;
  if (tuning::PoleIdentificationMissing(m_drive, m_prompts)) return kServoDone;
  if (tuning::EmergencyStopActive(m_drive)) return kServoAsk;
  ServoOn();
  return kServoDone;
}

void TuneLimitSession::ContinueServo(bool releaseEmergencyStop) {
  if (!releaseEmergencyStop) return;
  m_drive.Write(0x2002, 0);
  ServoOn();
}

void TuneLimitSession::ServoOn() {
  int32_t v = 0;
  if (m_drive.read32(0x0924, v, 1)) currentPosition = v;
  if (m_drive.read32(0x300E, v, 1)) positiveLimit = v;
  if (m_drive.read32(0x3010, v, 1)) negativeLimit = v;
  const uint32_t acc =
      m_variant.accelerationFollowsSpeed
          ? static_cast<uint32_t>(std::trunc(double(jogAcceleration) * 1000.0 / double(jogSpeed)))
          : static_cast<uint32_t>(jogAcceleration);
  bool ok = m_drive.Write(0x3009, static_cast<uint32_t>(jogSpeed)) && m_drive.Write(0x300A, acc) &&
            m_drive.Write(0x300B, 0) && m_drive.Write(0x300C, 0) && m_drive.Write(0x301D, 1) &&
            m_drive.Write(0x3001, 1) && m_drive.Write(0x3000, 60);
  if (ok) {
    CThread::Pause(10);
    ok = m_drive.Write(0x3008, 1);
  }
  if (!ok) {
    m_prompts.message("设备通信异常");
    return;
  }
  servoOn = true;
  TuneDrive drive = m_drive;
  std::atomic<int>* dir = &direction;
  TunePost post = m_post;
  std::function<int()> pass = [drive, post, dir] {
    return tuning::WatchPass(drive, true, [&] {
      using tuning::kPollRequestTries;
      if (!drive.Write(0x3000, 60, kPollRequestTries)) return false;
      int32_t v = 0;
      if (TunePoller::CutShort()) return true;
      if (!drive.read32(0x0924, v, kPollRequestTries)) return false;
      post(kPosition, v, 0);
      const int d = dir->load();
      if (d != 1 && d != 2) return true;
      if (!drive.read32(d == 1 ? 0x300E : 0x3010, v, kPollRequestTries)) return false;
      post(kLimit, d, v);
      return true;
    });
  };
  m_poller.Start(kJogPoll, 100, std::move(pass));
  m_drive.setJogActive(true);
}

void TuneLimitSession::ServoOff() {
  servoOn = false;
  StopPoll();
  ServoOffWrites()(10);
}

std::function<bool(int)> TuneLimitSession::ServoOffWrites() const {
  return [steps = ServoOffSteps(false)](int tries) {
    bool all = true;
    for (const auto& step : steps) all = step(tries) && all;
    return all;
  };
}

std::vector<std::function<bool(int)>> TuneLimitSession::ServoOffSteps(bool servoFirst) const {
  const auto write = [d = m_drive](uint16_t reg, uint32_t value) {
    return [d, reg, value](int tries) { return d.Write(reg, value, tries); };
  };
  // The last step also ends the JOG's keep-alive of the program.
  std::function<bool(int)> mode = [d = m_drive](int tries) {
    const bool ok = d.Write(0x3000, 40, tries);
    d.setJogActive(false);
    return ok;
  };
  if (servoFirst) return {write(0x3008, 0), write(0x301D, 1), mode};
  return {write(0x301D, 1), write(0x3008, 0), mode};
}

void TuneLimitSession::Press(int d) {
  if (d == 2) {
    m_drive.Write(0x300C, 0);
    m_drive.Write(0x301D, 0);
    m_drive.Write(0x300B, 2);
  } else {
    m_drive.Write(0x301D, 0);
    m_drive.Write(0x300B, 1);
    m_drive.Write(0x300C, 0);
  }
  direction = d;
}

void TuneLimitSession::Release() {
  ReleaseWrites()(10);
  direction = 0;
}

std::function<bool(int)> TuneLimitSession::ReleaseWrites() const {
  return [d = m_drive](int tries) { return d.Write(0x300B, 0, tries); };
}

void TuneLimitSession::Apply(bool positive) {
  if (!m_drive.write32(positive ? 0x300E : 0x3010, static_cast<int32_t>(currentPosition), 1)) {
    m_prompts.message("通信失败");
    return;
  }
  (positive ? positiveLimit : negativeLimit) = currentPosition;
  (positive ? positiveText : negativeText) = std::to_string(static_cast<int32_t>(currentPosition));
}

using textutil::Trim;

bool TuneLimitSession::Ok(const std::string& pos, const std::string& neg) {
  if (Trim(pos).empty() || Trim(neg).empty()) {
    m_prompts.message("正负极限位置未设定！");
    return false;
  }
  if (!(positiveLimit > negativeLimit)) {
    m_prompts.message("正极限位置必须大于负极限位置。");
    return false;
  }
  EndJogFunction();
  return true;
}

std::function<void()> TuneLimitSession::CloseWrites() const {
  return [d = m_drive, mode40 = m_variant.closeLeavesMode40] {
    d.setJogActive(false);
    EndJogWrites(d);
    if (mode40) d.Write(0x3000, 40);
  };
}

void TuneLimitSession::Close() {
  StopPoll();
  CloseWrites()();
}

const char* TuneLimitSession::StoppedText(int reason) {
  return reason == 1 ? "设备故障" : reason == 2 ? "设备急停" : "通信已断开";
}

void TuneLimitSession::OnStopped(int reason) {
  ServoOff();
  m_prompts.message(StoppedText(reason));
}
