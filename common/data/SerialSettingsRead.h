// config.ini's connection keys as both programs read them. The port
// number, the baud rate and the station are each read whole, as one decimal
// number within its range; anything else keeps the default and is named.
// A config.ini that is there but cannot be read (a UTF-16 file, a folder,
// no right to read it) is named too: every key then keeps its default.
#pragma once

#include <string>
#include <vector>

struct SerialSettings {
  int port = 1;                  // ComNum, 1-255
  int baud = 57600;              // ComBaud, 1-4,000,000
  int station = 1;               // ModAddr, 1-247
  std::string format = "8-N-2";  // Protocol
};

// The [SerialPort] keys of the file at configPath. Each message (Chinese,
// naming the file and, for a value, its section, key, text and range) is
// added to warnings, for the program to show at its start.
SerialSettings ReadSerialSettingsFile(const std::string& configPath, std::vector<std::string>& warnings);
