// Offline inertia estimation: the servo on in the drive's estimation mode,
// the axis moved by two hold-to-run buttons (or the drive's own profile), the
// estimate read from 0x3031 and downloaded into P0610 (0x060A, ratio x 100).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TuneDrive.h"

struct InertiaVariant {
  std::vector<std::string> modes{"0-速度模式，正反运行", "1-速度模式，点动运行", "2-位置模式，正反运行",
                                 "3-位置模式，单向运行"};
  int initialMode = 2;
  // Speed range from 0x0012 and the motor kind (true) or fixed 100..1000.
  bool speedLimitFromDrive = true;
  // The vertical-axis warning under the estimation's settings.
  bool verticalAxisWarning = true;
  // The online-estimation check before the servo goes on.
  bool onlineModeCheck = true;
  // The emergency-stop question before the servo goes on, and the poll's
  // emergency-stop watch.
  bool emergencyStop = true;
  // A further check after the pole check (false: the servo stays off).
  std::function<bool()> beforeServo;
  // The download of the ratio in place of P0610 of the one drive; returns
  // the message to show.
  std::function<std::string(double ratio)> download;
};

class InertiaSession {
 public:
  static constexpr int kRatio = 0x401, kStopped = 0x402;

  InertiaSession(TuneDrive drive, TunePrompts prompts, TunePost post, InertiaVariant variant = {});
  ~InertiaSession();

  void Open();
  // The servo button: off when on; otherwise the checks and the servo-on.
  // kServoAsk: the drive is in its emergency stop and nothing was written;
  // the window asks tuning::EmergencyStopQuestion() and goes on with
  // ContinueServo(answer) as the next step.
  enum ServoStep : int { kServoDone = 0, kServoAsk = 1 };
  int Servo();
  void ContinueServo(bool releaseEmergencyStop);
  void ServoOff();
  void Press(int jog) { jogState = jog; }
  void Release() { jogState = 0; }
  void Download();
  // The poll has ended: the servo off written, then the message.
  void OnStopped(int reason);
  void Close();  // StopWorker, then the close writes
  // Ends the poll at once.
  void StopWorker();
  // The poll runs where the window says (before Servo()); its end code goes
  // to the window's handler of poll ends.
  void UsePoller(TunePoller poller) { m_poller = std::move(poller); }
  // The close writes on copies, to run after the window has gone (also the
  // servo off: 0x200A := 65).
  std::function<void()> CloseWrites() const;
  // The release (0x200A := 1, the estimation at rest) and the servo off
  // (0x200A := 65) on copies, each true once the drive took it. Both write
  // the one word: once the servo off is asked (Leave) or the close writes
  // have run, a release still owed is done too, so that it never follows
  // the servo off and turns the estimation on again.
  std::function<bool(int tries)> ReleaseWrites() const;
  std::function<bool(int tries)> ServoOffWrites() const;
  // The servo off asked: the JOG state leaving (3).
  void Leave();
  // The poll's end: 1 drive fault, 2 emergency stop, 3 link lost.
  static const char* StoppedText(int reason);
  // Ratio x 100 to download, the fraction dropped from the decimal value
  // (3.257 gives 325; 0.29 gives 29).
  static int32_t RatioWord(double ratio);

  int mode = 2;
  int64_t maxSpeed = 500;
  int64_t acceleration = 125;
  std::atomic<double> ratio{0};
  int speedLimit = 1000;
  int speedMin = 100;
  int sliderPosition = 500;
  bool servoOn = false;
  std::atomic<int> jogState{0};
  const InertiaVariant& Variant() const { return m_variant; }

 private:
  enum : int { kEstimatePoll = 1 };
  // The drive's settings and the servo on, then the poll.
  void ServoOn();

  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  InertiaVariant m_variant;
  TunePoller m_poller;
  // Servo offs asked (Leave) and close writes run: a release posted before
  // the latest of them writes nothing. Shared with the writes on copies.
  std::shared_ptr<std::atomic<uint32_t>> m_leaves = std::make_shared<std::atomic<uint32_t>>(0);
};
