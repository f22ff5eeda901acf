// What the tuning screens are given of their drive: register access to the
// one drive (serial) or the selected slave (EtherCAT), the parameter texts,
// the connected flag and the status the program's poll keeps, the motor kind
// and the pole-identification check. Each program builds one; the screens
// never see the transport.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CInterfaceModbusRtu;
class CThread;
class CSysParam;

struct TuneDrive {
  // 16-bit register; value is left unchanged on failure.
  std::function<bool(uint16_t reg, uint32_t& value, int tries)> read16;
  std::function<bool(uint16_t reg, uint32_t value, int tries)> write16;
  // 32-bit value in the drive's word order; value is left unchanged on failure.
  std::function<bool(uint16_t reg, int32_t& value, int tries)> read32;
  std::function<bool(uint16_t reg, int32_t value, int tries)> write32;
  // Display text of a parameter read from the drive; false for an unknown code.
  std::function<bool(const std::string& code, std::string& text, int tries)> readParamText;
  std::function<bool(const std::string& code)> knownParam = [](const std::string&) { return true; };
  // Parameter values by code in engineering units (the catalogue scales them).
  std::function<bool(const std::string& code, double& value, int tries)> readParam;
  std::function<bool(const std::string& code, double value)> writeParam;
  // Option list of a parameter: (value, text) in the catalogue's order.
  std::function<std::vector<std::pair<int, std::string>>(const std::string& code)> paramOptions;
  std::function<bool()> connected = [] { return true; };
  // Drive state the status poll last saw (1 ready, 2 enabled, 3 fault, 4 not ready).
  std::function<int()> polledState = [] { return 1; };
  // Text of the current fault the status poll keeps; empty without fault.
  std::function<std::string()> currentFault = [] { return std::string(); };
  // Reads the device type and, for a drive that needs it, checks the pole
  // identification (asking the user); true when the caller must stop.
  std::function<bool()> poleMissing = [] { return false; };
  // Unlock value written to the protected-access register.
  uint16_t unlockValue = 0;
  bool linear = false;
  bool rotaryDirect = false;
  // The program-wide flag set while a JOG screen (the position JOG or the
  // travel-limit dialog) holds the servo on for jogging.
  std::function<bool()> jogActive = [] { return PositionJogFlag().load() != 0; };
  std::function<void(bool)> setJogActive = [](bool on) { PositionJogFlag() = on ? 1 : 0; };
  static std::atomic<int>& PositionJogFlag();

  // Fresh drive state from the status word 0x2028 (0 when it cannot be read).
  int DriveState(int tries) const;
  bool Write(uint16_t reg, uint32_t value, int tries = 10) const { return write16 && write16(reg, value, tries); }
  bool Read(uint16_t reg, uint32_t& value, int tries = 10) const { return read16 && read16(reg, value, tries); }
};

// Message boxes of a screen: a note with OK, and a Yes/No question.
struct TunePrompts {
  std::function<void(const std::string&)> message = [](const std::string&) {};
  std::function<bool(const std::string&)> ask = [](const std::string&) { return false; };
};

// Reports a worker posts to its window: message number, wParam, lParam.
using TunePost = std::function<void(int msg, int64_t w, int64_t l)>;

// Where a session's poll runs. Empty: on the session's own worker, its end
// code posted as the session's stop report. A window gives its own: the
// poll runs as the watch pass of its command queue, between its commands.
struct TunePoller {
  // pass runs every 100 ms until it returns non-zero (its end code).
  std::function<void(std::function<int()> pass)> start;
  std::function<void()> stop;
};

namespace tuning {

// Shows the text of a drive state other than ready; true for ready.
bool CheckServoReadyState(int state, const TunePrompts& prompts);
// The emergency-stop question: false when the drive is stopped and the user
// keeps the stop (0x2002 read with 5 tries; Yes writes 0x2002 := 0).
bool ReleaseEmergencyStop(const TuneDrive& drive, const TunePrompts& prompts);
// Decimal text as an integer, or as tenths (x 10, toward zero) for torque;
// a text that is not a number gives 0.
int32_t CommandValue(const std::string& text, bool tenths);

// A worker of a window (exit time-out 2000 ms, owner as custom data): pass
// runs every periodMs until it returns false or the quit flag is raised.
std::unique_ptr<CThread> StartWorker(void* owner, std::function<bool()> pass, unsigned periodMs = 100);
// Raises the worker's quit flag and waits for it to end (nothing when none).
void StopWorker(std::unique_ptr<CThread>& worker);

// The serial drive: the program's drive access and settings.
TuneDrive MakeSerialTuneDrive(CInterfaceModbusRtu* access, CSysParam* settings);

}  // namespace tuning
