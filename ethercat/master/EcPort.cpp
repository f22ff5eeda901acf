#include "EcPort.h"

#include <fcntl.h>
#include <linux/if_packet.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "EcRawSocketHelper.h"

namespace ecat {

// Longer frames are cut here (a full Ethernet frame is 1514 bytes).
constexpr size_t kLargestFrame = 2048;

bool IsEthernetAdapter(const std::string& name, const std::string& sysNet) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
  std::ifstream type(sysNet + "/" + name + "/type");
  int arphrd = -1;
  return static_cast<bool>(type >> arphrd) && arphrd == 1;  // ARPHRD_ETHER
}

std::vector<AdapterInfo> FindAdapters(const std::string& sysNet) {
  std::vector<AdapterInfo> out;
  char err[PCAP_ERRBUF_SIZE] = {0};
  pcap_if_t* all = nullptr;
  if (pcap_findalldevs(&all, err) != 0) return out;
  for (pcap_if_t* d = all; d != nullptr; d = d->next) {
    if (d->name == nullptr) continue;
    if ((d->flags & PCAP_IF_LOOPBACK) || !IsEthernetAdapter(d->name, sysNet)) continue;
    AdapterInfo a;
    a.name = d->name;
    a.description = (d->description != nullptr && d->description[0] != 0) ? d->description : d->name;
    out.push_back(std::move(a));
  }
  pcap_freealldevs(all);
  return out;
}

namespace {

std::string OpenFailure(const std::string& ifname, const EcRawResult& r, const std::string& helper) {
  const std::string why = std::strerror(r.error);
  switch (r.stage) {
    case EC_RAW_BAD_NAME:
    case EC_RAW_NO_ADAPTER:
      return "no adapter " + ifname;
    case EC_RAW_NOT_ETHERNET:
      return ifname + " is not an Ethernet adapter";
    case EC_RAW_SOCKET:
      if (r.error == EPERM || r.error == EACCES)
        return "no permission to capture on " + ifname + ": the raw-socket helper " + helper +
               " has no CAP_NET_RAW (bash scripts/grant-quillfen " + helper + ")";
      return "socket on " + ifname + ": " + why;
    case EC_RAW_BIND:
      return "bind on " + ifname + ": " + why;
    case EC_RAW_PROMISC:
      return "promiscuous mode on " + ifname + ": " + why;
    case EC_RAW_HELPER:
      return "no permission to capture on " + ifname + ": the program has no CAP_NET_RAW and cannot run the " +
             "raw-socket helper " + helper + ": " + why;
    default:
      return "no permission to capture on " + ifname + ": the raw-socket helper " + helper +
             " handed over no socket: " + (r.error == EPIPE ? std::string("it ended without a word") : why);
  }
}

}  // namespace

EcPort::~EcPort() { Close(); }

bool EcPort::Open(const std::string& ifname, std::string* error) {
  Close();
  if (ifname.empty()) {
    if (error != nullptr) *error = "no adapter name";
    return false;
  }
  EcRawResult result{};
  int fd = EcRawOpen(ifname.c_str(), &result);
  std::string helper;
  if (fd < 0 && result.stage == EC_RAW_SOCKET && (result.error == EPERM || result.error == EACCES)) {
    helper = RawSocketHelperPath();
    fd = OpenThroughHelper(helper, ifname, &result);
  }
  if (fd >= 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    result = {EC_RAW_SOCKET, errno};
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    if (error != nullptr) *error = OpenFailure(ifname, result, helper);
    return false;
  }
  m_fd = fd;
  return true;
}

void EcPort::Close() {
  m_broken = false;
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool EcPort::Send(const std::vector<uint8_t>& frame) {
  if (m_fd < 0 || frame.empty() || m_broken) return false;
  ssize_t sent;
  do {
    sent = ::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent == static_cast<ssize_t>(frame.size())) return true;
  m_broken = true;
  return false;
}

bool EcPort::Receive(std::vector<uint8_t>& frame, std::chrono::steady_clock::time_point deadline) {
  if (m_fd < 0 || m_broken) return false;
  for (;;) {
    frame.resize(kLargestFrame);
    sockaddr_ll from{};
    socklen_t size = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, frame.data(), frame.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &size);
    if (n >= 0) {
      // Our own frames on their way out are not replies.
      if (from.sll_pkttype == PACKET_OUTGOING) continue;
      frame.resize(static_cast<size_t>(n));
      return true;
    }
    frame.clear();
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      m_broken = true;
      return false;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    pollfd pfd{m_fd, POLLIN, 0};
    int ms = static_cast<int>((left + 999) / 1000);
    if (poll(&pfd, 1, ms) < 0 && errno != EINTR) {
      m_broken = true;
      return false;
    }
    if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      m_broken = true;
      return false;
    }
  }
}

}  // namespace ecat
