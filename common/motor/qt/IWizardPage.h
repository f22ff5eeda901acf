#pragma once

// A step of the motor setup wizard.
class IWizardPage {
 public:
  virtual ~IWizardPage() = default;
  // Left with Back; false keeps the page.
  virtual bool OnWizardBack() = 0;
  // Left with Next (or finished on the last step); false keeps the page.
  virtual bool OnWizardNext() = 0;
  // Became the current step: 0 from its own initialisation, 1 reached with
  // Next, 2 reached with Back.
  virtual bool OnSetActive(int reason) = 0;
};
