#pragma once
#include "AppCommands.h"

// Command identifiers of the EtherCAT program's main frame: the main
// program's where they mean the same, and these of its own.
namespace qcmd {
using namespace cmd;
enum : int {
  kOpenDatabase = 32774,
  kParamUserLogin = 32807,
  kChinese = 32808,
  kChineseT = 32809,
  kEnglish = 32811,
  kSlaveSelector = 32904,
  kMachineParams = 32905,
  // Double-click on the connection pane.
  kPaneConnection = 2500,
};
}  // namespace qcmd
