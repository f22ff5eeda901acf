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
