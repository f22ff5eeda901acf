#include "BootDriveSim.h"

#include "BaudRates.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace bootsim {

namespace {

// Written bit by bit on purpose: the loader's table-driven CRCs are checked
// against these.
uint16_t CrcModbus(const uint8_t* p, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint16_t CrcXmodem(const uint8_t* p, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(p[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15;


const int kBaudTable[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

} // namespace

BootDriveSim::BootDriveSim(std::string linkPath) : m_linkPath(std::move(linkPath)) {}

BootDriveSim::~BootDriveSim() { Stop(); }

bool BootDriveSim::Start()
{
    if (m_running)
        return true;
    if (!CreatePty())
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_mode = m_knobs.startInBoot ? BootMode::Boot : BootMode::App;
        m_lineBaud = m_knobs.startBaud;
    }
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void BootDriveSim::Stop()
{
    if (m_running.exchange(false) && m_thread.joinable())
        m_thread.join();
    DestroyPty();
}

void BootDriveSim::Configure(const std::function<void(BootSimKnobs&)>& change)
{
    std::lock_guard<std::mutex> guard(m_lock);
    change(m_knobs);
}

BootSimKnobs BootDriveSim::Knobs() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_knobs;
}

std::vector<StoredImage> BootDriveSim::Images() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_images;
}

BootSimStats BootDriveSim::Stats() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stats;
}

BootMode BootDriveSim::Mode() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mode;
}

int BootDriveSim::LineBaud() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lineBaud;
}

bool BootDriveSim::CreatePty()
{
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return false;
    termios tio {};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::unlink(m_linkPath.c_str());
    if (::symlink(name, m_linkPath.c_str()) != 0) {
        ::close(master);
        ::close(slave);
        return false;
    }
    m_master = master;
    // Our own slave descriptor keeps the pty alive while the loader closes
    // and reopens its side.
    m_slave = slave;
    return true;
}

void BootDriveSim::DestroyPty()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    ::unlink(m_linkPath.c_str());
}

double BootDriveSim::ByteSeconds() const
{
    termios tio {};
    if (m_master < 0 || ::tcgetattr(m_master, &tio) != 0)
        return 0;
    const int rate = SpeedToBaud(::cfgetospeed(&tio));
    if (rate == 0)
        return 0;
    int bits = 1 + ((tio.c_cflag & CSIZE) == CS7 ? 7 : 8) + ((tio.c_cflag & PARENB) ? 1 : 0)
        + ((tio.c_cflag & CSTOPB) ? 2 : 1);
    return static_cast<double>(bits) / rate;
}

void BootDriveSim::AddTimer(int kind, int ms)
{
    m_timers.push_back({Clock::now() + std::chrono::milliseconds(ms), kind});
}

void BootDriveSim::CancelTimers(int kind)
{
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [kind](const Timer& t) { return t.kind == kind; }),
                   m_timers.end());
}

void BootDriveSim::Send(const std::vector<uint8_t>& bytes)
{
    if (m_master < 0)
        return;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR))
            ::usleep(1000);
        else
            return;
    }
}

void BootDriveSim::SendFrame(std::vector<uint8_t> body)
{
    uint16_t crc = CrcModbus(body.data(), body.size());
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_knobs.badReplyCrc > 0) {
            m_knobs.badReplyCrc--;
            crc ^= 0x0101;
        }
    }
    body.push_back(static_cast<uint8_t>(crc & 0xFF));
    body.push_back(static_cast<uint8_t>(crc >> 8));
    Send(body);
}

uint16_t BootDriveSim::BlockCrc(const uint8_t* payload, size_t length) const
{
    return m_now.standardCrc ? CrcXmodem(payload, length) : CrcModbus(payload, length);
}

