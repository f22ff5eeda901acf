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
  precision::ImportFormats formats;
  // 1 when ready (the check shows its own message otherwise); missing: ready.
  std::function<int(QWidget*)> checkServoReady;
  // 1 when the action must stop because the pole is not identified.
  std::function<int()> checkPoleIdentification;
  // The homing settings dialog in its parameter-only form; missing: none.
  std::function<void(QWidget*)> openHomingSettings;
  // The unlock value written when a measurement page opens.
  uint16_t unlockValue = 0;
  // Correct.ini; empty: the one in the data folder.
  std::string settingsPath;
};
