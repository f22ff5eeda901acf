#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "MotionTarget.h"

class CErrorDictionary;
class CInterfaceModbusRtu;
class CParamTarget;

// What the program gives the gantry wizard: the master's drive access and
// the link flags, the parameter catalogue, the fault dictionary, and the
// program's own windows the steps open.
struct GantryContext {
  CInterfaceModbusRtu* master = nullptr;
  CParamTarget* catalogue = nullptr;
  std::function<bool()> connected;
  std::function<int()> wordOrder;
  uint16_t unlockValue = 0;
  CErrorDictionary* faults = nullptr;
  // The master's motion target (the gantry JOG runs the position JOG on it).
  MotionTarget masterMotion;
  // The program's motor parameter window of the connected drive.
  std::function<void()> openMotorDialog;
  // The help page of a parameter in the main frame's help pane.
  std::function<void(const std::string& code)> showHelp;
  std::string gantryIniPath;  // empty: RiriData/Gantry.ini
};
