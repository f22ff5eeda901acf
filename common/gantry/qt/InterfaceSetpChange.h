#pragma once

// The gantry wizard's host as its steps see it: a step that finds an axis
// without pole identification asks for the pole-identification step.
class InterfaceSetpChange {
 public:
  virtual ~InterfaceSetpChange() = default;
  virtual void ChangeStep(int step) = 0;
};

// What every gantry step tells its host.
class InterfaceGantryStepStatus {
 public:
  virtual ~InterfaceGantryStepStatus() { m_pHost = nullptr; }
  // Non-zero while the step is busy (its servo is on or an identification
  // runs): the host then refuses a change of step.
  virtual int GetStepStatus() = 0;
  virtual void SetHost(InterfaceSetpChange* host) { m_pHost = host; }

 protected:
  InterfaceSetpChange* m_pHost = nullptr;
};
