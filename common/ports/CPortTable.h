#pragma once
#include <map>
#include <string>
#include <vector>

// Maps the program's port numbers ("COM<n>") to devices. The system's serial
// ports (ttyS with a real UART, ttyUSB, ttyACM) are numbered 1, 2, ... in a
// stable order; aliases (from config.ini, or set by tests for pseudo-terminals)
// take precedence for their number.
class CPortTable {
 public:
  static void SetAlias(int number, const std::string& device);
  static void RemoveAlias(int number);
  static void ClearAliases();
  static std::map<int, std::string> Aliases();

  // The device path for "COM<n>" (case-insensitive), or "" when unknown.
  static std::string DevicePath(const std::string& portName);
  static std::string DevicePath(int number);
  // Every port number that maps to a device now, in ascending order.
  static std::vector<int> ListPorts();
  // The system's ports in numbering order (port 1 first).
  static std::vector<std::string> SystemPorts();
  // Folder the system ports are read from (tests point it at a fixture).
  // Its default is $TW_SYS_CLASS_TTY when set, else /sys/class/tty.
  static void SetSysClassTtyRoot(const std::string& root);
};
