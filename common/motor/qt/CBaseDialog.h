#pragma once
#include <QWidget>

#include "MotorParamTransfer.h"

class CMotorSetupWizardDialog;
struct MotorLink;

// Base of the wizard's pages (and of the encoder panel of the EtherCAT
// feedback page): its wizard, its box in the step diagram and whether the
// drive was online when the page was made. Enter and Escape do nothing
// inside a page.
class CBaseDialog : public QWidget {
  Q_OBJECT
 public:
  explicit CBaseDialog(QWidget* parent = nullptr) : QWidget(parent) {}

  CMotorSetupWizardDialog* m_owner = nullptr;
  int m_box = -1;  // index of the page's box in the step diagram
  bool m_online = false;

  // Puts the page's values into the wizard's map.
  virtual void CollectParameters(ParameterValueMap&) {}
  // The page's initial reads from the drive (on a worker: members only).
  virtual void ReadFromDrive(const MotorLink&) {}
  // Shows the members in the controls (on the window's thread).
  virtual void UpdateControls() {}

  // Sets the wizard's Next caption; false without a wizard.
  bool SetNextButtonText(const QString& text);
  // Colours the page's box (green when current, grey otherwise) and redraws the wizard.
  void ColourBox(bool current);
  void EnableBack(bool on);

 protected:
  void keyPressEvent(class QKeyEvent* event) override;
};
