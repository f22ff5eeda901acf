// Pole identification of a direct drive (and of one gantry axis): the method
// from the options of P1E00, the drive's run started by 0x200B := 1 and
// watched every 50 ms until 0x200B reads 0. Nothing is stored afterwards.
//
// The drive is whatever TuneDrive the caller hands in (the serial drive, an
// EtherCAT slave, one axis of a gantry); reports go through post as
// (kEndReport, outcome, 0) from the watch worker, which Stop() or the
// session's destruction ends cooperatively.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IdentifyCommon.h"


struct DirectPoleVariant {
  // Leave out the methods 2, 3 and 4 for a rotary direct drive, and for a
  // drive whose family (0x0100) is unreadable or not 1 or 3.
  bool filterMethodsByFamily = true;
  // Refused while a current-loop tuning runs.
  bool refuseWhileCurrentLoopTunes = true;
  identify::Watch watch{};
  unsigned periodMs = 50;
};

class DirectPoleSession {
 public:
  DirectPoleSession(TuneDrive drive, TunePrompts prompts, TunePost post, DirectPoleVariant variant = {});
  ~DirectPoleSession();

  // The watches run where the window says (before Start()).
  void UsePoller(TunePoller poller) { m_poller = std::move(poller); }
  // Reads P1E00 and fills the method list; the item equal to it is selected.
  void Open();
  // The drive check (and the current-loop flag), P1E00 := the selected
  // method, unlock, 0x200B := 1; true when the watch runs.
  bool Start();
  // End report: its message ("辨识完成" for a finished run).
  void OnEnd(int outcome);
  // Ends the watch (no report) and waits for it.
  void Stop();
  bool Running() const { return m_running; }
  // Motor configuration 0x0115 read after an unlock: bit 3 = Hall sensors.
  bool HasHallSensors();

  std::vector<std::pair<int, std::string>> methods;
  int selected = -1;  // index into methods, -1 none
  const DirectPoleVariant& Variant() const { return m_variant; }

 private:
  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  DirectPoleVariant m_variant;
  TunePoller m_poller;
  std::atomic<bool> m_running{false};
};

// The end messages of the direct-drive steps: "辨识完成" and the stop texts.
std::string StepEndText(int outcome);
