// Travel limits for automatic tuning: the servo on in the drive's
// limit-setting JOG mode, the axis moved by two hold-to-run buttons, and the
// current position stored as the positive or the negative limit.
#pragma once
#include <functional>
#include <vector>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "TuneDrive.h"

struct TuneLimitVariant {
  // Acceleration limit min(5 x speed, 5000) shown and applied (serial form).
  bool accelerationFollowsSpeed = true;
  // Servo off ends with 0x3000 := 40 at close too (serial form).
  bool closeLeavesMode40 = true;
};

class TuneLimitSession {
 public:
  static constexpr int kPosition = 0x502, kLimit = 0x503, kStopped = 0x505;

  TuneLimitSession(TuneDrive drive, TunePrompts prompts, TunePost post, TuneLimitVariant variant = {});
  ~TuneLimitSession();

  void Open();
  // Servo button: off when on; otherwise the checks and the servo-on.
  // kServoAsk: the drive is in its emergency stop and nothing was written;
  // the window asks tuning::EmergencyStopQuestion() and goes on with
  // ContinueServo(answer) as the next step.
  enum ServoStep : int { kServoDone = 0, kServoAsk = 1 };
  int Servo();
  void ContinueServo(bool releaseEmergencyStop);
  void ServoOff();
  // Hold-to-run buttons: direction 1 forward, 2 reverse; release 0.
  void Press(int direction);
  void Release();
  // Stores the current position as the positive (true) or negative limit.
  void Apply(bool positive);
  // OK: false (with its message) while a limit is missing or inverted.
  bool Ok(const std::string& positiveText, const std::string& negativeText);
  // Window closed (after OK or Cancel): the poll stopped, then the close
  // writes.
  void Close();
  void StopPoll();
  // The poll runs where the window says (before Servo()); its end code goes
  // to the window's handler of poll ends.
  void UsePoller(TunePoller poller) { m_poller = std::move(poller); }
  // Writes on copies only, to run also after the session has gone: the
  // close writes, the JOG release (0x300B := 0), the servo off. The release
  // and the servo off are true when the drive took all their writes.
  std::function<void()> CloseWrites() const;
  std::function<bool(int tries)> ReleaseWrites() const;
  std::function<bool(int tries)> ServoOffWrites() const;
  // The servo off's writes one at a time, for a stop whose message must not
  // wait for all of them; servoFirst (over a lost link): the servo's own
  // 0x3008 := 0 first. Each is true when the drive took it.
  std::vector<std::function<bool(int tries)>> ServoOffSteps(bool servoFirst) const;
  // The poll's end: 1 drive fault, 2 emergency stop, 3 link lost.
  static const char* StoppedText(int reason);
  void UpdateAccLimit();

  void OnPosition(int64_t p) { currentPosition = p; }
  void OnLimit(int which, int64_t v) { (which == 1 ? positiveLimit : negativeLimit) = v; }
  // The poll has ended: the servo off written, then the message.
  void OnStopped(int reason);

  bool servoOn = false;
  std::atomic<int> direction{0};
  int jogSpeed = 60;
  int jogAcceleration = 50;
  int64_t positiveLimit = 0, negativeLimit = 0, currentPosition = 0;
  int speedLimit = 1000;
  int accLimit = 5000;
  // Text of the limit edits: set only by a successful apply.
  std::string positiveText, negativeText;

 private:
  enum : int { kJogPoll = 1 };
  // The JOG function's settings and the servo on, then the poll.
  void ServoOn();
  // Stops the poll and ends the JOG function (0x3000, 0x3008, 0x301D := 0).
  void EndJogFunction();

  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  TuneLimitVariant m_variant;
  TunePoller m_poller;
};
