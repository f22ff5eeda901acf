#include "CSerial.h"

#include "BaudRates.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {



int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CSerial::CSerial() = default;

CSerial::~CSerial() { Close(); }

uint32_t CSerial::ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return SetError(linkerr::kFileNotFound);
    case EACCES:
    case EPERM:
    case EBUSY:
    case EIO:
    case ENXIO:
    case ENODEV:
      if (err == EIO || err == ENXIO || err == ENODEV) m_gone = true;
      return SetError(linkerr::kAccessDenied);
    case EINVAL: return SetError(linkerr::kInvalidParameter);
    default: return SetError(linkerr::kGenFailure);
  }
}

uint32_t CSerial::Open(const std::string& device, uint32_t inQueue, uint32_t outQueue, bool overlapped) {
  if (m_fd >= 0) return SetError(linkerr::kAlreadyInitialized);
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  // No sharing: a second opener of the same device is refused.
  if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
    // Not every device supports exclusive mode; that is not fatal.
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    int err = errno;
    ::close(fd);
    return ErrorFromErrno(err == ENOTTY ? EINVAL : err);
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &tio);
  m_cancelFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  m_fd = fd;
  m_overlapped = overlapped;
  m_gone = false;
  m_readMode = 0;
  (void)inQueue;
  (void)outQueue;
  m_eventMask = kDefaultEventMask;
  return SetError(0);
}

uint32_t CSerial::Close() {
  if (m_fd < 0) return SetError(linkerr::kSuccess);
  ::close(m_fd);
  m_fd = -1;
  if (m_cancelFd >= 0) ::close(m_cancelFd);
  m_cancelFd = -1;
  m_eventMask = 0;
  return SetError(0);
}

uint32_t CSerial::SetLineFormat(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits) {
  if (m_fd < 0) return SetError(linkerr::kInvalidHandle);
  termios tio{};
  if (::tcgetattr(m_fd, &tio) != 0) return ErrorFromErrno(errno);
  speed_t speed = BaudToSpeed(baud);
  if (speed == B0) return SetError(linkerr::kInvalidParameter);
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  switch (dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
  }
  if (parity == 1) tio.c_cflag |= PARENB | PARODD;
  if (parity == 2) tio.c_cflag |= PARENB;
  if (stopBits == 2) tio.c_cflag |= CSTOPB;
  if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) return ErrorFromErrno(errno);
  m_baud = baud;
  return SetError(0);
}

uint32_t CSerial::SetEventCharacter(uint8_t character, bool adjustMask) {
  if (m_fd < 0) return SetError(linkerr::kInvalidHandle);
  m_eventChar = character;
  if (adjustMask) m_eventMask |= EV_RXFLAG;
  return SetError(0);
}

uint32_t CSerial::SetEventMask(uint32_t mask) {
  if (m_fd < 0) return SetError(linkerr::kInvalidHandle);
  m_eventMask = mask;
  return SetError(0);
}

int CSerial::WaitReady(short events, int timeoutMs) {
  pollfd fds[2] = {{m_fd, events, 0}, {m_cancelFd, POLLIN, 0}};
  int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  for (;;) {
    int wait = -1;
    if (deadline >= 0) {
      int64_t left = deadline - NowMs();
      wait = left < 0 ? 0 : static_cast<int>(left);
    }
    int n = ::poll(fds, 2, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -2;
    }
    if (n == 0) return 0;
    if (fds[1].revents & POLLIN) return -1;
    if (fds[0].revents & (POLLERR | POLLNVAL)) {
      m_gone = true;
      return -2;
    }
    if (fds[0].revents & events) return 1;
    if (fds[0].revents & POLLHUP) {
      m_gone = true;
      return -2;
    }
  }
}

uint32_t CSerial::WaitForEvent(SerialOverlapped* overlapped, uint32_t timeout) {
  if (m_fd < 0) return SetError(linkerr::kInvalidHandle);
  if (!m_overlapped && (overlapped || timeout != INFINITE_WAIT)) return SetError(linkerr::kInvalidFunction);
  int r = WaitReady(POLLIN, overlapped ? 0 : (timeout == INFINITE_WAIT ? -1 : static_cast<int>(timeout)));
  if (r == 1) {
    m_lastEvent = EV_RXCHAR;
    if (overlapped) overlapped->events = EV_RXCHAR;
    return SetError(0);
  }
  if (r == 0) return SetError(overlapped ? linkerr::kIoPending : linkerr::kTimeout);
  if (r == -1) return SetError(linkerr::kTimeout);
  return SetError(linkerr::kAccessDenied);
}

uint32_t CSerial::SetHandshake(int mode) {
  if (m_fd < 0) return SetError(linkerr::kInvalidHandle);
  termios tio{};
  if (::tcgetattr(m_fd, &tio) != 0) return ErrorFromErrno(errno);
  tio.c_cflag &= ~CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF);
  switch (mode) {
    case 0: break;
    case 1: tio.c_cflag |= CRTSCTS; break;
    case 2: tio.c_iflag |= IXON | IXOFF; break;
    default: return SetError(linkerr::kInvalidArg);
  }
  if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) return ErrorFromErrno(errno);
  return SetError(0);
}

