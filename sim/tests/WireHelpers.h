// Small helpers for tests that talk to the simulated drive with raw frames.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Crc16.h"
#include "SimPty.h"

namespace simtest {

// A program's end of the line: the pty slave opened raw.
class Port {
 public:
  explicit Port(const std::string& path) : fd_(sim::OpenRawTty(path)) {}
  ~Port() {
    if (fd_ >= 0) ::close(fd_);
  }
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  bool Send(const std::vector<uint8_t>& frame) {
    return ::write(fd_, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
  }
  std::vector<uint8_t> Read(size_t n, int timeoutMs = 500) { return sim::ReadFor(fd_, n, timeoutMs); }
  // Everything that arrives within timeoutMs.
  std::vector<uint8_t> Drain(int timeoutMs) { return sim::ReadFor(fd_, 1 << 20, timeoutMs); }
  // Sends a request and reads up to n reply bytes.
  std::vector<uint8_t> Ask(const std::vector<uint8_t>& frame, size_t n, int timeoutMs = 500) {
    Send(frame);
    return Read(n, timeoutMs);
  }

 private:
  int fd_;
};

inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> f) {
  AppendModbusCrc(f);
  return f;
}

inline std::vector<uint8_t> Read03(uint8_t a, uint16_t reg, uint16_t n) {
  return WithCrc({a, 0x03, uint8_t(reg >> 8), uint8_t(reg), uint8_t(n >> 8), uint8_t(n)});
}

inline std::vector<uint8_t> Write06(uint8_t a, uint16_t reg, uint16_t v) {
  return WithCrc({a, 0x06, uint8_t(reg >> 8), uint8_t(reg), uint8_t(v >> 8), uint8_t(v)});
}

// 0x10 with the data bytes exactly as given.
inline std::vector<uint8_t> Write10(uint8_t a, uint16_t start, const std::vector<uint8_t>& data) {
  const uint16_t n = static_cast<uint16_t>(data.size() / 2);
  std::vector<uint8_t> f{a, 0x10, uint8_t(start >> 8), uint8_t(start), uint8_t(n >> 8), uint8_t(n), uint8_t(data.size())};
  f.insert(f.end(), data.begin(), data.end());
  return WithCrc(f);
}

inline std::vector<uint8_t> BlockRead(uint8_t a, uint16_t index) {
  return WithCrc({a, 0x7B, 0xAD, uint8_t(index & 0xFF), uint8_t(index >> 8), 0x40});
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back(static_cast<uint8_t>(x));
  return v;
}

}  // namespace simtest
