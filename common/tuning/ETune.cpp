#include "ETune.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CThread.h"

std::atomic<uint32_t>& ETuneSession::KeepAliveCounter() {
  static std::atomic<uint32_t> counter{0};
  return counter;
}

namespace {
// The tuning command 0x3023 := word (0 abort, 2 accept) on a copy of the
// drive: true once the drive took it.
std::function<bool(int)> RunCommand(const TuneDrive& drive, uint32_t word) {
  return [drive, word](int tries) { return drive.Write(0x3023, word, tries); };
}
}  // namespace

ETuneSession::ETuneSession(TuneDrive drive, TunePrompts prompts, TunePost post, ETuneVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_post(std::move(post)), m_variant(std::move(variant)) {}

ETuneSession::~ETuneSession() { StopPolls(); }

void ETuneSession::Open() {
  uint32_t v = 0;
  if (m_drive.Read(0x3021, v)) fineFactor = static_cast<int>(v);
  speedLimit = 1000;
  if (m_drive.Read(0x0011, v)) speedLimit = static_cast<int>(v);
  if (m_variant.speedFromLimit)
    speed = std::min(speedLimit / 2, 600);
  else
    speed = m_drive.linear ? 400 : 1000;
  TuneDrive drive = m_drive;
  TunePost post = m_post;
  // While a run's poll goes on, the position is one of its requests, under
  // its watch of the drive.
  m_poller.Start(kPositionPoll, 100, [drive, post, run = m_progressOn] {
    if (drive.connected() && !run->load()) {
      int32_t pos = 0;
      if (drive.read32 && drive.read32(0x0924, pos, 1)) post(kPosition, pos, 0);
    }
    return 0;
  });
  UpdateAccLimit();
}

void ETuneSession::UpdateAccLimit() {
  accLimit = m_variant.accelerationFollowsSpeed ? std::min<int64_t>(speed * 5000 / 1000, 5000) : 65535;
  if (m_variant.accelerationFollowsSpeed && acceleration > accLimit) acceleration = accLimit;
}

bool ETuneSession::CheckRunSettings() {
  char text[200];
  if (!(positiveLimit > negativeLimit)) {
    m_prompts.message("正极限位置必须大于负极限位置，请点击‘极限位置设定’按钮进行极限位置重新设定！");
    return false;
  }
  if (speed < 1 || speed > speedLimit) {
    std::snprintf(text, sizeof text, "最大运行速度超限[1, %d]", speedLimit);
    m_prompts.message(text);
    return false;
  }
  if (acceleration < 0 || acceleration > accLimit) {
    std::snprintf(text, sizeof text, "加减速时间超限[0, %lld]", static_cast<long long>(accLimit));
    m_prompts.message(text);
    return false;
  }
  return true;
}

void ETuneSession::StartStop() {
  progress = 0;
  if (state == 0) {
    Start();
  } else {
    const int before = state;
    EndRunWrites()(10);
    AfterEndRun(before);
  }
}

std::function<bool(int)> ETuneSession::EndRunWrites() {
  const uint32_t word = state == 1 ? 0 : 2;
  StopProgress();
  return RunCommand(m_drive, word);
}

void ETuneSession::AfterEndRun(int before) {
  progress = 0;
  state = 0;
  if (before == 2 && m_variant.readAfter) {
    CThread::Pause(200);
    m_variant.readAfter();
  }
}

void ETuneSession::Start() {
  if (!m_variant.accelerationFollowsSpeed) UpdateAccLimit();
  if (!CheckRunSettings()) return;
  if (!tuning::CheckServoReadyState(m_drive.DriveState(10), m_prompts)) return;
  if (tuning::PoleIdentificationMissing(m_drive, m_prompts)) return;
  if (!m_drive.currentFault().empty()) {
    m_prompts.message("设备报警");
    return;
  }
  const uint32_t accWord = m_variant.scaleAcceleration
                               ? static_cast<uint32_t>(std::trunc(double(acceleration) * 1000.0 / double(speed)))
                               : static_cast<uint32_t>(acceleration);
  bool ok = m_drive.Write(0x3020, 0) && m_drive.Write(0x301E, static_cast<uint32_t>(speed) & 0xFFFF) &&
            m_drive.Write(0x301F, accWord);
  if (ok && m_variant.readBefore) ok = m_variant.readBefore();
  if (ok) ok = m_drive.Write(0x3022, ModeWord());
  if (!ok) {
    m_prompts.message("通信失败");
    return;
  }
  CThread::Pause(100);
  lastStage = -1;
  TuneDrive drive = m_drive;
  TunePost post = m_post;
  // The start goes out before the keep-alive poll's first pass, so that
  // its requests never come between the two start writes.
  m_drive.Write(0x3023, 1);
  const bool second = m_drive.Write(0x3023, 1);
  *m_progressOn = true;
  auto on = m_progressOn;
  m_poller.Start(kProgressPoll, 100, [drive, post] {
    return tuning::WatchPass(drive, true, [&] {
      using tuning::kPollRequestTries;
      std::atomic<uint32_t>& counter = KeepAliveCounter();
      uint32_t c = counter.load();
      if (c >= 0xFFFF) c = 0;
      const bool kept = drive.Write(0x3006, c, kPollRequestTries);
      counter.store(c + 1);
      if (!kept) return false;
      if (TunePoller::CutShort()) return true;
      int32_t position = 0;
      if (!(drive.read32 && drive.read32(0x0924, position, kPollRequestTries))) return false;
      post(kPosition, position, 0);
      if (TunePoller::CutShort()) return true;
      uint32_t v = 0;
      if (!drive.Read(0x3024, v, kPollRequestTries)) return false;
      post(kProgress, v, 0);
      return true;
    });
  }, [post, on](int reason) {
    *on = false;
    post(kStopped, reason, 0);
  });
  state = 1;
  if (!second) m_prompts.message("通信失败");
}

void ETuneSession::OnProgress(int stage) {
  // A report of the poll's last pass may arrive after the run has ended
  // (aborted or accepted): it does not make the page show a run again. A
  // completed run's poll goes on, and a stage other than 7 from it means
  // the drive is tuning again.
  if (state == 0 || !m_progressOn->load()) return;
  if (stage == lastStage) return;
  lastStage = stage;
  if (stage == 3) progress = 30;
  if (stage == 4) progress = 50;
  if (stage == 5) progress = 80;
  if (stage == 7) {
    progress = 100;
    state = 2;
  } else {
    state = 1;
  }
}

void ETuneSession::OnStopped(int reason) {
  m_prompts.message(StoppedText(reason));
  StopProgress();
  state = 0;
}

std::function<bool(int)> ETuneSession::LinkLost() {
  StopProgress();
  state = 0;
  return RunCommand(m_drive, 0);
}

const char* ETuneSession::StoppedText(int reason) {
  return reason == 1 ? "设备故障" : reason == 2 ? "设备急停" : "通信已断开";
}

void ETuneSession::SetFineFactor() {
  m_prompts.message(m_drive.Write(0x3021, static_cast<uint32_t>(fineFactor)) ? "响应系数更新成功！"
                                                                             : "响应系数更新失败！");
}

bool ETuneSession::ProgressRunning() const { return m_progressOn->load(); }

void ETuneSession::StopProgress() {
  *m_progressOn = false;
  m_poller.Stop(kProgressPoll);
}

void ETuneSession::StopPolls() {
  m_poller.Stop(kPositionPoll);
  StopProgress();
}

std::function<void()> ETuneSession::CloseWrites() const {
  return [abort = RunCommand(m_drive, 0)] { abort(10); };
}

void ETuneSession::Close() {
  StopPolls();
  CloseWrites()();
}
