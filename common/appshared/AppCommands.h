#pragma once

// Command identifiers of the main frame's ribbon, accelerators and
// status-bar panes.
namespace cmd {
enum : int {
  kNewDevice = 32875,
  kConnect = 32771,
  kDisconnect = 32772,
  kParameterView = 32773,
  kFunctionView = 32905,
  kScope = 32798,
  kMotorSetup = 32799,
  kPoleIdentify = 32847,
  kSpeedJog = 32801,
  kPositionJog = 32824,
  kPresetTasks = 32863,
  kHoming = 32876,
  kPrecision = 32903,
  kInertia = 32874,
  kTune = 32869,
  kFrf = 32815,
  kDiDoStatus = 32859,
  kRealTimeMonitor = 32795,
  kFaultManager = 2501,
  kFaultManagerState = 2506,
  kFaultManagerKey = 32822,
  kFaultDictionary = 32918,
  kSoftReset = 32786,
  kFaultReset = 32871,
  kEmergencyStop = 32816,
  kCancelEmergencyStop = 32864,
  kFactoryRestore = 32884,
  kCalculator = 32919,
  kPaint = 32920,
  kNotepad = 32921,
  kFirmwareLoader = 32922,
  kVersionHistory = 32923,
  kHelp = 32797,
  kAppAbout = 57664,
  kAppExit = 57665,
};
}  // namespace cmd

// Status-bar pane identifiers, left to right.
namespace pane {
enum : int {
  kFirmware = 2500,
  kDriveState = 2506,
  kEmergencyStop = 2563,
  kFault = 2501,
  kTorque = 13107,
  kSpeed = 13108,
  kPosition = 13109,
};
}  // namespace pane

// The model code that has none of the motion and tuning commands.
constexpr int kModelWithoutMotion = 65;
