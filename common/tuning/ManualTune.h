// The manual test: the drive generates a sine or a step command in position,
// speed or torque mode while the user edits the gains of that loop. The
// session keeps the page's values and plays its drive sequence; the window
// (or a test) calls it from its handlers.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "TuneDrive.h"

struct ManualTuneVariant {
  // Amplitude and offset are scaled by the mode selected now (true) or by
  // the mode of the last run (false).
  bool scaleBySelection = true;
  // The speed unit is "mm/s" on a linear direct drive (else always "rpm").
  bool linearSpeedUnit = true;
};

// The command fields as the page shows them: a copy handed from the page's
// thread to the session that sends them.
struct ManualTuneFields {
  int modeIndex = 0, typeIndex = 0;
  std::string frequency, amplitude, offset;
};

class ManualTuneSession {
 public:
  ManualTuneSession(TuneDrive drive, TunePrompts prompts, ManualTuneVariant variant = {});

  // Page start-up: unlock and keep the control mode (0x0400) and P0507.
  void Open();
  // Downloads frequency, offset and amplitude; false at the first failed
  // write, and false with nothing written when a field is refused (below).
  bool Download();
  // A command field whose text is not wholly one number of its kind: the
  // frequency is an integer, amplitude and offset are integers or, scaled
  // for torque, decimal numbers. Only the fields the command type sends
  // count. run: the download of a run (scaled by the selected mode).
  enum class Field { kFrequency, kAmplitude, kOffset };
  struct Refusal {
    Field field;
    bool decimal;  // the field takes a decimal number (else an integer)
  };
  std::optional<Refusal> Refused(bool run) const;
  // The run button: starts a test when idle, stops it when running.
  void RunOrStop();
  // The start of a test. stopped tells a start that a stop came meanwhile:
  // its writes then fail at once and nothing is said of them.
  void Start(const std::function<bool()>& stopped = {});
  // The stop's write on copies, to run on the window's queue whatever runs
  // before it (the window then marks the session stopped); true when the
  // drive took it.
  std::function<bool(int tries)> StopWrites() const;
  // Timer: a fault seen by the status poll ends the test.
  void FaultWatch();
  // Ends the test and writes back what was saved at start-up (nothing else).
  void StopAndRestore();
  // The same writes on copies, to run after the window has gone.
  std::function<void()> RestoreWrites() const;

  int modeIndex = 0;  // 0 position, 1 speed, 2 torque
  int typeIndex = 0;  // 0 Sin, 1 Step
  std::string frequency = "1", amplitude = "10", offset = "0";
  std::atomic<bool> running{false};  // set by the drive work, read by the window
  int commandMode = 0;  // 1 position, 2 speed, 3 torque; 0 before a run
  std::optional<uint32_t> savedMode, savedP0507;

  ManualTuneFields Fields() const { return {modeIndex, typeIndex, frequency, amplitude, offset}; }
  void TakeFields(const ManualTuneFields& f);

  // Selecting Step zeroes frequency and offset.
  void SetType(int index);
  // Unit text of amplitude and offset for a mode index.
  std::string UnitText(int index) const;

 private:
  struct Command {
    int32_t frequency = 0, amplitude = 0, offset = 0;
  };
  // The values to send with command mode mode, or the first refusal.
  std::optional<Refusal> Values(int mode, Command& out) const;

  TuneDrive m_drive;
  TunePrompts m_prompts;
  ManualTuneVariant m_variant;
};
