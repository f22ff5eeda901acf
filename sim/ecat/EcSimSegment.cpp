#include "EcSimSegment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/if_packet.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>

namespace ecsim {

namespace {
int OpenHere(const std::string& ifname, std::string* error) {
  auto fail = [&](const std::string& why, int fd) {
    if (error != nullptr) *error = why;
    if (fd >= 0) close(fd);
    return -1;
  };
  if (ifname.empty() || ifname.size() >= IFNAMSIZ) return fail("bad adapter name", -1);
  int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ecat::kEtherTypeEcat));
  if (fd < 0) return fail(std::string("socket: ") + strerror(errno), -1);
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, ifname.c_str(), IFNAMSIZ - 1);
  ethtool_drvinfo info{};
  info.cmd = ETHTOOL_GDRVINFO;
  ifr.ifr_data = reinterpret_cast<char*>(&info);
  if (ioctl(fd, SIOCETHTOOL, &ifr) != 0) return fail("cannot tell whether " + ifname + " is a veth device; refused", fd);
  if (std::strcmp(info.driver, "veth") != 0)
    return fail(ifname + " is not a veth device; the simulated segment runs only on veth", fd);
  ifreq idx{};
  std::strncpy(idx.ifr_name, ifname.c_str(), IFNAMSIZ - 1);
  if (ioctl(fd, SIOCGIFINDEX, &idx) != 0) return fail("no adapter " + ifname, fd);
  sockaddr_ll sll{};
  sll.sll_family = AF_PACKET;
  sll.sll_protocol = htons(ecat::kEtherTypeEcat);
  sll.sll_ifindex = idx.ifr_ifindex;
  if (bind(fd, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0)
    return fail(std::string("bind: ") + strerror(errno), fd);
  return fd;
}
}  // namespace

int OpenSegmentSocket(const std::string& netns, const std::string& ifname, std::string* error) {
  if (netns.empty()) return OpenHere(ifname, error);
  // The namespace is entered by a helper thread only; the socket stays bound
  // to that namespace's adapter after the thread ends.
  int fd = -1;
  std::string err;
  std::thread t([&] {
    std::string path = "/var/run/netns/" + netns;
    int ns = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (ns < 0) {
      err = "no network namespace " + netns;
      return;
    }
    if (setns(ns, CLONE_NEWNET) != 0) {
      err = std::string("setns: ") + strerror(errno);
      close(ns);
      return;
    }
    close(ns);
    fd = OpenHere(ifname, &err);
  });
  t.join();
  if (fd < 0 && error != nullptr) *error = err;
  return fd;
}

SimSegment::~SimSegment() { Stop(); }

SimSlave& SimSegment::AddSlave(bool hasMailbox) {
  m_slaves.push_back(std::make_unique<SimSlave>(hasMailbox, static_cast<uint32_t>(m_slaves.size() + 1)));
  return *m_slaves.back();
}

bool SimSegment::Start(const std::string& netns, const std::string& ifname, std::string* error) {
  Stop();
  m_fd = OpenSegmentSocket(netns, ifname, error);
  if (m_fd < 0) return false;
  m_ifname = ifname;
  m_wake = eventfd(0, EFD_CLOEXEC);
  m_rng.seed(seed);
  m_thread = std::thread([this] { Run(); });
  return true;
}

void SimSegment::Stop() {
  if (m_thread.joinable()) {
    uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
    m_thread.join();
  }
  if (m_fd >= 0) close(m_fd);
  if (m_wake >= 0) close(m_wake);
  m_fd = m_wake = -1;
}

bool SimSegment::InterfaceUp() const {
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, m_ifname.c_str(), IFNAMSIZ - 1);
  // The socket's own namespace answers, whichever thread asks.
  if (ioctl(m_fd, SIOCGIFFLAGS, &ifr) != 0) return false;
  return (ifr.ifr_flags & IFF_UP) && (ifr.ifr_flags & IFF_RUNNING);
}

bool SimSegment::WaitForInterface() {
  int err = 0;
  socklen_t len = sizeof err;
  getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);  // takes the pending error (network down)
  ++interfaceOutages;
  for (;;) {
    if (InterfaceUp()) {
      getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
      return true;
    }
    pollfd w{m_wake, POLLIN, 0};
    if (poll(&w, 1, 100) > 0) return false;
  }
}

