#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CInterfaceModbusRtu;
class CParamTarget;

// Access to both drives of a gantry. The master is the drive on the serial
// line and is reached directly; the slave only through the master's
// pass-through registers: its register address into 0x093D, the value into
// 0x093B (32-bit), the command into 0x093E (1 read, 2 write); the master
// answers 3 when it has forwarded the access, and 0x093E := 0 ends the
// exchange.
//
// One link object is shared by the wizard, its steps and the gantry JOG and
// homing windows; its lock serialises every pass-through exchange of every
// thread (it is re-entrant, so by-code operations hold it around the
// register operations). A worker waiting for it gives up when asked to quit.
// An urgent caller of the drive access (a watch of a moving axis, a stop the
// drive must confirm) is handed the lock before the ordinary callers
// waiting, and an ordinary holder lets it have the lock after a try the
// master left unanswered: the status poll's reads of many tries over a
// silent drive do not hold a step's watch or stop for all of them. An
// urgent caller's exchange that failed keeps the lock for its thread's next
// one (the lost-link step that follows a watch's unanswered look) for a
// short while, ordinary callers waiting. Nothing holds the drive access
// around a pass-through exchange.
class GantryLink {
 public:
  static constexpr uint16_t kData = 0x093B, kAddress = 0x093D, kCommand = 0x093E;
  static constexpr uint32_t kRead = 1, kWrite = 2, kDone = 3;
  static constexpr bool kMaster = true, kSlave = false;

  // master: the drive access; catalogue: the parameter catalogue both drives
  // share (look-ups only); connected and wordOrder: the link's flags.
  GantryLink(CInterfaceModbusRtu* master, CParamTarget* catalogue, std::function<bool()> connected,
             std::function<int()> wordOrder);

  CInterfaceModbusRtu* Master() const { return m_master; }
  CParamTarget* Catalogue() const { return m_catalogue; }
  bool IsConnected() const { return !m_connected || m_connected(); }
  int WordOrder() const { return m_wordOrder ? m_wordOrder() : 0; }
  // The message boxes of the pole and follow-enable checks.
  std::function<void(const std::string&)> tell;
  uint16_t unlockValue = 0;

  // Pass-through, N rounds; every access inside a round uses N tries.
  bool WriteSlaveRegister(int tries, uint16_t reg, uint32_t value);
  bool ReadSlaveRegister(int tries, uint16_t reg, uint32_t& value);

  // Slave parameters by code (engineering units); false for a code the
  // catalogue does not hold, without any traffic.
  bool ReadSlaveParamValue(const std::string& code, double& value, int tries);
  bool ReadSlaveParamText(const std::string& code, std::string& text);
  bool WriteSlaveParamValue(const std::string& code, double value);
  // Master parameters by code.
  bool ReadParamValue(const std::string& code, double& value, int tries);
  bool WriteParamValue(const std::string& code, double value);

  // 0 read failed, 1 ready, 2 servo enabled, 3 fault, 4 not ready.
  int GetAxisDriveState(bool master);
  // True (after its message) when the axis reports no pole identification.
  // With `message` the text is handed back instead of shown (callers on a
  // worker show it on the window's thread).
  bool IsPoleIdentificationMissing(bool master, std::string* message = nullptr);
  // True when the follow enable 0x223B is off or unreadable; false after
  // its message when it is on.
  bool CheckFollowEnableOff(std::string* message = nullptr);
  // Master, then slave; the error text names the axis that failed.
  bool WriteParamBothAxes(std::string& error, double value, const std::string& code);

  // The same call for either axis (10 tries, or tries).
  bool WriteAxisRegister16(uint32_t value, uint16_t reg, bool master);
  bool WriteAxisRegister16(uint32_t value, uint16_t reg, bool master, int tries);
  bool ReadAxisRegister16(uint32_t& value, uint16_t reg, bool master);
  bool WriteAxisParamValue(const std::string& code, bool master, double value);
  bool ReadAxisParamValue(const std::string& code, bool master, double& value, int tries = 10);
  bool WriteAxisHomeOffset(uint32_t value, bool master);
  bool ReadAxisRegister32(uint32_t& value, uint16_t reg, bool master);
  // The unlock value to 0x0500 of the axis (result not looked at by callers).
  bool Unlock(bool master);

  // Waits until 0x303D of the axis reads 1: first 500 ms, then a read every
  // 100 ms, at most limitMs in all. Waits end early when the calling worker
  // must quit.
  enum ReadyWait { kReady, kReadFailed, kTimedOut, kQuit };
  ReadyWait WaitStoreReady(bool master, int limitMs = 10000);

  // Takes the lock; false when the calling worker was asked to quit first.
  bool Enter();
  // Lets go of the lock taken by Enter().
  void Leave();
  // Holds the lock for an operation or a sequence of them; `held` is false
  // when the calling worker was asked to quit before it got it.
  class Hold {
   public:
    explicit Hold(GantryLink& link) : m_link(link), held(link.Enter()) {}
    ~Hold() {
      if (held) m_link.Leave();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    GantryLink& m_link;

   public:
    const bool held;
  };

  // Status word bits 13-12 as a drive state (0 for a failed read).
  static int StateOfStatusWord(bool read, uint32_t word);

 private:
  void Report(const std::string& text, std::string* message);
  bool Round(int tries, uint16_t reg, uint32_t command, uint32_t* value);
  // One request of a round with its tries (request(n) makes n tries). An
  // ordinary holder makes them one at a time and, after one the master left
  // unanswered, lets a waiting urgent caller have the lock; the round then
  // fails (that caller's exchange has used the pass-through registers), and
  // the next round starts afresh.
  bool Request(int tries, const std::function<bool(int)>& request);
  // Called by the holder: true when an urgent caller was waiting and has had
  // the lock; the holder has it back, at its depth, when it returns.
  bool GiveWayToUrgent();
  // An exchange of the holder ended: false is returned on (an urgent
  // holder's failure keeps the lock for its thread as it leaves).
  bool Ended(bool ok);
  // Whether an ordinary caller of this thread may take the lock now (mutex held).
  bool FreeForOrdinaryLocked() const;

  CInterfaceModbusRtu* m_master;
  CParamTarget* m_catalogue;
  std::function<bool()> m_connected;
  std::function<int()> m_wordOrder;
  std::mutex m_mutex;
  std::condition_variable m_free;
  std::thread::id m_owner;
  int m_depth = 0;          // the owner's takes (re-entrant)
  int m_urgentWaiting = 0;  // urgent callers waiting for the lock
  bool m_urgentFailed = false;  // the holder's urgent exchange failed
  // Kept for that thread until then, ordinary callers waiting.
  std::thread::id m_keptFor;
  std::chrono::steady_clock::time_point m_keptUntil{};
};
