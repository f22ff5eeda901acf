#pragma once
#include <functional>

#include "MotionTarget.h"

// What the function view's cards reach beyond themselves: other pages of the
// view and the main frame's dialogs. A missing entry does nothing (no main
// window, no function view).
struct FunctionLinks {
  std::function<void()> showDigitalIo, showAnalogInput, showPresetPosition, showPresetSpeed;
  std::function<void()> tune, homing, motorParameters, poleIdentify, speedJog;
  // The drive as the task tables use it.
  std::function<MotionTarget()> motionTarget;

  static void Call(const std::function<void()>& f) {
    if (f) f();
  }
};
