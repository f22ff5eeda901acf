#include "ManualTune.h"

#include "ProtectedAccess.h"

ManualTuneSession::ManualTuneSession(TuneDrive drive, TunePrompts prompts, ManualTuneVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_variant(variant) {}

void ManualTuneSession::Open() {
  if (!m_drive.connected()) {
    m_prompts.message("设备离线");
    return;
  }
  if (!m_drive.Write(kProtectedAccessRegister, m_drive.unlockValue)) {
    m_prompts.message("通信失败");
    return;
  }
  uint32_t v = 0;
  if (m_drive.Read(0x0400, v)) savedMode = v;
  if (m_drive.Read(0x0507, v)) savedP0507 = v;
}

void ManualTuneSession::TakeFields(const ManualTuneFields& f) {
  modeIndex = f.modeIndex;
  typeIndex = f.typeIndex;
  frequency = f.frequency;
  amplitude = f.amplitude;
  offset = f.offset;
}

void ManualTuneSession::SetType(int index) {
  typeIndex = index;
  if (index != 0) {
    frequency = "0";
    offset = "0";
  }
}

std::string ManualTuneSession::UnitText(int index) const {
  if (index == 0) return "编码器单位";
  if (index == 1) return m_variant.linearSpeedUnit && m_drive.linear ? "mm/s" : "rpm";
  return "%";
}

std::optional<ManualTuneSession::Refusal> ManualTuneSession::Values(int mode, Command& out) const {
  const bool torque = m_variant.scaleBySelection ? modeIndex == 2 : mode == 3;
  if (typeIndex == 0) {
    if (!tuning::CommandValue(frequency, false, &out.frequency)) return Refusal{Field::kFrequency, false};
    if (!tuning::CommandValue(offset, torque, &out.offset)) return Refusal{Field::kOffset, torque};
  } else {
    out.frequency = out.offset = 0;
  }
  if (!tuning::CommandValue(amplitude, torque, &out.amplitude)) return Refusal{Field::kAmplitude, torque};
  return std::nullopt;
}

std::optional<ManualTuneSession::Refusal> ManualTuneSession::Refused(bool run) const {
  Command c;
  return Values(run ? modeIndex + 1 : commandMode, c);
}

bool ManualTuneSession::Download() {
  Command c;
  if (Values(commandMode, c)) return false;
  if (!m_drive.Write(0x0533, static_cast<uint32_t>(c.frequency))) return false;
  if (!m_drive.Write(0x0535, static_cast<uint32_t>(c.offset))) return false;
  return m_drive.Write(0x0534, static_cast<uint32_t>(c.amplitude));
}

void ManualTuneSession::RunOrStop() {
  if (running) {
    running = false;
    StopWrites()(10);
    return;
  }
  Start();
}

std::function<bool(int)> ManualTuneSession::StopWrites() const {
  return [d = m_drive](int tries) { return d.Write(0x0532, 0, tries); };
}

void ManualTuneSession::Start(const std::function<bool()>& stopped) {
  const auto cut = [&] { return stopped && stopped(); };
  if (!tuning::CheckServoReadyState(m_drive.polledState(), m_prompts)) return;
  if (tuning::PoleIdentificationMissing(m_drive, m_prompts) || cut()) return;
  commandMode = modeIndex + 1;
  if (!Download()) {
    if (!cut()) m_prompts.message("下载指令参数失败");
    return;
  }
  if (cut()) return;
  running = true;
  static const uint32_t kLoopMode[] = {1, 0, 2};
  m_drive.Write(0x0400, kLoopMode[modeIndex < 0 || modeIndex > 2 ? 0 : modeIndex]);
  m_drive.Write(0x0507, 1);
  m_drive.Write(0x0532, static_cast<uint32_t>(commandMode));
}

void ManualTuneSession::StopAndRestore() {
  RestoreWrites()();
  running = false;
}

std::function<void()> ManualTuneSession::RestoreWrites() const {
  return [d = m_drive, mode = savedMode, p0507 = savedP0507] {
    d.Write(0x0532, 0);
    if (mode) d.Write(0x0400, *mode);
    if (p0507) d.Write(0x0507, *p0507);
  };
}

void ManualTuneSession::FaultWatch() {
  if (!running || m_drive.polledState() != 3) return;
  StopAndRestore();
  m_prompts.message("设备故障！");
}
