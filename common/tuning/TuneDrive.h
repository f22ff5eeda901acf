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
  // Reads the device type and, for a drive that needs it, the pole
  // identification's state (the reads alone, on the queue's worker); true
  // when the caller must stop.
  std::function<bool()> poleMissing = [] { return false; };
  // Opens the program's pole-identification window (on the window's
  // thread), offered by the question after poleMissing; empty: no question.
  std::function<void()> openPoleIdentification;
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

// Message boxes of a screen. A note may be given from the drive work: it is
// handed to the window and shown there, the work going on. A question is
// asked only on the window's thread: a session's step that needs an answer
// ends its drive work and says so, the window asks, and the answer starts
// the next step.
struct TunePrompts {
  std::function<void(const std::string&)> message = [](const std::string&) {};
  std::function<bool(const std::string&)> ask = [](const std::string&) { return false; };
  // The pole-identification question (polerule::kQuestion) of a start that
  // stopped at a missing identification: given from the drive work, it is
  // asked on the window's thread once that work has ended, and a yes runs
  // open there. The start does not go on after either answer.
  std::function<void(std::function<void()> open)> askPoleIdentification = [](std::function<void()>) {};
};

// Reports a session's drive work posts to its window: message number,
// wParam, lParam.
using TunePost = std::function<void(int msg, int64_t w, int64_t l)>;

// Where a session's polls and watches run. A window gives the watch of its
// command queue: each pass runs between the window's commands, in the one
// order of the window's requests, and a stop posted meanwhile cuts the pass
// running short. A session may keep several polls, by key.
struct TunePoller {
  // Starts poll key (replacing one of that key): pass runs every periodMs;
  // 0 goes on, kAgainNow goes on with the next pass at once (after what the
  // window queued meanwhile), any other value ends the poll and is handed to
  // end (on the queue's worker; without end, to the window's handler of poll
  // ends), unless a stop posted meanwhile cut the pass short.
  std::function<void(int key, unsigned periodMs, std::function<int()> pass, std::function<void(int code)> end)>
      start;
  // Ends poll key at once: no pass of it starts after this, and one
  // running reports no end.
  std::function<void(int key)> stop;
  static constexpr int kAgainNow = -1;
  // True in a pass once a stop posted meanwhile cut it short: the pass
  // returns at once (what it returns then is not looked at).
  static bool CutShort();

  void Start(int key, unsigned periodMs, std::function<int()> pass, std::function<void(int)> end = {}) const {
    if (start) start(key, periodMs, std::move(pass), std::move(end));
  }
  void Stop(int key) const {
    if (stop) stop(key);
  }
};

namespace tuning {

// The pass of a poll while the axis may move (the JOG and run polls of the
// tuning screens), ahead of other windows' work on the line and passing a
// request of theirs between its tries: first the look, the link flag, the
// status word 0x2028 with kLookTries tries and, with emergencyStop, 0x2002
// with one; then requests(), the pass's own, each with kPollRequestTries,
// false as soon as the drive left one unanswered. The look follows such a
// request at once, the request counting as its first try, so that a drive
// gone silent is found within a few reply times, not after the tries of
// every request of the pass. A status read left unanswered is a lost link.
// Returns 0 to go on (also once a stop posted meanwhile cut the pass short),
// else the poll's end: 1 fault (bits 13-12 = 3), 2 emergency stop (0x2002
// non-zero), 3 link lost.
constexpr int kLookTries = 3;
constexpr int kPollRequestTries = 1;
int WatchPass(const TuneDrive& drive, bool emergencyStop, const std::function<bool()>& requests);

// Shows the text of a drive state other than ready; true for ready.
bool CheckServoReadyState(int state, const TunePrompts& prompts);
// The pole check of a start, from its drive work: true when the start must
// stop, the question then handed to the window (askPoleIdentification) with
// the program's window to open.
bool PoleIdentificationMissing(const TuneDrive& drive, const TunePrompts& prompts);
// The emergency-stop question of a start: the drive is in its emergency
// stop when 0x2002 reads other than 0 (5 tries); the window then asks
// EmergencyStopQuestion() and on Yes the next step writes 0x2002 := 0.
bool EmergencyStopActive(const TuneDrive& drive);
const char* EmergencyStopQuestion();
// A command field's text read whole: a decimal integer, or for torque a
// decimal number as tenths (x 10, toward zero), within 32 bits. False for a
// text that is not wholly one such number ("", "abc", "12abc", "nan",
// "1e309", "12.5" as an integer); value is then left unchanged.
bool CommandValue(const std::string& text, bool tenths, int32_t* value);

// The serial drive: the program's drive access and settings.
TuneDrive MakeSerialTuneDrive(CInterfaceModbusRtu* access, CSysParam* settings);

}  // namespace tuning
