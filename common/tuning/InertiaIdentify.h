// Offline inertia estimation: the servo on in the drive's estimation mode,
// the axis moved by two hold-to-run buttons (or the drive's own profile), the
// estimate read from 0x3031 and downloaded into P0610 (0x060A, ratio x 100).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TuneDrive.h"

class CThread;

struct InertiaVariant {
  std::vector<std::string> modes{"0-速度模式，正反运行", "1-速度模式，点动运行", "2-位置模式，正反运行",
                                 "3-位置模式，单向运行"};
  int initialMode = 2;
  // Speed range from 0x0012 and the motor kind (true) or fixed 100..1000.
  bool speedLimitFromDrive = true;
  // The vertical-axis warning under the estimation's settings.
  bool verticalAxisWarning = true;
};

class InertiaSession {
 public:
  static constexpr int kRatio = 0x401, kStopped = 0x402;

  InertiaSession(TuneDrive drive, TunePrompts prompts, TunePost post, InertiaVariant variant = {});
  ~InertiaSession();

  void Open();
  void Servo();
  void ServoOff();
  void Press(int jog) { jogState = jog; }
  void Release() { jogState = 0; }
  void Download();
  void OnStopped(int reason);
  void Close();
  // Ratio x 100 to download, rounded half away from zero.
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
  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  InertiaVariant m_variant;
  std::unique_ptr<CThread> m_worker;
};
