#include "STune.h"

STuneSession::STuneSession(TuneDrive drive, TunePrompts prompts, TunePost post, STuneVariant variant)
    : m_drive(std::move(drive)), m_prompts(std::move(prompts)), m_post(std::move(post)), m_variant(std::move(variant)) {}

STuneSession::~STuneSession() { Close(); }

void STuneSession::Open() {
  uint32_t v = 0;
  if (m_drive.Read(0x1A01, v)) level = static_cast<int>(v);
  if (m_drive.Read(0x1A00, v)) {
    scene = v == 7 ? 0 : v == 5 ? 1 : -1;
    groupEnabled = scene >= 0;
  }
  TuneDrive drive = m_drive;
  TunePost post = m_post;
  auto pass = [drive, post] {
    uint32_t v = 0;
    if (drive.Read(0x1A01, v, 1)) post(kLevel, v, 0);
    return 0;
  };
  m_poller.Start(kLevelPoll, 100, std::move(pass));
}

void STuneSession::SelectScene(int s) {
  scene = s;
  if (m_drive.Write(0x1A00, s == 0 ? 7 : 5))
    groupEnabled = true;
  else
    m_prompts.message("通信失败");
}

void STuneSession::Step(int delta) {
  const int next = level + delta;
  if (next >= 0 && next <= 40) level = next;
}

void STuneSession::SetLevel() {
  if (!m_drive.Write(0x1A00, scene == 1 ? 5 : 7)) {
    m_prompts.message("通信失败");
    return;
  }
  m_prompts.message(m_drive.Write(0x1A01, static_cast<uint32_t>(level)) ? "响应等级更新成功！" : "响应等级更新失败！");
}

void STuneSession::Finish() {
  if (!m_drive.Write(0x1A00, 0)) {
    m_prompts.message("通信失败");
    return;
  }
  m_prompts.message(m_variant.finishedText);
  scene = -1;
  groupEnabled = false;
}

void STuneSession::Close() { m_poller.Stop(kLevelPoll); }
