// Response-level tuning: the drive's single-parameter adjustment for a scene
// (0x1A00 := 7 point to point, 5 interpolation), the level 0..40 in 0x1A01,
// and a poll that shows the level the drive holds now.
#pragma once

#include <memory>
#include <string>

#include "TuneDrive.h"

struct STuneVariant {
  std::string finishedText = "调整结束";
};

class STuneSession {
 public:
  static constexpr int kLevel = 0x401;

  STuneSession(TuneDrive drive, TunePrompts prompts, TunePost post, STuneVariant variant = {});
  ~STuneSession();

  // The level poll runs where the window says (before Open()).
  void UsePoller(TunePoller poller) { m_poller = std::move(poller); }
  void Open();
  // A scene radio: 0 point to point, 1 interpolation.
  void SelectScene(int scene);
  void Step(int delta);
  void SetLevel();
  void Finish();
  void Close();
  void OnLevel(int level) { realTimeLevel = level; }

  int level = 16;
  int realTimeLevel = 0;
  int scene = -1;  // -1 none selected
  bool groupEnabled = false;
  bool localCommand = true;

 private:
  enum : int { kLevelPoll = 1 };

  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  STuneVariant m_variant;
  TunePoller m_poller;
};
