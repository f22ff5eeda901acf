#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "EcFrame.h"

// Mailbox messages and CoE SDO replies as the master reads them from a
// slave's send mailbox, and the standard meaning of the codes a slave
// reports. Pure functions: no network, no state.
namespace ecat {

constexpr size_t kMbxHeaderLen = 6;   // length 2, address 2, channel 1, type and counter 1
constexpr size_t kSdoHeaderLen = 10;  // CoE header 2 + command 1 + index 2 + subindex 1 + data 4
constexpr uint8_t kMbxTypeErr = 0x00;
constexpr uint8_t kMbxTypeCoE = 0x03;
constexpr uint16_t kCoeEmergency = 1;
constexpr uint16_t kCoeSdoRequest = 2;
constexpr uint16_t kCoeSdoResponse = 3;
constexpr uint8_t kSdoUploadCmd = 0x40;    // upload request and response
constexpr uint8_t kSdoDownloadRsp = 0x60;  // download response
constexpr uint8_t kSdoAbortCmd = 0x80;
constexpr uint8_t kSdoUploadSegReq = 0x60;    // upload segment request
constexpr uint8_t kSdoUploadSegRsp = 0x00;    // upload segment response
constexpr uint8_t kSdoDownloadSegRsp = 0x20;  // download segment response
constexpr uint8_t kSdoToggle = 0x10;
constexpr uint8_t kSdoLastSegment = 0x01;
constexpr size_t kSdoSegHeaderLen = 3;   // CoE header 2 + command 1
constexpr size_t kSdoSegMinData = 7;     // a segment's data is padded to 7 bytes

// The counter of a mailbox message (1..7; 0: the sender keeps none).
inline uint8_t MailboxCounter(const uint8_t* mbx) { return static_cast<uint8_t>((mbx[5] >> 4) & 0x07); }
// The counter after c for the next new message.
inline uint8_t NextMailboxCounter(uint8_t c) { return static_cast<uint8_t>((c % 7) + 1); }

// The SDO transfer in progress, as the reply must match it.
struct SdoExpect {
  uint16_t index = 0;
  uint8_t subindex = 0;
  bool anySubindex = false;  // complete access
  uint8_t command = kSdoUploadCmd;  // kSdoUploadCmd, kSdoDownloadRsp or a segment response
  // A segment response: it names no object, but carries the toggle bit of
  // its request.
  bool segment = false;
  uint8_t toggle = 0;
};

enum class MbxReplyKind {
  Sdo,           // the response of the transfer in progress
  Abort,         // an abort of the transfer in progress
  MailboxError,  // the slave's mailbox refused the request
  Emergency,     // a CoE emergency message; the transfer goes on
  Repeated,      // the message read before, sent again
  WrongToggle,   // a segment response whose toggle bit is not its request's
  Other,         // anything else: not for this transfer, or malformed
};

struct MbxReply {
  MbxReplyKind kind = MbxReplyKind::Other;
  uint8_t counter = 0;
  uint32_t abortCode = 0;
  uint16_t mailboxErrorDetail = 0;
  uint16_t emergencyCode = 0;
  uint8_t emergencyRegister = 0;
  // Sdo upload responses: the data (pointing into the message) and its size.
  const uint8_t* data = nullptr;
  size_t size = 0;
  // An upload's first response: the object's complete size; more than
  // `size` means segments follow.
  size_t completeSize = 0;
  // A segment response: the last segment of the transfer.
  bool lastSegment = false;
};

// Classifies one message read from the send mailbox (len bytes, the whole
// mailbox buffer). lastCounter is the counter of the message accepted
// before: a message carrying it again (and not 0) is a repeated old one.
// An abort counts only in a CoE message of an SDO service (request or
// response, as slaves send either) for the object of the transfer; an
// upload response only when its data lies inside the message; a segment
// response only with the toggle bit of its request (with the other bit it
// is WrongToggle).
MbxReply ParseMailboxReply(const uint8_t* mbx, size_t len, const SdoExpect& expect, uint8_t lastCounter);

// The datagram of a received frame that answers `sent` (same command,
// index, length and register; the same station or logical address where
// slaves leave it as it is; a write's data as sent) when the frame came
// back from this master's segment (source address but the first byte,
// which slaves mark) and was not marked as circulating; null otherwise.
const Datagram* MatchReply(const Frame& back, const Datagram& sent, const MacAddr& source);

// The standard meaning of an SDO abort code, of an AL status code and of
// the detail of a mailbox error reply (kUnknownCodeText when not listed).
extern const char kUnknownCodeText[];
std::string SdoAbortText(uint32_t code);
std::string AlStatusCodeText(uint16_t code);
std::string MailboxErrorText(uint16_t detail);
// The class of an emergency error code ("device hardware", ...;
// kUnknownCodeText for a class the standard does not name).
std::string EmergencyText(uint16_t code);
// The codes that have a meaning listed above.
std::vector<uint32_t> ListedAbortCodes();
std::vector<uint16_t> ListedAlStatusCodes();
std::vector<uint16_t> ListedMailboxErrors();
// True for the abort codes by which a slave refuses an object as too large.
bool IsTooLargeAbort(uint32_t code);
// The name of an AL state (INIT, PRE-OP, BOOT, SAFE-OP, OP).
std::string AlStateName(uint16_t state);

}  // namespace ecat
