#include "LoaderModbusRTU.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Crc16.h"

namespace {

void AppendCrc(uint8_t* frame, int length)
{
    const uint16_t crc = ModbusCrc16(frame, static_cast<size_t>(length));
    frame[length] = static_cast<uint8_t>(crc & 0xFF);
    frame[length + 1] = static_cast<uint8_t>(crc >> 8);
}

} // namespace

void CModbusRTU::BuildFrame8(uint8_t station, uint8_t function, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5,
                             uint8_t* frame)
{
    frame[0] = station;
    frame[1] = function;
    frame[2] = b2;
    frame[3] = b3;
    frame[4] = b4;
    frame[5] = b5;
    AppendCrc(frame, 6);
}

int CModbusRTU::BuildJumpFrame(uint8_t station, uint8_t* frame)
{
    const uint8_t body[] = {station, 0x46, 0x00, 0x05, 0x00, 0x01, 0x02, 0x00, 0x01};
    std::memcpy(frame, body, sizeof body);
    AppendCrc(frame, 9);
    return 11;
}

bool CModbusRTU::WaitRxBytes(IPort* port, int count)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    for (;;) {
        const int waiting = port->BytesWaiting();
        if (waiting < 0)
            return false;
        if (waiting >= count)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        if (waiting == 0)
            port->WaitForInput(static_cast<int>(left));  // wakes on the first byte
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

template <typename Accept>
bool CModbusRTU::Exchange(IPort* port, const uint8_t* request, int requestLength, int replyLength,
                          const uint16_t* tries, bool stopOnShortWrite, uint8_t* reply, Accept accept)
{
    if (!port || !tries)
        return false;
    const int count = *tries;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (int attempt = 0; attempt < count; ++attempt) {
        if (port->Write(request, requestLength) < requestLength) {
            if (stopOnShortWrite)
                return false;
            continue;
        }
        WaitRxBytes(port, replyLength);
        if (port->Read(reply, replyLength) < replyLength)
            continue;
        if (ModbusCrc16(reply, static_cast<size_t>(replyLength)) != 0)
            continue;
        if (accept(reply))
            return true;
    }
    return false;
}

bool CModbusRTU::ReadElectronicLabel(IPort* port, uint8_t station, const uint16_t* tries, uint8_t* label,
                                     int* byteCount)
{
    uint8_t request[8];
    BuildFrame8(station, 0x45, 0x00, 0x10, 0x00, 0x10, request);
    uint8_t reply[37];
    if (!Exchange(port, request, 8, 37, tries, true, reply,
                  [](const uint8_t* r) { return r[1] == 0x45 && r[2] == 0x20; }))
        return false;
    if (label)
        std::memcpy(label, reply + 3, kLabelBytes);
    if (byteCount)
        *byteCount = kLabelBytes;
    return true;
}

bool CModbusRTU::ReadServoStatus(IPort* port, uint8_t station, const uint16_t* tries, uint16_t* status)
{
    uint8_t request[8];
    BuildFrame8(station, 0x45, 0x00, 0x04, 0x00, 0x01, request);
    uint8_t reply[7];
    if (!Exchange(port, request, 8, 7, tries, false, reply,
                  [](const uint8_t* r) { return r[1] == 0x45 && r[2] == 0x02; }))
        return false;
    if (status)
        *status = static_cast<uint16_t>(reply[3] * 256 + reply[4]);
    return true;
}

bool CModbusRTU::RequestJumpToBoot(IPort* port, uint8_t station, const uint16_t* tries, uint16_t* value)
{
    uint8_t request[11];
    BuildJumpFrame(station, request);
    uint8_t reply[8];
    if (!Exchange(port, request, 11, 8, tries, false, reply,
                  [](const uint8_t* r) { return r[1] == 0x46 && r[2] == 0x00 && r[3] == 0x05; }))
        return false;
    if (value)
        *value = static_cast<uint16_t>(reply[4] * 256 + reply[5]);
    return true;
}

bool CModbusRTU::SetBootBaudRate(IPort* port, uint8_t station, const uint16_t* tries, uint16_t baudIndex)
{
    uint8_t request[8];
    BuildFrame8(station, 0x56, 0x00, 0x01, static_cast<uint8_t>(baudIndex >> 8), static_cast<uint8_t>(baudIndex),
                request);
    uint8_t reply[8];
    return Exchange(port, request, 8, 8, tries, false, reply,
                    [](const uint8_t* r) { return r[1] == 0x56 && r[2] == 0x00 && r[3] == 0x01; });
}

bool CModbusRTU::SetRequestFormat(IPort* port, uint8_t station, const uint16_t* tries, uint8_t runFlag,
                                  uint8_t dataType)
{
    uint8_t request[8];
    BuildFrame8(station, 0x56, 0x00, 0x02, runFlag, dataType, request);
    uint8_t reply[8];
    return Exchange(port, request, 8, 8, tries, false, reply,
                    [](const uint8_t* r) { return r[1] == 0x56 && r[2] == 0x00 && r[3] == 0x02; });
}
