#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace ecat {

class CSysParam;

// One poll of the selected slave's status, as the main frame's status
// thread runs it about twice a second: link state and device type, current
// fault, drive state, emergency stop, the torque, speed and position
// read-outs and the unlock state. The selected slave silent, gone or in
// INIT shows offline with its reason, the network staying open for the
// other slaves; only an adapter or a link that is down (no slave counts a
// broadcast) closes it, and the next poll reopens it while reconnecting is
// allowed. Each poll first checks
// every slave on the network, so that a slave power-cycled meanwhile is set
// up again whether or not it is the selected one. A pass gives way (never
// two in a row) while another caller's transfer to the slave has
// just timed out (EcStepAside).
class EcatStatusPoll {
 public:
  explicit EcatStatusPoll(CSysParam& sys) : m_sys(sys) {}

  void PollDeviceStatus();
  // Why the link counts as lost (the master's reason, in the user's
  // language); empty while connected or when no reason is known.
  std::string OfflineReason() const;

  // Set by Connect, cleared by Disconnect.
  std::atomic<int> m_nReconnectAllowed{1};

  // Values of the last poll (kept while a single read fails).
  std::atomic<uint32_t> m_nFaultCode{0};
  std::atomic<int> m_nDriveState{0};
  std::atomic<int> m_nEmergencyStop{0};
  std::atomic<int16_t> m_nTorque{0};
  std::atomic<int16_t> m_nSpeed{0};
  std::atomic<int32_t> m_nPosition{0};

 private:
  void SetOfflineReason(std::string reason);

  // Passes in a row that gave way to another caller's time-out.
  static constexpr int kGiveWayPasses = 1;
  int m_nGaveWay = 0;  // the poll's thread only
  CSysParam& m_sys;
  mutable std::mutex m_reasonLock;
  std::string m_strOfflineReason;  // under m_reasonLock
};

}  // namespace ecat
