#pragma once
#include <map>
#include <string>
#include <vector>

// Maps the loader's port numbers ("COM<n>") to devices. The system's serial
// ports (ttyS with a real UART, ttyUSB, ttyACM) are numbered 1, 2, ... in a
// stable order; aliases ("[SerialPort] DeviceN=/dev/..." in config.ini in the
// program folder, or set directly) take precedence for their number.
class CComPortTable {
public:
    static void SetAlias(int number, const std::string& device);
    static void ClearAliases();
    // Reads the aliases of config.ini in the program folder (added to those set).
    static void LoadAliases();
    static std::string DevicePath(int number);
    // Port numbers that map to a device now, ascending.
    static std::vector<int> ListPorts();
    static void SetSysClassTtyRoot(const std::string& root);
    // The port a run command names for the loader to open on
    // (TW_LOADER_PORT=COM<n>, as the simulated boot loader's run sets it);
    // 0 when none is named.
    static int PreselectedPort();
    static constexpr char kPortVariable[] = "TW_LOADER_PORT";
};

// The port names ("COM<n>") in the order of the table.
std::vector<std::string> EnumerateComPorts();
