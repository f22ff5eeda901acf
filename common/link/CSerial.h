#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "LinkErrors.h"

// Caller-owned completion record for an asynchronous serial operation.
// Operations given one return kIoPending at once when they cannot complete
// immediately; the caller then waits on the port itself.
struct SerialOverlapped {
  uint32_t events = 0;
};

// One serial device in raw mode. Operations set the last error and return it
// (0 on success) unless stated otherwise; every operation on a closed port
// gives kInvalidHandle. The descriptor is non-blocking; waits use poll() and
// an eventfd so that any wait can be cancelled from another thread.
class CSerial {
 public:
  static constexpr short POLLIN_EVENTS = 0x001;  // POLLIN
  // Event bits, as the rest of the program knows them.
  static constexpr uint32_t EV_RXCHAR = 0x0001;
  static constexpr uint32_t EV_RXFLAG = 0x0002;
  static constexpr uint32_t EV_ERR = 0x0080;
  static constexpr uint32_t EV_BREAK = 0x0040;
  static constexpr uint32_t kDefaultEventMask = 0xC1;  // receive, break, line error

  CSerial();
  virtual ~CSerial();
  CSerial(const CSerial&) = delete;
  CSerial& operator=(const CSerial&) = delete;

  virtual uint32_t Open(const std::string& device, uint32_t inQueue = 0, uint32_t outQueue = 0,
                        bool overlapped = false);
  virtual uint32_t Close();
  virtual uint32_t SetLineFormat(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits);
  virtual uint32_t SetEventCharacter(uint8_t character, bool adjustMask = true);
  virtual uint32_t SetEventMask(uint32_t mask);
  // Waits for a receive event (data waiting) up to timeout ms; with an
  // overlapped record on an overlapped port it does not wait.
  virtual uint32_t WaitForEvent(SerialOverlapped* overlapped = nullptr, uint32_t timeout = INFINITE_WAIT);
  virtual uint32_t SetHandshake(int mode);          // 0 none, 1 hardware, 2 software
  virtual uint32_t SetReadTimeoutMode(int mode);    // 0 non-blocking, 1 blocking
  virtual int32_t GetBaudRate();
  virtual int32_t GetByteSize();
  virtual int32_t GetParityMode();
  virtual int32_t GetStopBitMode();
  virtual int32_t GetHandshake();
  virtual uint32_t GetEventMask();
  virtual uint8_t GetEventCharacter();
  virtual uint32_t WriteText(const std::string& text, size_t* written = nullptr,
                             SerialOverlapped* overlapped = nullptr, uint32_t timeout = INFINITE_WAIT);
  // Writes all bytes or fails. A write never blocks without limit: with
  // INFINITE_WAIT the deadline is derived from the line time of the frame.
  virtual uint32_t Write(const void* data, size_t length, size_t* written = nullptr,
                         SerialOverlapped* overlapped = nullptr, uint32_t timeout = INFINITE_WAIT);
  // One write that never waits: as many bytes as the port takes at once
  // (none while its buffer is full); 0, or the error of a port that failed.
  virtual uint32_t WriteSome(const void* data, size_t length, size_t* written);
  // Reads what has arrived (non-blocking mode) or waits up to timeout ms for
  // at least one byte (blocking mode).
  virtual uint32_t Read(void* buffer, size_t length, size_t* read = nullptr,
                        SerialOverlapped* overlapped = nullptr, uint32_t timeout = INFINITE_WAIT);

  bool IsOpen() const { return m_fd >= 0; }
  bool IsOverlapped() const { return m_overlapped; }
  // True once the device reported that it has gone (hang-up or I/O error).
  bool DeviceGone() const { return m_gone; }
  uint32_t GetLastError() const { return m_lastError; }
  int Handle() const { return m_fd; }

  // Waits up to timeoutMs for bytes to read: 1 ready, 0 timed out, -1
  // cancelled, -2 device gone.
  int WaitReadable(int timeoutMs) { return m_fd < 0 ? -2 : WaitReady(POLLIN_EVENTS, timeoutMs); }

  // Wakes every wait of this port (the cancel of pending I/O).
  void CancelIo();
  // Clears the cancel so that later waits block again.
  void ResetCancel();

 protected:
  uint32_t SetError(uint32_t error) { return m_lastError = error; }
  uint32_t ErrorFromErrno(int err);
  // Waits for the descriptor to become ready; returns 1 ready, 0 timed out,
  // -1 cancelled, -2 device gone.
  int WaitReady(short events, int timeoutMs);

  // Written by the listener (reads) and by requesters (writes).
  std::atomic<uint32_t> m_lastError{0};
  int m_fd = -1;
  int m_cancelFd = -1;
  bool m_overlapped = false;
  std::atomic<bool> m_gone{false};
  uint32_t m_lastEvent = 0;
  uint32_t m_eventMask = 0;
  uint8_t m_eventChar = 0;
  int m_readMode = 0;
  int32_t m_baud = 9600;
};
