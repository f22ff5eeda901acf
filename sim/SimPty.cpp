#include "SimPty.h"

#include "BaudRates.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace sim {
namespace {


void MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

SimPty::~SimPty() { Close(); }

std::string SimPty::Open() {
  Close();
  int m = -1, s = -1;
  char name[256] = {};
  if (openpty(&m, &s, name, nullptr, nullptr) != 0) throw std::system_error(errno, std::generic_category(), "openpty");
  MakeRaw(s);
  fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
  fcntl(m, F_SETFD, FD_CLOEXEC);
  fcntl(s, F_SETFD, FD_CLOEXEC);
  master_ = m;
  slave_ = s;
  slavePath_ = name;
  return slavePath_;
}

void SimPty::Close() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
}

long SimPty::Read(uint8_t* buffer, size_t size) {
  if (master_ < 0) return -1;
  const ssize_t n = ::read(master_, buffer, size);
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

bool SimPty::WriteAll(const uint8_t* data, size_t size, int timeoutMs) {
  if (master_ < 0) return false;
  constexpr int kFinishMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(master_, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    // Once part of the bytes went out the rest follows (given a reader that
    // is merely slow): a frame cut short would corrupt the next one too.
    const auto end = done > 0 ? std::max(deadline, start + std::chrono::milliseconds(kFinishMs)) : deadline;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{master_, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  return true;
}

LineSettings SimPty::GetLineSettings() const {
  LineSettings ls;
  termios t{};
  if (master_ < 0 || tcgetattr(master_, &t) != 0) return ls;
  ls.baud = SpeedToBaud(cfgetospeed(&t));
  int dataBits = 8;
  switch (t.c_cflag & CSIZE) {
    case CS5: dataBits = 5; break;
    case CS6: dataBits = 6; break;
    case CS7: dataBits = 7; break;
    default: dataBits = 8; break;
  }
  ls.bitsPerChar = 1 + dataBits + ((t.c_cflag & PARENB) ? 1 : 0) + ((t.c_cflag & CSTOPB) ? 2 : 1);
  return ls;
}

int OpenRawTty(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  MakeRaw(fd);
  return fd;
}

std::vector<uint8_t> ReadFor(int fd, size_t size, int timeoutMs) {
  std::vector<uint8_t> out;
  constexpr int kFinishMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  uint8_t buf[4096];
  while (out.size() < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    if (p.revents & (POLLERR | POLLNVAL)) break;
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, size - out.size()));
    if (n > 0) out.insert(out.end(), buf, buf + n);
    else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
  }
  return out;
}

}  // namespace sim
