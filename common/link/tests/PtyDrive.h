#pragma once
// The far end of a pseudo-terminal, scripted byte by byte by a test: it
// reads the program's request frames and writes whatever reply the test
// wants, including broken ones.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "CCommunicationAgent.h"
#include "CModbusRTU2.h"

class PtyDrive {
 public:
  PtyDrive() {
    int slave = -1;
    char name[128] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    // Keep one slave descriptor open so the master never sees a hang-up
    // while the program has its port closed.
    slave_ = slave;
    path_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyDrive() { Unplug(); }

  const std::string& Path() const { return path_; }

  // Reads one complete request frame (by its function code's length), or an
  // empty vector when none arrives within timeoutMs.
  std::vector<uint8_t> ReadRequest(int timeoutMs = 1000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      size_t need = RequestLength();
      if (need && pending_.size() >= need) {
        std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + need);
        pending_.erase(pending_.begin(), pending_.begin() + need);
        return frame;
      }
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 5);
      uint8_t buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) pending_.insert(pending_.end(), buf, buf + n);
    }
    return {};
  }

  // Everything the program wrote within timeoutMs.
  std::vector<uint8_t> Drain(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> all = pending_;
    pending_.clear();
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 5);
      uint8_t buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) all.insert(all.end(), buf, buf + n);
    }
    return all;
  }

  void Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else usleep(100);
    }
  }

  // Closes the drive's end: the program's next write fails.
  void Unplug() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
  }

  // Helpers that build replies with a valid CRC.
  static std::vector<uint8_t> WithCrc(std::vector<uint8_t> f) {
    uint16_t crc = ModbusCrc16(f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc));
    f.push_back(static_cast<uint8_t>(crc >> 8));
    return f;
  }
  static std::vector<uint8_t> Reply03(uint8_t addr, std::vector<uint16_t> words) {
    std::vector<uint8_t> f = {addr, 0x03, static_cast<uint8_t>(words.size() * 2)};
    for (uint16_t w : words) {
      f.push_back(static_cast<uint8_t>(w >> 8));
      f.push_back(static_cast<uint8_t>(w));
    }
    return WithCrc(f);
  }
  // A 137-byte 0x7B frame (block reply or stream frame) with a valid sum.
  static std::vector<uint8_t> Frame7B(uint8_t addr, uint8_t seq, uint8_t fill) {
    std::vector<uint8_t> f = {addr, 0x7B, 0xAA, 0x0F, 0x55, 0xF0, seq};
    for (int i = 0; i < 128; ++i) f.push_back(static_cast<uint8_t>(fill + i));
    uint16_t sum = 0;
    for (uint8_t b : f) sum = static_cast<uint16_t>(sum + b);
    f.push_back(static_cast<uint8_t>(sum));
    f.push_back(static_cast<uint8_t>(sum >> 8));
    return f;
  }

 private:
  size_t RequestLength() const {
    if (pending_.size() < 2) return 0;
    switch (pending_[1]) {
      case 0x03: case 0x06: case 0x45: case 0x7B: return 8;
      case 0x10: return pending_.size() >= 7 ? 9 + pending_[6] : 0;
      default: return pending_.size();  // unknown: hand over what came
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::vector<uint8_t> pending_;
};
