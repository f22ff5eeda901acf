#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bootsim {

// The label boot-sim states unless told otherwise: company 1, product line
// 1, the DD2 series (2), its ECAT model (model code 2), MCU 1 and FPGA 1,
// as the shipped product catalogue names them.
inline constexpr std::array<uint16_t, 16> kShippedLabel {1, 1, 2, 2, 1, 1};

// What the simulated drive does, and the faults it plays. Change with
// BootDriveSim::Configure at any time; the serving thread reads a copy per
// event.
struct BootSimKnobs {
    uint8_t station = 1;
    // Electronic label words (company, line, series, model, MCU, FPGA, ...).
    std::array<uint16_t, 16> label {1, 1, 1, 1, 1, 1};
    bool shortLabel = false;        // answer the label with 36 bytes
    uint16_t servoStatus = 0x0300;  // 0x0300 = ready for the boot loader
    bool answerJump = true;         // false: the jump request is never answered
    uint16_t jumpValue = 1;         // value echoed by the jump reply (1 = accepted)
    bool jumpWrongAddress = false;  // reply bytes 2-3 other than 00 05
    int rebootDelayMs = 20;         // from the jump reply to the restart
    int vanishMs = 300;             // the port is gone this long at the restart; < 0: it never comes back
    bool answerBaud = true;         // false: SetBootBaudRate is never echoed
    bool answerFormat = true;       // false: SetRequestFormat is never echoed
    int ignoreFormatRequest = 0;    // N > 0: format requests N to N+4 (one command's tries) go unanswered
    bool sendReady = true;          // false: no 'C' before the header
    int eraseMs = 100;              // flash erase between header and its ACK
    int dropAckOfBlock = 0;         // data block (1, 2, ...) whose first ACK is lost
    int nakBlock = 0;               // data block answered once with NAK
    int corruptBlock = 0;           // data block whose first copy arrives damaged
    bool ackFirstEot = true;        // false: the first EOT is never answered
    bool paceToBaud = true;         // bytes arrive at the line rate of the tty settings
    bool standardCrc = false;       // check blocks with CRC-16/XMODEM instead of the drive's CRC
    int badReplyCrc = 0;            // the next N command replies carry a wrong CRC
    bool startInBoot = false;       // Start() in the boot loader instead of the application
    int startBaud = 115200;         // the line rate the drive listens at after Start()
};

// One image received by the boot loader.
struct StoredImage {
    std::string fileName;
    int64_t declaredSize = 0;
    uint8_t dataType = 0;
    std::vector<uint8_t> data;
};

// What has been asked of the drive so far.
struct BootSimStats {
    int labelRequests = 0, statusRequests = 0, jumpRequests = 0, baudRequests = 0, formatRequests = 0;
    std::vector<std::pair<uint8_t, uint8_t>> formats;  // (run flag, data type) in order
    std::vector<int> baudIndices;
    int headers = 0, blocks = 0, repeatedBlocks = 0, naks = 0, badBytesDropped = 0, restarts = 0;
    int batchesEnded = 0;      // transfers closed with the empty header
    int incompleteImages = 0;  // of those, ended before the declared size arrived (not stored)
};

enum class BootMode { App, Boot, WaitHeader, Erasing, Data, WaitSecondEot, WaitEndHeader };

// A drive with its application and its boot loader on a pseudo-terminal.
// The loader opens LinkPath(), a symbolic link to the current pty slave; at
// the restart into the boot loader the pty goes away and comes back under
// a new name, as a USB adapter does.
class BootDriveSim {
public:
    // linkPath: where the link to the pty is kept (its folder must exist).
    explicit BootDriveSim(std::string linkPath);
    ~BootDriveSim();
    BootDriveSim(const BootDriveSim&) = delete;
    BootDriveSim& operator=(const BootDriveSim&) = delete;

    bool Start();
    void Stop();
    const std::string& LinkPath() const { return m_linkPath; }

    void Configure(const std::function<void(BootSimKnobs&)>& change);
    BootSimKnobs Knobs() const;
    std::vector<StoredImage> Images() const;
    BootSimStats Stats() const;
    BootMode Mode() const;
    int LineBaud() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        Clock::time_point at;
        int kind;
    };
    enum TimerKind { kTimerReady = 1, kTimerEraseDone, kTimerRestart, kTimerReappear };

    bool CreatePty();
    void DestroyPty();
    void Run();
    void ReadInput(Clock::time_point now);
    void ProcessDueBytes(Clock::time_point now);
    void RunTimers(Clock::time_point now);
    void Parse();
    bool HandleCommand(const uint8_t* frame, int length);
    void HandlePacket(const uint8_t* packet, int length);
    void Send(const std::vector<uint8_t>& bytes);
    void SendFrame(std::vector<uint8_t> body);  // appends the CRC
    void AddTimer(int kind, int ms);
    void CancelTimers(int kind);
    uint16_t BlockCrc(const uint8_t* payload, size_t length) const;
    double ByteSeconds() const;

    std::string m_linkPath;
    int m_master = -1, m_slave = -1;
    std::thread m_thread;
    std::atomic<bool> m_running {false};

    mutable std::mutex m_lock;  // knobs, images, stats, mode
    BootSimKnobs m_knobs;
    BootSimKnobs m_now;  // copy for the event in progress
    std::vector<StoredImage> m_images;
    BootSimStats m_stats;
    BootMode m_mode = BootMode::App;
    int m_lineBaud = 115200;

    std::vector<std::pair<uint8_t, Clock::time_point>> m_pending;  // bytes on the line
    Clock::time_point m_lineFree {};
    std::vector<uint8_t> m_rx;
    std::vector<Timer> m_timers;

    StoredImage m_current;
    uint8_t m_formatType = 0;
    int m_expectedBlock = 1;
    int m_blockIndex = 0;  // data blocks accepted so far
    bool m_ackDropped = false, m_nakDone = false, m_corruptDone = false;
};

} // namespace bootsim
