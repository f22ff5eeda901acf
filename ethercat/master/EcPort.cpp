#include "EcPort.h"

#include <pcap/pcap.h>
#include <poll.h>

#include <cstring>
#include <fstream>

namespace ecat {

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

EcPort::~EcPort() { Close(); }

bool EcPort::Open(const std::string& ifname, std::string* error) {
  Close();
  char err[PCAP_ERRBUF_SIZE] = {0};
  auto fail = [&](const char* what, int rc = 0) {
    std::string why = m_pcap ? pcap_geterr(m_pcap) : err;
    if (error != nullptr) {
      if (rc == PCAP_ERROR_PERM_DENIED || why.find("not permitted") != std::string::npos)
        *error = "no permission to capture on " + ifname + ": the program needs CAP_NET_RAW";
      else if (rc == PCAP_ERROR_NO_SUCH_DEVICE)
        *error = "no adapter " + ifname;
      else
        *error = std::string(what) + " on " + ifname + ": " + why;
    }
    if (m_pcap != nullptr) pcap_close(m_pcap);
    m_pcap = nullptr;
    m_fd = -1;
    return false;
  };
  if (ifname.empty()) {
    if (error != nullptr) *error = "no adapter name";
    return false;
  }
  m_pcap = pcap_create(ifname.c_str(), err);
  if (m_pcap == nullptr) return fail("pcap_create");
  pcap_set_snaplen(m_pcap, 2048);
  pcap_set_promisc(m_pcap, 1);
  pcap_set_timeout(m_pcap, 1);
  pcap_set_immediate_mode(m_pcap, 1);
  if (int rc = pcap_activate(m_pcap); rc < 0) return fail("pcap_activate", rc);
  // Our own frames are seen again on the way out; only the returning ones count.
  pcap_setdirection(m_pcap, PCAP_D_IN);
  bpf_program prog{};
  if (pcap_compile(m_pcap, &prog, "ether proto 0x88a4", 1, PCAP_NETMASK_UNKNOWN) == 0) {
    pcap_setfilter(m_pcap, &prog);
    pcap_freecode(&prog);
  }
  if (pcap_setnonblock(m_pcap, 1, err) != 0) return fail("pcap_setnonblock");
  m_fd = pcap_get_selectable_fd(m_pcap);
  if (m_fd < 0) return fail("pcap_get_selectable_fd");
  return true;
}

void EcPort::Close() {
  m_broken = false;
  if (m_pcap != nullptr) pcap_close(m_pcap);
  m_pcap = nullptr;
  m_fd = -1;
}

bool EcPort::Send(const std::vector<uint8_t>& frame) {
  if (m_pcap == nullptr || frame.empty() || m_broken) return false;
  if (pcap_sendpacket(m_pcap, frame.data(), static_cast<int>(frame.size())) == 0) return true;
  m_broken = true;
  return false;
}

bool EcPort::Receive(std::vector<uint8_t>& frame, std::chrono::steady_clock::time_point deadline) {
  if (m_pcap == nullptr || m_broken) return false;
  for (;;) {
    pcap_pkthdr* hdr = nullptr;
    const u_char* data = nullptr;
    int rc = pcap_next_ex(m_pcap, &hdr, &data);
    if (rc == 1) {
      frame.assign(data, data + hdr->caplen);
      return true;
    }
    if (rc < 0) {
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
