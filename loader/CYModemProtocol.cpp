#include "CYModemProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "AnsiText.h"
#include "Crc16.h"

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Length of the longest prefix of a GBK text that fits in limit bytes without
// splitting a two-byte character.
size_t GbkPrefix(const std::string& text, size_t limit)
{
    size_t i = 0;
    while (i < text.size()) {
        const size_t step = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

} // namespace

CYModemProtocol::CYModemProtocol(ICallbackEvent* callback, BlockCrc crc) : m_callback(callback), m_crc(crc) {}

void CYModemProtocol::AppendCrc(std::vector<uint8_t>& packet, const uint8_t* payload, size_t length) const
{
    const uint16_t crc = m_crc == BlockCrc::Drive ? ModbusCrc16(payload, length) : XmodemCrc16(payload, length);
    packet.push_back(static_cast<uint8_t>(crc >> 8));
    packet.push_back(static_cast<uint8_t>(crc & 0xFF));
}

std::vector<uint8_t> CYModemProtocol::BuildBlock0(const uint8_t* payload)
{
    m_blockNumber = 0;
    std::vector<uint8_t> packet = {SOH, 0x00, 0xFF};
    packet.insert(packet.end(), payload, payload + 128);
    AppendCrc(packet, payload, 128);
    return packet;
}

std::vector<uint8_t> CYModemProtocol::BuildHeaderPacket(const std::string& fileName, int64_t size)
{
    char sizeText[16];
    std::snprintf(sizeText, sizeof sizeText, "%ld", static_cast<long>(static_cast<int32_t>(size & 0xFFFFFFFF)));
    const std::string ansi = Utf8ToAnsi(fileName);
    const size_t sizeLength = std::strlen(sizeText);
    const size_t nameLength = GbkPrefix(ansi, 128 - 2 - sizeLength);
    uint8_t payload[128] = {};
    std::memcpy(payload, ansi.data(), nameLength);
    std::memcpy(payload + nameLength + 1, sizeText, sizeLength);
    return BuildBlock0(payload);
}

std::vector<uint8_t> CYModemProtocol::BuildEmptyHeaderPacket()
{
    const uint8_t payload[128] = {};
    return BuildBlock0(payload);
}

std::vector<uint8_t> CYModemProtocol::BuildDataPacket(const uint8_t* data, int count)
{
    ++m_blockNumber;
    const size_t blockSize = count <= 128 ? 128 : 1024;
    const auto number = static_cast<uint8_t>(m_blockNumber & 0xFF);
    std::vector<uint8_t> packet = {count <= 128 ? SOH : STX, number, static_cast<uint8_t>(0xFF - number)};
    packet.insert(packet.end(), data, data + count);
    packet.resize(3 + blockSize, 0x1A);
    AppendCrc(packet, packet.data() + 3, blockSize);
    return packet;
}

bool CYModemProtocol::YModemWaitReply(IPort* port, uint8_t expected, int timeoutMs)
{
    return WaitReplyOf(port, expected, expected, timeoutMs) == expected;
}

int CYModemProtocol::WaitReplyOf(IPort* port, uint8_t expected, uint8_t alternative, int timeoutMs,
                                 std::vector<uint8_t>* rest)
{
    const int64_t start = NowMs();
    uint8_t buffer[200];
    for (;;) {
        int got = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            // Wake as soon as a byte arrives instead of polling on a fixed period.
            const int64_t left = timeoutMs - (NowMs() - start);
            if (port->WaitForInput(left > 0 ? static_cast<int>(left) : 0))
                got = port->Read(buffer, static_cast<int>(sizeof buffer));
            else if (port->HungUp())
                return -1;  // the line is lost: no reply will come
            else if (left > 0)
                // The device has gone (the wait returns at once): nothing
                // will arrive, but the time-out still runs its course.
                std::this_thread::sleep_for(std::chrono::milliseconds(left < 10 ? left : 10));
        }
        // Only the first byte of a read counts; the rest is dropped.
        if (got > 0 && (buffer[0] == expected || buffer[0] == alternative)) {
            if (rest)
                rest->assign(buffer + 1, buffer + got);
            return buffer[0];
        }
        if (NowMs() - start >= timeoutMs)
            return -1;
    }
}

bool CYModemProtocol::WriteUpTo5(IPort* port, const std::vector<uint8_t>& packet)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const int length = static_cast<int>(packet.size());
    for (int i = 0; i < kWriteAttempts; ++i)
        if (port->Write(packet.data(), length) >= length)
            return true;
    return false;
}

