#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CInterfaceModbusRtu;

// What a motion screen is given by the program that opens it: the drive
// access (the serial drive, or an EtherCAT slave behind a station adapter),
// how 32-bit values are ordered, whether the link is up, the axis kind, the
// parameter model's lookups and the program's own checks.
struct MotionTarget {
  CInterfaceModbusRtu* drive = nullptr;
  std::shared_ptr<CInterfaceModbusRtu> owned;  // keeps an adapter the program made for drive
  std::function<int()> wordOrder;     // 0 when missing
  std::function<bool()> connected;    // true when missing
  bool linear = false;                // linear direct drive
  bool rotaryDirect = false;          // rotary direct drive
  // Parameter values by code, in engineering units.
  std::function<bool(const std::string& code, double& value)> readParam;
  std::function<bool(const std::string& code, double value)> writeParam;
  // Option list of a parameter: (value, text) in the catalogue's order.
  std::function<std::vector<std::pair<int, std::string>>(const std::string& code)> paramOptions;
  // True when the action must stop because the pole is still to be
  // identified: the program's pole rule, whose reads run on the window's
  // queue. The window then asks whether to go to the identification.
  // Missing: nothing to check.
  std::function<bool()> poleUnidentified;
  // On the window's thread after a yes to that question: the program's pole
  // identification window.
  std::function<void()> openPoleIdentification;
  // Kept while the position JOG holds the servo on (the tuning screens
  // refuse their own limit setting meanwhile).
  std::function<void(bool)> setPositionJogActive;
  uint16_t unlockValue = 0;

  int WordOrder() const { return wordOrder ? wordOrder() : 0; }
  bool IsConnected() const { return !connected || connected(); }
};

// Which program a dialog serves: the values its form differs in.
enum class MotionForm { kSerial, kEtherCAT };
