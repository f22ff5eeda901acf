// Pole identification of a rotary motor: the guards, the drive's run started
// by 0x200B := 1 and watched every 50 ms with the live offset 0x0107 and the
// Z-signal angle 0x0109, and the ending (the motor parameters stored in the
// drive, or for a rotary direct drive only the restart question).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "IdentifyCommon.h"


struct RotaryPoleVariant {
  // The phase-order box (0x1E03 at the start) and the phase-order state text.
  bool phaseOrder = true;
  // Refused while a current-loop tuning runs.
  bool refuseWhileCurrentLoopTunes = true;
  // The emergency-stop question before the start.
  bool askEmergencyStop = false;
  // How the watch sees a fault: the status word (serial) or a fault code
  // register (EtherCAT, 0x2108 without the status word).
  identify::Watch watch{};
  // A failed read of the busy flag 0x200B ends the run as a lost link (the
  // watch has no status read of its own then); otherwise the watch goes on.
  bool failedBusyReadIsLinkLost = false;
  std::string linkLostText = "磁极辨识失败:通信故障或者编码器故障";
  // Stores the motor parameters and offers the restart; called on the
  // window's thread, its drive work goes on elsewhere and end runs on the
  // window's thread when the store is over.
  std::function<void(void* owner, std::function<void()> end)> storeMotorParameters;
};

class RotaryPoleSession {
 public:
  RotaryPoleSession(TuneDrive drive, TunePrompts prompts, TunePost post, RotaryPoleVariant variant = {});
  ~RotaryPoleSession();

  // The watches run where the window says (before Start()).
  void UsePoller(TunePoller poller) { m_poller = std::move(poller); }
  // Reads the offset, the angle, the phase-order box and state.
  void Open();
  // The guards, then the run. kStartAsk: the drive is in its emergency
  // stop (askEmergencyStop) and nothing more was written; the window asks
  // tuning::EmergencyStopQuestion() and goes on with ContinueStart(answer)
  // as the next step, true when the watch runs.
  enum StartStep : int { kStartRefused = 0, kStarted = 1, kStartAsk = 2 };
  int Start();
  bool ContinueStart(bool releaseEmergencyStop);
  // Emergency stop of the drive (0x2002 := 1).
  void Stop();
  // The same write on copies only, to run also after the window has gone.
  std::function<bool(int tries)> StopWrites() const;  // true once the drive took it
  // End report: its message. kEndStore: the motor parameters are to be
  // stored now (storeMotorParameters on the window's thread).
  // kEndAskRestart (a rotary direct drive's finished run): the window asks
  // RestartQuestion() and goes on with AfterRestartQuestion(answer).
  enum EndStep : int { kEndShown = 0, kEndStore = 1, kEndAskRestart = 2 };
  int OnEnd(int outcome);
  static const char* RestartQuestion();
  void AfterRestartQuestion(bool restart);
  // The phase-order state text from 0x0116 (unchanged when unreadable).
  void RefreshPhaseText();
  // Live values of the report (wParam, lParam).
  void OnValues(int64_t offset, int64_t angle);
  void Close();
  bool Running() const { return m_running; }

  bool identifyPhaseOrder = true;  // the box
  uint32_t offset = 0;             // 0x0107, unsigned
  double angle = 0;                // 0x0109 / 10, degrees
  std::string phaseText;
  const RotaryPoleVariant& Variant() const { return m_variant; }

 private:
  // The phase-order box and the start of the drive's run, then the watch.
  bool StartRun();

  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  RotaryPoleVariant m_variant;
  TunePoller m_poller;
  std::atomic<bool> m_running{false};
};
