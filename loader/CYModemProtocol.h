#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "LoaderModbusRTU.h"
#include "ICallbackEvent.h"

// YModem-1K sender in the drive boot loader's variant: every block carries
// the CRC-16/MODBUS of its payload, high byte first; the first EOT must be
// acknowledged; the empty header closing the batch goes out unanswered.
class CYModemProtocol : public CModbusRTU {
public:
    static constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CRC_REQUEST = 'C';
    static constexpr int kReadyWaitMs = 2000;
    static constexpr int kEraseWaitMs = 10000;
    static constexpr int kBlockWaitMs = 2000;
    static constexpr int kBlockAttempts = 3;
    static constexpr int kWriteAttempts = 5;

    // Block checks: the drive's (CRC-16/MODBUS) or, only to check the framing
    // against a receiver of the published protocol, CRC-16/XMODEM; with the
    // latter the transfer also ends as that protocol ends it.
    enum class BlockCrc { Drive, Standard };

    explicit CYModemProtocol(ICallbackEvent* callback, BlockCrc crc = BlockCrc::Drive);

    // One whole transfer. False when the transfer did not deliver every
    // block, also when it was stopped by the quit flag.
    bool YModemSendFile(int64_t size, IPort* port, const std::string& fileName, const uint8_t* data);
    bool YModemSendHeader(IPort* port, const std::string& fileName, int64_t size);
    bool YModemSendBlock(const uint8_t* data, int count, IPort* port);
    bool YModemFinish(IPort* port);
    bool YModemWaitReply(IPort* port, uint8_t expected, int timeoutMs);

    // Packets. A header payload is cut so that name, size and the two 0
    // bytes fit in 128 bytes (no whole name is lost for a long folder path:
    // callers pass the name alone).
    std::vector<uint8_t> BuildHeaderPacket(const std::string& fileName, int64_t size);
    std::vector<uint8_t> BuildEmptyHeaderPacket();
    std::vector<uint8_t> BuildDataPacket(const uint8_t* data, int count);

    uint32_t BlockNumber() const { return m_blockNumber; }

private:
    std::vector<uint8_t> BuildBlock0(const uint8_t* payload);
    void AppendCrc(std::vector<uint8_t>& packet, const uint8_t* payload, size_t length) const;
    bool WriteUpTo5(IPort* port, const std::vector<uint8_t>& packet);
    // Waits for a reply whose first byte is one of the two; that byte, or -1.
    // rest, when given, gets the bytes that came behind it in the same read.
    int WaitReplyOf(IPort* port, uint8_t expected, uint8_t alternative, int timeoutMs,
                    std::vector<uint8_t>* rest = nullptr);
    bool FinishStandard(IPort* port);

    ICallbackEvent* m_callback;
    BlockCrc m_crc;
    uint32_t m_blockNumber = 0;
};