void SimSegment::Run() {
  std::vector<uint8_t> buf(2048);
  ecat::Frame frame;
  std::uniform_real_distribution<double> percent(0.0, 100.0);
  auto lost = [&](const std::atomic<double>& p) {
    double v = p.load();
    return v > 0 && percent(m_rng) < v;
  };
  using Clock = std::chrono::steady_clock;
  // Answers not yet sent, each with its time: the late ones hold back the
  // answers behind them; an overtaken one is passed by them.
  struct Held {
    Clock::time_point due;
    bool inLine;  // late or behind a late one: in order
    std::vector<uint8_t> bytes;
  };
  std::deque<Held> held;
  auto sendDue = [&] {
    const auto now = Clock::now();
    bool lineHeld = false;  // an in-order answer not yet due holds back the ones in line behind it
    for (auto it = held.begin(); it != held.end();) {
      const bool due = it->due <= now && !(it->inLine && lineHeld);
      if (!due) {
        if (it->inLine) lineHeld = true;
        ++it;
        continue;
      }
      if (send(m_fd, it->bytes.data(), it->bytes.size(), 0) > 0) ++framesAnswered;
      it = held.erase(it);
    }
  };
  auto nextDue = [&] {
    Clock::time_point first = Clock::time_point::max();
    for (const Held& h : held) first = std::min(first, h.due);
    return first;
  };
  auto lineWaiting = [&] {
    for (const Held& h : held)
      if (h.inLine) return true;
    return false;
  };
  for (;;) {
    pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
    int waitMs = -1;
    if (!held.empty()) {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(nextDue() - Clock::now()).count();
      waitMs = left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
    }
    int ready = poll(p, 2, waitMs);
    sendDue();
    if (ready == 0) continue;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (p[0].revents & POLLNVAL) return;
    // The adapter went down (or away): wait until it is back rather than
    // polling an error that stays.
    if ((p[0].revents & (POLLERR | POLLHUP)) || !(p[0].revents & POLLIN)) {
      if (!WaitForInterface()) return;
      continue;
    }
    sockaddr_ll from{};
    socklen_t fl = sizeof from;
    ssize_t n = recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl);
    if (n < 0 && errno != EINTR && errno != EAGAIN) {
      if (!WaitForInterface()) return;
      continue;
    }
    if (n <= 0 || from.sll_pkttype == PACKET_OUTGOING) continue;
    if (!ecat::DecodeFrame(buf.data(), static_cast<size_t>(n), frame)) continue;
    for (auto& slave : m_slaves) slave->Tick();
    if (unplugged.load()) continue;
    if (lost(lossBeforePercent)) {
      ++framesLostBefore;
      continue;
    }
    // How far along the segment the frame gets: a slave that is gone, or a
    // loss at a slave, stops it there.
    size_t reach = m_slaves.size();
    bool lostOnTheWay = false;
    for (size_t i = 0; i < m_slaves.size(); ++i) {
      SimSlave& s = *m_slaves[i];
      if (s.dropped.load()) {  // the link closes before it: the frame comes back
        reach = i;
        break;
      }
      if (lost(s.lossBeforePercent)) {
        reach = i;
        lostOnTheWay = true;
        break;
      }
      if (lost(s.lossAfterPercent)) {
        reach = i + 1;
        lostOnTheWay = true;
        break;
      }
    }
    for (size_t i = 0; i < reach; ++i) m_slaves[i]->BeginFrame(frame.src);
    for (ecat::Datagram& d : frame.datagrams)
      for (size_t i = 0; i < reach; ++i) m_slaves[i]->Process(d);
    if (lostOnTheWay) {
      ++framesLostAtSlaves;
      continue;
    }
    if (lost(lossAfterPercent)) {
      ++framesLostAfter;
      continue;
    }
    frame.src[0] |= 0x02;  // as the first slave's port 0 marks a returning frame
    std::vector<uint8_t> out = ecat::EncodeFrame(frame);
    if (out.empty()) continue;
    if (lost(latePercent)) {
      ++framesLate;
      held.push_back({Clock::now() + std::chrono::microseconds(lateUs.load()), true, std::move(out)});
    } else if (lost(overtakenPercent)) {
      ++framesOvertaken;
      held.push_back({Clock::now() + std::chrono::microseconds(overtakenUs.load()), false, std::move(out)});
    } else if (lineWaiting()) {
      held.push_back({Clock::now(), true, std::move(out)});
    } else if (send(m_fd, out.data(), out.size(), 0) > 0) {
      ++framesAnswered;
    }
  }
}

}  // namespace ecsim
