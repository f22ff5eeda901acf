#pragma once

// Command identifiers of the EtherCAT program's main frame.
namespace qcmd {
enum : int {
  kConnect = 32771,
  kDisconnect = 32772,
  kParameterEdit = 32773,
  kOpenDatabase = 32774,
  kSoftReset = 32786,
  kRealTimeMonitor = 32795,
  kHelp = 32797,
  kScope = 32798,
  kMotorSetup = 32799,
  kSpeedJog = 32801,
  kParamUserLogin = 32807,
  kChinese = 32808,
  kChineseT = 32809,
  kEnglish = 32811,
  kEmergencyStop = 32816,
  kFaultManager = 32822,
  kPositionJog = 32824,
  kPoleIdentify = 32847,
  kDiDoStatus = 32859,
  kPresetTasks = 32863,
  kCancelEmergencyStop = 32864,
  kTune = 32869,
  kFaultReset = 32871,
  kInertia = 32874,
  kAddDevice = 32875,
  kHoming = 32876,
  kRestoreFactory = 32884,
  kPrecision = 32903,
  kSlaveSelector = 32904,
  kMachineParams = 32905,
  kAppExit = 57665,
  kAppAbout = 57664,
  // Status-bar panes whose double-click is a command.
  kPaneConnection = 2500,
  kPaneDriveState = 2506,
  kPaneFault = 2501,
};
}  // namespace qcmd
