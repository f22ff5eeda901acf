#include "CSeriesPort.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "AnsiText.h"
#include "BaudRates.h"
#include "CComPortTable.h"
#include "ProgramFolder.h"

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TrafficLogEntry FormatTrafficLogEntry(bool write, const uint8_t* data, int count, const std::tm& t, int ms)
{
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d:%04d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
    char header[128];
    std::snprintf(header, sizeof header, write ? "%s writeData:len:%d:" : "%s readData:len:%d:", stamp, count);
    TrafficLogEntry entry;
    entry.header = header;
    static const char* hex = "0123456789ABCDEF";
    // A write is logged with the count asked for; only bytes that exist are shown.
    for (int i = 0; data && i < count; ++i) {
        entry.bytes += hex[data[i] >> 4];
        entry.bytes += hex[data[i] & 15];
        entry.bytes += ' ';
    }
    entry.bytes += '\n';
    return entry;
}

CSeriesPort::CSeriesPort(const std::string& logPath)
{
    m_logPath = logPath.empty() ? ProgramFolder() + "/log.txt" : logPath;
    m_log.Open(m_logPath, false, CMemoryFile::kOpenAlways);
}

CSeriesPort::~CSeriesPort()
{
    Close();
    m_log.Close();
}

bool CSeriesPort::Open(int portNumber, int baudRate, int dataBits, int parity, int stopBits)
{
    m_lastOpenError = kNoError;
    if (m_open)
        return true;
    m_portNumber = portNumber;
    m_baudRate = baudRate;
    m_dataBits = dataBits;
    m_parity = parity;
    m_stopBits = stopBits;
    m_device = CComPortTable::DevicePath(portNumber);
    if (m_device.empty()) {
        m_lastOpenError = kNotFound;
        return false;
    }
    m_fd = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_lastOpenError = errno == ENOENT || errno == ENXIO || errno == ENODEV ? kNotFound
            : errno == EACCES || errno == EBUSY || errno == EPERM             ? kAccessDenied
                                                                              : kOtherError;
        return false;
    }
    // Not shared: a second open of the device is refused while we hold it.
    ::ioctl(m_fd, TIOCEXCL);

    termios tio {};
    bool ok = ::tcgetattr(m_fd, &tio) == 0;
    if (ok) {
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        tio.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
        switch (parity) {
        case 1: tio.c_cflag |= PARENB | PARODD; break;
        case 2: tio.c_cflag |= PARENB; break;
        case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
        case 4: tio.c_cflag |= PARENB | CMSPAR; break;
        default: break;
        }
        // 0 is one stop bit; one and a half does not exist here and gives two.
        if (stopBits != 0)
            tio.c_cflag |= CSTOPB;
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        const speed_t speed = BaudToSpeed(baudRate);
        ok = speed != B0 && ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0
            && ::tcsetattr(m_fd, TCSANOW, &tio) == 0;
    }
    if (!ok) {
        ::close(m_fd);
        m_fd = -1;
        m_lastOpenError = kSetupFailed;
        return false;
    }
    ::tcflush(m_fd, TCIOFLUSH);
    m_hungUp = false;
    m_open = true;
    m_writeSucceeded = 1;
    return true;
}

bool CSeriesPort::Close()
{
    if (m_open || m_fd >= 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_open = false;
        m_writeSucceeded = 0;
    }
    m_hungUp = false;
    return true;
}

int CSeriesPort::BytesWaiting()
{
    if (m_fd < 0)
        return -1;
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) != 0)
        return -1;
    // A device that has gone reports nothing waiting but hangs up on poll.
    if (waiting == 0) {
        pollfd p {m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            m_hungUp = true;
            return -1;
        }
    }
    return waiting;
}

bool CSeriesPort::WaitForInput(int timeoutMs)
{
    if (m_fd < 0)
        return false;
    const int64_t deadline = NowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        const int64_t left = deadline - NowMs();
        pollfd p {m_fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (rc > 0) {
            // A hang-up reports input at once and for ever, though nothing
            // is left to read: the line is lost, not waiting.
            int waiting = 0;
            if (::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0)
                return true;
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                m_hungUp = true;
                return false;
            }
            if (left <= 0)
                return false;
            // Woken with nothing to read: rest a moment, then wait out the rest.
            ::usleep(1000);
            continue;
        }
        if (rc < 0 && errno == EINTR)
            continue;
        return false;
    }
}

int CSeriesPort::Read(uint8_t* buffer, int maxCount)
{
    int got = 0;
    if (m_fd >= 0 && buffer && maxCount > 0) {
        int waiting = 0;
        if (::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0) {
            const int want = waiting < maxCount ? waiting : maxCount;
            ssize_t n = ::read(m_fd, buffer, static_cast<size_t>(want));
            got = n > 0 ? static_cast<int>(n) : 0;
        }
    }
    Log(false, buffer, got);
    return got;
}

int CSeriesPort::Write(const uint8_t* data, int count)
{
    int result = 0;
    if (m_fd >= 0 && data && count > 0) {
        // Stale input goes; output is left alone: a request the line has not
        // yet carried to the drive (a pseudo-terminal whose peer is slow to
        // read) would otherwise be thrown away unseen.
        ::tcflush(m_fd, TCIFLUSH);
        const int64_t deadline = NowMs() + kWriteTimeoutMs;
        int done = 0;
        while (done < count) {
            ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(count - done));
            if (n > 0) {
                done += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            const int64_t left = deadline - NowMs();
            if (left <= 0)
                break;
            pollfd p {m_fd, POLLOUT, 0};
            if (::poll(&p, 1, static_cast<int>(left)) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                break;
        }
        result = done == count ? count : 0;
    }
    m_writeSucceeded = result == count && count > 0 ? 1 : 0;
    Log(true, data, count);
    return result;
}

void CSeriesPort::Log(bool write, const uint8_t* data, int count)
{
    if (!m_log.IsOpen())
        return;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm local {};
    ::localtime_r(&secs, &local);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    const TrafficLogEntry entry = FormatTrafficLogEntry(write, data, count, local, ms);
    const int64_t size = m_log.Size();
    if (size > 0 && size + static_cast<int64_t>(entry.header.size() + entry.bytes.size()) > m_logLimit) {
        m_log.Close();
        const std::string old = m_logPath.size() > 4 && m_logPath.compare(m_logPath.size() - 4, 4, ".txt") == 0
            ? m_logPath.substr(0, m_logPath.size() - 4) + ".old.txt"
            : m_logPath + ".old";
        std::rename(m_logPath.c_str(), old.c_str());
        m_log.Open(m_logPath, false, CMemoryFile::kOpenAlways);
        if (!m_log.IsOpen())
            return;
    }
    m_log.Append(entry.header.data(), static_cast<int64_t>(entry.header.size()));
    m_log.Append(entry.bytes.data(), static_cast<int64_t>(entry.bytes.size()));
}
