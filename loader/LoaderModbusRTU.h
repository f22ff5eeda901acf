#pragma once
#include <cstdint>
#include <mutex>

#include "IPort.h"

// The drive's boot-protocol commands, framed like Modbus RTU (station,
// function, payload, CRC-16/MODBUS low byte first). Each command holds the
// object's lock for all of its tries; a reply counts only when its length,
// function, header bytes and CRC are right.
class CModbusRTU {
public:
    static constexpr int kLabelBytes = 32;
    static constexpr int kReplyWaitMs = 200;

    CModbusRTU() = default;
    virtual ~CModbusRTU() = default;
    CModbusRTU(const CModbusRTU&) = delete;
    CModbusRTU& operator=(const CModbusRTU&) = delete;

    bool ReadElectronicLabel(IPort* port, uint8_t station, const uint16_t* tries, uint8_t* label, int* byteCount);
    bool ReadServoStatus(IPort* port, uint8_t station, const uint16_t* tries, uint16_t* status);
    bool RequestJumpToBoot(IPort* port, uint8_t station, const uint16_t* tries, uint16_t* value);
    bool SetBootBaudRate(IPort* port, uint8_t station, const uint16_t* tries, uint16_t baudIndex);
    bool SetRequestFormat(IPort* port, uint8_t station, const uint16_t* tries, uint8_t runFlag, uint8_t dataType);

    // The 11-byte jump request; returns its length.
    static int BuildJumpFrame(uint8_t station, uint8_t* frame);
    // Builds "st fn a b c d CRC" (8 bytes).
    static void BuildFrame8(uint8_t station, uint8_t function, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5,
                            uint8_t* frame);
    // Waits up to 200 ms for count bytes to be waiting; true when they are.
    static bool WaitRxBytes(IPort* port, int count);

protected:
    std::recursive_mutex m_lock;

private:
    // Sends the request up to tries times and reads replies of replyLength
    // bytes until accept() takes one. A short write ends the command at once
    // when stopOnShortWrite is set.
    template <typename Accept>
    bool Exchange(IPort* port, const uint8_t* request, int requestLength, int replyLength, const uint16_t* tries,
                  bool stopOnShortWrite, uint8_t* reply, Accept accept);
};
