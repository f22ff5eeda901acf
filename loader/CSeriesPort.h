#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "CMemoryFile.h"
#include "IPort.h"

// Serial port of the loader on a tty device, with the traffic log in which
// every read and write is recorded.
class CSeriesPort : public IPort {
public:
    enum OpenError { kNoError = 0, kNotFound = 1, kAccessDenied = 2, kOtherError = 3, kSetupFailed = 4 };

    // The traffic log is log.txt in the program folder unless a path is given.
    explicit CSeriesPort(const std::string& logPath = {});
    ~CSeriesPort() override;
    CSeriesPort(const CSeriesPort&) = delete;
    CSeriesPort& operator=(const CSeriesPort&) = delete;

    bool Open(int portNumber, int baudRate, int dataBits, int parity, int stopBits) override;
    bool Close() override;
    bool IsOpen() const override { return m_open; }
    int Read(uint8_t* buffer, int maxCount) override;
    int Write(const uint8_t* data, int count) override;
    int BytesWaiting() override;
    bool WaitForInput(int timeoutMs) override;
    bool HungUp() const override { return m_hungUp; }

    // The traffic log is kept below this size: past it, log.txt becomes
    // log.old.txt (replacing an older one) and a new log.txt is begun.
    static constexpr int64_t kLogLimitBytes = 8 * 1024 * 1024;
    void SetLogLimit(int64_t bytes) { m_logLimit = bytes; }
    std::string LogPath() const { return m_logPath; }

    int LastOpenError() const { return m_lastOpenError; }
    int WriteSucceeded() const { return m_writeSucceeded; }
    int BaudRate() const { return m_baudRate; }
    std::string DevicePath() const { return m_device; }

    static constexpr int kWriteTimeoutMs = 5000;

private:
    void Log(bool write, const uint8_t* data, int count);
    void MarkGoneOnError(int err);

    int m_writeSucceeded = 0;
    bool m_open = false;
    int m_portNumber = 0, m_baudRate = 0, m_dataBits = 8, m_parity = 0, m_stopBits = 2;
    int m_fd = -1;
    bool m_hungUp = false;
    std::string m_logPath;
    int64_t m_logLimit = kLogLimitBytes;
    int m_lastOpenError = kNoError;
    std::string m_device;
    CMemoryFile m_log;
};

// One traffic-log entry: "YYYY-MM-DD hh:mm:ss:mmmm readData:len:N:" (or
// writeData), then every byte as two upper-case hex digits and a blank, then
// a line feed. The header and the bytes are returned apart, as they are
// appended to the log.
struct TrafficLogEntry {
    std::string header;
    std::string bytes;
};
TrafficLogEntry FormatTrafficLogEntry(bool write, const uint8_t* data, int count, const std::tm& localTime,
                                      int milliseconds);
