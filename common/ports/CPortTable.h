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
  // The text a port list shows for "COM<n>": the name, the device it maps
  // to and, where the system names it, the adapter, e.g.
  // "COM3 (ttyUSB0, USB-RS485)".
  static std::string PortLabel(int number);
  // The number of a port list's text ("COM3 (...)" gives 3); 0 when none.
  static int NumberOfLabel(const std::string& label);
  // The adapter's name the system gives for a device (the USB product or
  // interface text), or "".
  static std::string AdapterName(const std::string& device);
  // Why this user may not open the device ("" when nothing stands in the
  // way the file's permissions show): the group that may open it.
  static std::string AccessProblem(const std::string& device);

  // Folder the system ports are read from (tests point it at a fixture).
  // Its default is $TW_SYS_CLASS_TTY when set, else /sys/class/tty.
  static void SetSysClassTtyRoot(const std::string& root);
};
