#pragma once
#include <cstdint>
#include <string>

// One oscilloscope channel of the catalogue (table OSCChanel).
class COscChanel {
 public:
  int32_t ChanelAddress = 0;
  std::string ChanelName;  // trimmed
  int32_t Sign = 0;
  int32_t Precision = 0;
  double Min = 0;
  double Max = 0;
  std::string Note;
};
