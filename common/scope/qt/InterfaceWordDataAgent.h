// Receiver of the control and status word values that the plot reads out
// at the mouse position (channels whose names hold "6040" or "6041").
#pragma once

class InterfaceWordDataAgent {
 public:
  virtual ~InterfaceWordDataAgent() = default;
  virtual void OnControlWord(int valid, int value) = 0;
  virtual void OnStatusWord(int valid, int value) = 0;
};
