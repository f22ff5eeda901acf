#pragma once
#include <functional>
#include <memory>
#include <string>

#include "CompensationFiles.h"
#include "CompensationTable.h"
#include "DriveLink.h"

class QWidget;

// What a program gives its precision window: the drive link (serial drive,
// or the selected EtherCAT slave), the axis kind, and what its form differs
// in: the laser exports it offers, the EtherCAT page's profile, scale and
// speed JOG, and its own checks before the servo goes on.
struct PrecisionTarget {
  precision::DriveLink* drive = nullptr;
  // Keeps the link alive with the window when the program hands it over.
  std::shared_ptr<precision::DriveLink> ownedDrive;
  precision::AxisKind kind = precision::AxisKind::Linear;
  bool ethercat = false;
  // The compensation switch is refused while the servo is on.
  bool switchRefusedWhileServoOn = true;
  precision::ImportFormats formats;
  // The program's checks before the servo or the speed JOG goes on. Their
  // drive reads run on the page's queue, never on the window's thread; the
  // page shows what they found there afterwards.
  // The servo state as GetDriveState gives it (DriveServices.h); anything
  // but ready refuses with its text. Missing: ready.
  std::function<int()> servoState;
  // True when the pole is still to be identified: the action stops and the
  // page asks whether to go to the identification. Missing: identified.
  std::function<bool()> poleUnidentified;
  // On the window's thread after a yes to that question: the program's pole
  // identification window.
  std::function<void()> openPoleIdentification;
  // The homing settings dialog in its parameter-only form; missing: none.
  std::function<void(QWidget*)> openHomingSettings;
  // The unlock value written when a measurement page opens.
  uint16_t unlockValue = 0;
  // Correct.ini; empty: the one in the data folder.
  std::string settingsPath;
};
