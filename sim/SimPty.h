// The drive's end of a pseudo-terminal: the master side of an openpty pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Line settings the program set on its end of the pty.
struct LineSettings {
  int baud = 0;          // bits per second, 0 when unknown
  int bitsPerChar = 10;  // start + data + parity + stop bits
};

class SimPty {
 public:
  SimPty() = default;
  ~SimPty();
  SimPty(const SimPty&) = delete;
  SimPty& operator=(const SimPty&) = delete;

  // Opens a new pair and returns the slave path. The slave is put in raw
  // mode and kept open here too, so the master never reads EIO while the
  // program has the port closed. Throws std::system_error on failure.
  std::string Open();
  // Closes both ends; the program's end then reads EOF/EIO and writes fail.
  void Close();
  bool IsOpen() const { return master_ >= 0; }
  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

  // Non-blocking read of what has arrived: bytes read, 0 when none, -1 on error.
  long Read(uint8_t* buffer, size_t size);
  // Writes all bytes, waiting up to timeoutMs for room (at least a second once
  // some of them went out: never half a frame). False on error or time-out.
  bool WriteAll(const uint8_t* data, size_t size, int timeoutMs = 1000);
  bool WriteAll(const std::vector<uint8_t>& data, int timeoutMs = 1000) {
    return WriteAll(data.data(), data.size(), timeoutMs);
  }
  // The line format the program set on the slave (tcgetattr on the master).
  LineSettings GetLineSettings() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// Opens a tty path in raw mode, non-blocking, as a program's serial port
// would (for tests and tools). Returns the fd or -1.
int OpenRawTty(const std::string& path);

// Reads from fd until `size` bytes have arrived or timeoutMs has passed.
std::vector<uint8_t> ReadFor(int fd, size_t size, int timeoutMs);

}  // namespace sim