bool CYModemProtocol::YModemSendHeader(IPort* port, const std::string& fileName, int64_t size)
{
    if (fileName.empty())
        return false;
    m_blockNumber = 0;
    if (!YModemWaitReply(port, CRC_REQUEST, kReadyWaitMs))
        return false;
    if (!WriteUpTo5(port, BuildHeaderPacket(fileName, size)))
        return false;
    if (m_crc == BlockCrc::Drive)
        return YModemWaitReply(port, ACK, kEraseWaitMs);
    // The published protocol: after the header's ACK the receiver asks for
    // the data with 'C' (often in the same read).
    std::vector<uint8_t> rest;
    if (WaitReplyOf(port, ACK, ACK, kEraseWaitMs, &rest) != ACK)
        return false;
    return std::find(rest.begin(), rest.end(), CRC_REQUEST) != rest.end()
        || YModemWaitReply(port, CRC_REQUEST, kReadyWaitMs);
}

bool CYModemProtocol::YModemSendBlock(const uint8_t* data, int count, IPort* port)
{
    const std::vector<uint8_t> packet = BuildDataPacket(data, count);
    for (int attempt = 0; attempt < kBlockAttempts; ++attempt) {
        if (!WriteUpTo5(port, packet))
            return false;
        if (YModemWaitReply(port, ACK, kBlockWaitMs))
            return true;
    }
    return false;
}

bool CYModemProtocol::YModemFinish(IPort* port)
{
    if (m_crc == BlockCrc::Standard)
        return FinishStandard(port);
    const std::vector<uint8_t> eot = {EOT};
    if (!WriteUpTo5(port, eot))
        return false;
    if (!YModemWaitReply(port, ACK, kBlockWaitMs))
        return false;
    if (port->Write(eot.data(), 1) <= 0)
        return false;
    if (!YModemWaitReply(port, ACK, kBlockWaitMs))
        return false;
    const std::vector<uint8_t> last = BuildEmptyHeaderPacket();
    return port->Write(last.data(), static_cast<int>(last.size())) > 0;
}

// The end of a transfer as the published protocol has it: EOT, answered by
// ACK, or by NAK and then a second EOT that is acknowledged; then the
// receiver asks for the next file with 'C' and the empty header ends the
// batch, acknowledged as well.
bool CYModemProtocol::FinishStandard(IPort* port)
{
    const std::vector<uint8_t> eot = {EOT};
    if (!WriteUpTo5(port, eot))
        return false;
    // The receiver's 'C' may come in the same read as its ACK.
    std::vector<uint8_t> rest;
    const int answer = WaitReplyOf(port, ACK, NAK, kBlockWaitMs, &rest);
    if (answer == NAK) {
        rest.clear();
        if (!WriteUpTo5(port, eot) || WaitReplyOf(port, ACK, ACK, kBlockWaitMs, &rest) != ACK)
            return false;
    } else if (answer != ACK) {
        return false;
    }
    const bool ready = std::find(rest.begin(), rest.end(), CRC_REQUEST) != rest.end();
    if (!ready && !YModemWaitReply(port, CRC_REQUEST, kReadyWaitMs))
        return false;
    if (!WriteUpTo5(port, BuildEmptyHeaderPacket()))
        return false;
    return YModemWaitReply(port, ACK, kBlockWaitMs);
}

bool CYModemProtocol::YModemSendFile(int64_t size, IPort* port, const std::string& fileName, const uint8_t* data)
{
    bool result = false;
    if (port && !fileName.empty() && data && size > 0 && m_callback) {
        m_callback->Notify(ICallbackEvent::kStepOrError, ICallbackEvent::kStep, 19);
        if (!YModemSendHeader(port, fileName, size)) {
            m_callback->Notify(ICallbackEvent::kStepOrError, ICallbackEvent::kError, 21);
        } else {
            m_callback->Notify(ICallbackEvent::kStepOrError, ICallbackEvent::kStep, 20);
            result = true;
            int64_t position = 0;
            while (position < size) {
                const int chunk = static_cast<int>(size - position < 1024 ? size - position : 1024);
                if (m_callback->IsQuit()) {
                    // Stopped between blocks: the image is incomplete, so the
                    // transfer must not count as delivered.
                    result = false;
                    break;
                }
                if (!YModemSendBlock(data + position, chunk, port)) {
                    result = false;
                    break;
                }
                const int percent = static_cast<int>(static_cast<double>(position) / static_cast<double>(size) * 100.0);
                m_callback->Notify(ICallbackEvent::kProgress, 0, percent);
                position += chunk;
            }
        }
    }
    if (!port)
        return false;
    if (!YModemFinish(port))
        return false;
    return result;
}
