#pragma once
// A bound control's transfer as a window makes it: the write taken (or the
// read made) on the window's thread, the step run (here in place of the
// window's queue), and the read shown afterwards.
#include <QString>
#include <memory>

#include "DriveStep.h"

template <class Control>
bool WriteThroughSteps(Control& control, QString* error) {
  DriveStep step;
  if (!control.TakeWrite(&step, error)) return false;
  return !step || step(error);
}

template <class Control>
bool ReadThroughSteps(Control& control, QString* error) {
  auto reading = std::make_shared<typename Control::Reading>();
  const bool ok = control.ReadStep(reading)(error);
  control.ApplyRead(*reading);
  return ok;
}