uint32_t CSerial::SetReadTimeoutMode(int mode) {
  if (m_fd < 0) return SetError(linkerr::kInvalidHandle);
  if (mode != 0 && mode != 1) return SetError(linkerr::kInvalidArg);
  m_readMode = mode;
  return SetError(0);
}

int32_t CSerial::GetBaudRate() {
  termios tio{};
  if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) {
    SetError(linkerr::kInvalidHandle);
    return -1;
  }
  int baud = SpeedToBaud(::cfgetospeed(&tio));
  return baud ? baud : -1;
}

int32_t CSerial::GetByteSize() {
  termios tio{};
  if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) {
    SetError(linkerr::kInvalidHandle);
    return -1;
  }
  switch (tio.c_cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

int32_t CSerial::GetParityMode() {
  termios tio{};
  if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) {
    SetError(linkerr::kInvalidHandle);
    return -1;
  }
  if (!(tio.c_cflag & PARENB)) return 0;
  return (tio.c_cflag & PARODD) ? 1 : 2;
}

int32_t CSerial::GetStopBitMode() {
  termios tio{};
  if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) {
    SetError(linkerr::kInvalidHandle);
    return -1;
  }
  return (tio.c_cflag & CSTOPB) ? 2 : 0;
}

int32_t CSerial::GetHandshake() {
  termios tio{};
  if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0) {
    SetError(linkerr::kInvalidHandle);
    return -1;
  }
  if (tio.c_cflag & CRTSCTS) return 1;
  if ((tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF)) return 2;
  return 0;
}

uint32_t CSerial::GetEventMask() { return m_fd < 0 ? 0 : m_eventMask; }

uint8_t CSerial::GetEventCharacter() { return m_fd < 0 ? 0 : m_eventChar; }

uint32_t CSerial::WriteText(const std::string& text, size_t* written, SerialOverlapped* overlapped,
                            uint32_t timeout) {
  return Write(text.data(), text.size(), written, overlapped, timeout);
}

uint32_t CSerial::Write(const void* data, size_t length, size_t* written, SerialOverlapped* overlapped,
                        uint32_t timeout) {
  if (written) *written = 0;
  if (m_fd < 0) return SetError(linkerr::kInvalidHandle);
  if (!m_overlapped && (overlapped || timeout != INFINITE_WAIT)) return SetError(linkerr::kInvalidFunction);
  if (timeout == INFINITE_WAIT) {
    // Twice the line time of the frame (11 bits a byte) plus a margin.
    int64_t lineMs = static_cast<int64_t>(length) * 11 * 1000 / (m_baud > 0 ? m_baud : 9600);
    timeout = static_cast<uint32_t>(500 + 2 * lineMs);
  }
  int64_t deadline = NowMs() + timeout;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::write(m_fd, p + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (written) *written = done;
      return ErrorFromErrno(errno);
    }
    int64_t left = deadline - NowMs();
    if (left <= 0) {
      if (written) *written = done;
      return SetError(linkerr::kTimeout);
    }
    int r = WaitReady(POLLOUT, static_cast<int>(left));
    if (r == -2) {
      if (written) *written = done;
      return SetError(linkerr::kAccessDenied);
    }
    if (r == -1) {
      if (written) *written = done;
      return SetError(linkerr::kTimeout);
    }
  }
  if (written) *written = done;
  return SetError(0);
}

uint32_t CSerial::WriteSome(const void* data, size_t length, size_t* written) {
  if (written) *written = 0;
  if (m_fd < 0) return SetError(linkerr::kInvalidHandle);
  for (;;) {
    const ssize_t n = ::write(m_fd, data, length);
    if (n >= 0) {
      if (written) *written = static_cast<size_t>(n);
      return SetError(0);
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return SetError(0);
    return ErrorFromErrno(errno);
  }
}

uint32_t CSerial::Read(void* buffer, size_t length, size_t* read, SerialOverlapped* overlapped, uint32_t timeout) {
  if (read) *read = 0;
  if (m_fd < 0) return SetError(linkerr::kInvalidHandle);
  if (!m_overlapped && (overlapped || timeout != INFINITE_WAIT)) return SetError(linkerr::kInvalidFunction);
  for (;;) {
    ssize_t n = ::read(m_fd, buffer, length);
    if (n > 0) {
      if (read) *read = static_cast<size_t>(n);
      return SetError(0);
    }
    // A raw tty with no data waiting reads 0 bytes (or EAGAIN); a tty whose
    // other side has gone fails with EIO.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return ErrorFromErrno(errno);
    if (m_readMode == 0) return SetError(0);
    int r = WaitReady(POLLIN, timeout == INFINITE_WAIT ? -1 : static_cast<int>(timeout));
    if (r == 0) return SetError(linkerr::kTimeout);
    if (r == -1) return SetError(linkerr::kTimeout);
    if (r == -2) return SetError(linkerr::kAccessDenied);
  }
}

void CSerial::CancelIo() {
  if (m_cancelFd >= 0) {
    uint64_t one = 1;
    (void)!::write(m_cancelFd, &one, sizeof one);
  }
}

void CSerial::ResetCancel() {
  if (m_cancelFd >= 0) {
    uint64_t value;
    (void)!::read(m_cancelFd, &value, sizeof value);
  }
}
