// Current-loop tuning by the drive: the response level (0..99, 0x1E16 holds
// 99 - level), the refusals before a pole identification, the run started by
// 0x2010 := 3 and watched every 50 ms until 0x2010 reads 0, and the level the
// drive settled on. While it runs the program-wide current-loop flag is set
// with this session as its owner.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "IdentifyCommon.h"


struct CurrentLoopVariant {
  // Only families 1 and 3 need the pole identification first (0x0100 read);
  // false: 0x3044 = 0 refuses on every drive.
  bool familyGate = true;
  // A linear direct drive in Hall mode (P1E00 = 2) must have been jogged
  // (0x3044 = 2) first.
  bool hallJogCheck = true;
  identify::Watch watch{};
};

class CurrentLoopSession {
 public:
  static constexpr int kTopLevel = 99;

  CurrentLoopSession(TuneDrive drive, TunePrompts prompts, TunePost post, CurrentLoopVariant variant = {});
  ~CurrentLoopSession();

  // The watches run where the window says (before Start()).
  void UsePoller(TunePoller poller) { m_poller = std::move(poller); }
  // Reads 0x1E16 into the level (unchanged when unreadable).
  void Open();
  void Down() { if (level > 0) --level; }
  void Up() { if (level < kTopLevel) ++level; }
  bool Start();
  // End report: the identified level (outcome 0) and the message.
  void OnEnd(int outcome);
  void Close();
  bool Running() const { return m_running; }

  int level = 0;
  int identifiedLevel = -1;  // after a finished run, -1 unknown

 private:
  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  CurrentLoopVariant m_variant;
  TunePoller m_poller;
  std::atomic<bool> m_running{false};
};
