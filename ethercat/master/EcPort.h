#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ecat {

// One network adapter as the packet-capture layer lists it. Where the
// system gives no description (usual on Linux) the description is the name.
struct AdapterInfo {
  std::string name;
  std::string description;
};

// The Ethernet adapters the packet-capture layer lists, in its order. Other
// capture devices (any, nflog, nfqueue, bluetooth, D-Bus, USB monitors,
// loopback) are left out, so that no EtherCAT frame goes where it does not
// belong. sysNet is the folder of the system's network adapters.
std::vector<AdapterInfo> FindAdapters(const std::string& sysNet = "/sys/class/net");
// True when the adapter is a network adapter of the system whose link
// layer is Ethernet.
bool IsEthernetAdapter(const std::string& name, const std::string& sysNet = "/sys/class/net");

// Raw EtherCAT frames on one adapter, on a raw socket bound to it. Only
// incoming frames of EtherType 0x88A4 are received. A program with the
// raw-socket right (root, or CAP_NET_RAW in effect) opens the socket itself;
// one without takes it from the raw-socket helper beside it.
class EcPort {
 public:
  EcPort() = default;
  ~EcPort();
  EcPort(const EcPort&) = delete;
  EcPort& operator=(const EcPort&) = delete;

  // On failure `error` receives the reason, e.g. "no permission to capture
  // on eth0: the raw-socket helper ... has no CAP_NET_RAW".
  bool Open(const std::string& ifname, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  // True once sending or receiving failed, e.g. because the adapter went
  // away; every later frame fails at once until the port is opened again.
  bool IsBroken() const { return m_broken; }

  bool Send(const std::vector<uint8_t>& frame);
  // Waits for the next frame until the deadline. False on time-out or error.
  bool Receive(std::vector<uint8_t>& frame, std::chrono::steady_clock::time_point deadline);

 private:
  int m_fd = -1;
  bool m_broken = false;
};

}  // namespace ecat