void BootDriveSim::Run()
{
    while (m_running) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_now = m_knobs;
        }
        const auto now = Clock::now();
        RunTimers(now);
        ProcessDueBytes(now);

        // Sleep until input, the next byte on the line or the next timer.
        auto wake = now + std::chrono::milliseconds(20);
        if (!m_pending.empty())
            wake = std::min(wake, m_pending.front().second);
        for (const auto& t : m_timers)
            wake = std::min(wake, t.at);
        int timeout = static_cast<int>(
            std::chrono::duration_cast<std::chrono::microseconds>(wake - Clock::now()).count() / 1000);
        if (timeout < 0)
            timeout = 0;
        if (m_master < 0) {
            ::usleep(static_cast<useconds_t>(std::max(timeout, 1) * 1000));
            continue;
        }
        pollfd p {m_master, POLLIN, 0};
        if (::poll(&p, 1, timeout) > 0 && (p.revents & POLLIN))
            ReadInput(Clock::now());
    }
}

void BootDriveSim::ReadInput(Clock::time_point now)
{
    uint8_t buffer[4096];
    ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0)
        return;
    termios tio {};
    ::tcgetattr(m_master, &tio);
    const int ttyRate = SpeedToBaud(::cfgetospeed(&tio));
    int lineBaud;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        lineBaud = m_lineBaud;
    }
    if (ttyRate != lineBaud) {
        // The two ends disagree on the rate: what arrives is noise.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stats.badBytesDropped += static_cast<int>(n);
        return;
    }
    if (m_mode == BootMode::WaitHeader)
        CancelTimers(kTimerReady);
    const double byteSeconds = m_now.paceToBaud ? ByteSeconds() : 0.0;
    const auto byteTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(byteSeconds));
    if (m_lineFree < now)
        m_lineFree = now;
    for (ssize_t i = 0; i < n; ++i) {
        m_lineFree += byteTime;
        m_pending.emplace_back(buffer[i], m_lineFree);
    }
}

void BootDriveSim::ProcessDueBytes(Clock::time_point now)
{
    size_t due = 0;
    while (due < m_pending.size() && m_pending[due].second <= now)
        ++due;
    if (due == 0)
        return;
    for (size_t i = 0; i < due; ++i)
        m_rx.push_back(m_pending[i].first);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(due));
    Parse();
}

void BootDriveSim::RunTimers(Clock::time_point now)
{
    for (size_t i = 0; i < m_timers.size();) {
        if (m_timers[i].at > now) {
            ++i;
            continue;
        }
        const int kind = m_timers[i].kind;
        m_timers.erase(m_timers.begin() + static_cast<long>(i));
        switch (kind) {
        case kTimerReady:
            if (m_mode == BootMode::WaitHeader && m_now.sendReady) {
                Send({'C'});
                AddTimer(kTimerReady, 1000);
            }
            break;
        case kTimerEraseDone: {
            std::lock_guard<std::mutex> guard(m_lock);
            m_mode = BootMode::Data;
        }
            Send({ACK});
            break;
        case kTimerRestart: {
            const bool vanish = m_now.vanishMs != 0;
            if (vanish) {
                DestroyPty();
                m_pending.clear();
                m_rx.clear();
            }
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_mode = BootMode::Boot;
                m_lineBaud = 115200;
                m_stats.restarts++;
            }
            if (vanish && m_now.vanishMs > 0)
                AddTimer(kTimerReappear, m_now.vanishMs);
            break;
        }
        case kTimerReappear:
            CreatePty();
            break;
        default:
            break;
        }
        i = 0;
    }
}

