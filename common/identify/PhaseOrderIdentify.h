// UVW phase-order identification: the drive's run started by P1E02 := 1 and
// 0x3045 := 1 and watched until 0x1E02 reads 0; then, when the result flag
// 0x3045 reads back other than 1, the phase order is swapped (bit 4 of the
// motor configuration 0x0115 inverted), the drive is waited for (0x303D = 1,
// bounded) and restarted. Every read and write of that ending is checked:
// an unknown result swaps nothing and is reported, not finished.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "IdentifyCommon.h"


struct PhaseOrderVariant {
  // The check and swap only for device families 1 and 3 (others finish as
  // they are); false: for every drive.
  bool familyGate = true;
  identify::Watch watch{};
  unsigned periodMs = 50;
  // The bounded wait for 0x303D after the swap.
  int readyLimitMs = 10000;
  // P1E02 := 0 after every end report; false: only after a finished run.
  bool clearCommandAfterEveryEnd = false;
  // The phase-order state text (0x0115 bit 4 for families 1 and 3, else 0x0116).
  bool stateText = true;
};

class PhaseOrderSession {
 public:
  PhaseOrderSession(TuneDrive drive, TunePrompts prompts, TunePost post, PhaseOrderVariant variant = {});
  ~PhaseOrderSession();

  // The watches run where the window says (before Start()).
  void UsePoller(TunePoller poller) { m_poller = std::move(poller); }
  bool Start();
  void OnEnd(int outcome);
  void RefreshStateText();
  void Stop();
  bool Running() const { return m_running; }

  std::string stateText;
  const PhaseOrderVariant& Variant() const { return m_variant; }

  // What the worker does once the drive's run has finished (also the
  // gantry's correction): the outcome to report.
  static int FinishRun(const TuneDrive& drive, const PhaseOrderVariant& variant);
  // End texts: the step's texts plus those of a failed ending.
  static std::string EndText(int outcome);

 private:
  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  PhaseOrderVariant m_variant;
  TunePoller m_poller;
  std::atomic<bool> m_running{false};
};