void BootDriveSim::Parse()
{
    for (;;) {
        if (m_rx.empty())
            return;
        const BootMode mode = Mode();
        if (mode == BootMode::Erasing) {
            m_rx.clear();  // busy erasing: the boot loader hears nothing
            return;
        }
        const bool ymodem = mode == BootMode::WaitHeader || mode == BootMode::Data || mode == BootMode::WaitSecondEot
            || mode == BootMode::WaitEndHeader;
        if (ymodem && m_rx[0] == EOT) {
            m_rx.erase(m_rx.begin());
            HandlePacket(nullptr, 0);
            continue;
        }
        if (ymodem && (m_rx[0] == SOH || m_rx[0] == STX) && m_rx.size() < 3)
            return;
        if (m_rx.size() < 2)
            return;
        if (ymodem && (m_rx[0] == SOH || m_rx[0] == STX)
            && static_cast<uint8_t>(m_rx[1] + m_rx[2]) == 0xFF) {
            const size_t need = m_rx[0] == SOH ? 133 : 1029;
            if (m_rx.size() < need)
                return;
            std::vector<uint8_t> packet(m_rx.begin(), m_rx.begin() + static_cast<long>(need));
            m_rx.erase(m_rx.begin(), m_rx.begin() + static_cast<long>(need));
            HandlePacket(packet.data(), static_cast<int>(packet.size()));
            continue;
        }
        const uint8_t fn = m_rx[1];
        const size_t need = fn == 0x46 ? 11 : (fn == 0x45 || fn == 0x56) ? 8 : 0;
        if (need == 0) {
            m_rx.erase(m_rx.begin());
            continue;
        }
        if (m_rx.size() < need)
            return;
        if (CrcModbus(m_rx.data(), need) != 0 || m_rx[0] != m_now.station) {
            m_rx.erase(m_rx.begin());
            continue;
        }
        std::vector<uint8_t> frame(m_rx.begin(), m_rx.begin() + static_cast<long>(need));
        m_rx.erase(m_rx.begin(), m_rx.begin() + static_cast<long>(need));
        HandleCommand(frame.data(), static_cast<int>(frame.size()));
    }
}

bool BootDriveSim::HandleCommand(const uint8_t* f, int length)
{
    const uint8_t st = m_now.station;
    const uint8_t fn = f[1];
    const uint16_t address = static_cast<uint16_t>(f[2] << 8 | f[3]);
    const uint16_t value = static_cast<uint16_t>(f[4] << 8 | f[5]);
    BootMode mode = Mode();
    if (fn == 0x45 && address == 0x0010 && value == 0x0010) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stats.labelRequests++;
        }
        std::vector<uint8_t> body = {st, 0x45, 0x20};
        for (uint16_t w : m_now.label) {
            body.push_back(static_cast<uint8_t>(w & 0xFF));
            body.push_back(static_cast<uint8_t>(w >> 8));
        }
        if (m_now.shortLabel)
            body.pop_back();
        SendFrame(body);
        return true;
    }
    if (fn == 0x45 && address == 0x0004 && value == 0x0001) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stats.statusRequests++;
        }
        SendFrame({st, 0x45, 0x02, static_cast<uint8_t>(m_now.servoStatus >> 8),
                   static_cast<uint8_t>(m_now.servoStatus & 0xFF)});
        return true;
    }
    if (fn == 0x46 && length == 11 && address == 0x0005) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stats.jumpRequests++;
        }
        if (!m_now.answerJump)
            return true;
        SendFrame({st, 0x46, 0x00, static_cast<uint8_t>(m_now.jumpWrongAddress ? 0x06 : 0x05),
                   static_cast<uint8_t>(m_now.jumpValue >> 8), static_cast<uint8_t>(m_now.jumpValue & 0xFF)});
        if (m_now.jumpValue == 1 && !m_now.jumpWrongAddress && mode == BootMode::App)
            AddTimer(kTimerRestart, m_now.rebootDelayMs);
        return true;
    }
    if (fn == 0x56 && mode != BootMode::App) {
        if (address == 0x0001) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_stats.baudRequests++;
                m_stats.baudIndices.push_back(value);
            }
            if (!m_now.answerBaud || value > 7)
                return true;
            // The echo goes out at the old rate; from then on the boot loader
            // listens at the new one (switched first, so that a loader quick
            // to reopen at the new rate is heard).
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_lineBaud = kBaudTable[value];
            }
            SendFrame({st, 0x56, 0x00, 0x01, f[4], f[5]});
            return true;
        }
        if (address == 0x0002) {
            int request = 0;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                request = ++m_stats.formatRequests;
                m_stats.formats.emplace_back(f[4], f[5]);
            }
            if (!m_now.answerFormat || (m_now.ignoreFormatRequest != 0 && request >= m_now.ignoreFormatRequest
                                        && request < m_now.ignoreFormatRequest + 5))
                return true;
            if (f[4] == 0) {
                m_formatType = f[5];
                std::lock_guard<std::mutex> guard(m_lock);
                m_mode = BootMode::WaitHeader;
            } else {
                // Run the new program: back to the application at 115200.
                std::lock_guard<std::mutex> guard(m_lock);
                m_mode = BootMode::App;
                m_lineBaud = 115200;
            }
            SendFrame({st, 0x56, 0x00, 0x02, f[4], f[5]});
            if (f[4] == 0 && m_now.sendReady) {
                CancelTimers(kTimerReady);
                AddTimer(kTimerReady, 5);
            }
            return true;
        }
    }
    return false;
}

void BootDriveSim::HandlePacket(const uint8_t* p, int length)
{
    const BootMode mode = Mode();
    auto setMode = [this](BootMode m) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_mode = m;
    };
    auto nak = [this] {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stats.naks++;
        }
        Send({NAK});
    };
    if (!p) {  // EOT
        if (mode == BootMode::Data) {
            if (m_now.ackFirstEot)
                Send({ACK});
            setMode(BootMode::WaitSecondEot);
        } else if (mode == BootMode::WaitSecondEot) {
            Send({ACK});
            setMode(BootMode::WaitEndHeader);
        }
        return;
    }
    const int payloadSize = p[0] == SOH ? 128 : 1024;
    std::vector<uint8_t> payload(p + 3, p + 3 + payloadSize);
    const uint8_t number = p[1];
    const bool isData = mode == BootMode::Data && number != 0;
    if (isData && !m_corruptDone && m_now.corruptBlock == m_blockIndex + 1
        && number == static_cast<uint8_t>(m_expectedBlock)) {
        payload[payloadSize / 2] ^= 0x5A;  // damaged on the line
        m_corruptDone = true;
    }
    const uint16_t sent = static_cast<uint16_t>(p[3 + payloadSize] << 8 | p[4 + payloadSize]);
    if (BlockCrc(payload.data(), payload.size()) != sent) {
        nak();
        return;
    }
    if (mode == BootMode::WaitHeader && number == 0) {
        const char* text = reinterpret_cast<const char*>(payload.data());
        const size_t nameLength = strnlen(text, 128);
        m_current = StoredImage {};
        m_current.fileName.assign(text, nameLength);
        if (nameLength + 1 < 128)
            m_current.declaredSize = std::atoll(text + nameLength + 1);
        m_current.dataType = m_formatType;
        m_expectedBlock = 1;
        m_blockIndex = 0;
        m_ackDropped = m_nakDone = m_corruptDone = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stats.headers++;
            m_mode = BootMode::Erasing;
        }
        AddTimer(kTimerEraseDone, m_now.eraseMs);
        return;
    }
    if (mode == BootMode::WaitEndHeader && number == 0) {
        if (std::all_of(payload.begin(), payload.end(), [](uint8_t b) { return b == 0; })) {
            // The header declared the image's size: a batch that ends before
            // all of it arrived leaves no image, only the erased flash.
            const bool whole = m_current.declaredSize > 0
                && m_current.data.size() >= static_cast<size_t>(m_current.declaredSize);
            if (whole)
                m_current.data.resize(static_cast<size_t>(m_current.declaredSize));
            std::lock_guard<std::mutex> guard(m_lock);
            if (whole)
                m_images.push_back(m_current);
            else
                m_stats.incompleteImages++;
            m_stats.batchesEnded++;
            m_mode = BootMode::Boot;
        }
        return;  // the end of the batch is not answered by the sender's variant
    }
    if (mode != BootMode::Data) {
        nak();
        return;
    }
    if (number == static_cast<uint8_t>(m_expectedBlock)) {
        if (!m_nakDone && m_now.nakBlock == m_blockIndex + 1) {
            m_nakDone = true;
            nak();
            return;
        }
        m_current.data.insert(m_current.data.end(), payload.begin(), payload.end());
        m_blockIndex++;
        m_expectedBlock = (m_expectedBlock + 1) & 0xFF;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stats.blocks++;
        }
        if (!m_ackDropped && m_now.dropAckOfBlock == m_blockIndex) {
            m_ackDropped = true;
            return;
        }
        Send({ACK});
        return;
    }
    if (number == static_cast<uint8_t>(m_expectedBlock - 1)) {
        // The sender did not hear our ACK and repeats the block.
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stats.repeatedBlocks++;
        }
        Send({ACK});
        return;
    }
    nak();
}

} // namespace bootsim
