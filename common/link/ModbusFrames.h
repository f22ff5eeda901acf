#pragma once
// The frames of the serial protocol in one table: for every function the
// link sends, the length of its request and of its reply, what the reply
// carries, and the exception form the drive refuses it with. The splitter
// cuts replies by it, the matcher tells by it which request a frame can
// answer, and the master checks replies by it. Their CRC is Crc16.h's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Crc16.h"

namespace modbusframe {

// What a reply carries besides station and function code.
enum class ReplyBody {
  ByteCount,  // byte 2 counts the data bytes that follow (0x03, 0x45)
  Echo,       // bytes 2-5 repeat the request's address and value or count (0x06, 0x10)
  Block,      // the 137-byte sample block with its header and sum, no CRC (0x7B)
};

struct FrameKind {
  uint8_t function;
  size_t requestLength;  // 0: 9 + the byte count at byte 6
  ReplyBody body;
  size_t replyLength;    // Echo and Block; ByteCount: byte 2 + 5
  uint8_t exception;     // function code of the refusal
  size_t exceptionLength;
  size_t longExceptionLength;  // 0, or a second length the refusal comes in (the drive's 8-byte 0x90)
};

// The row of a request's function code; null for a function the link does not send.
const FrameKind* KindOf(uint8_t function);
// The row whose reply or refusal carries `code` at byte 1; null when no
// frame starts so (the splitter's head test).
const FrameKind* KindOfReply(uint8_t code);
bool IsRefusal(uint8_t code);

// Length of the reply frame at the start of `buffer`, 0 while more bytes
// are needed to tell it (or when byte 1 is no reply head). A refusal that
// comes in two lengths is the shorter one when its CRC holds there.
size_t ReplyLength(const uint8_t* buffer, size_t buffered);
// Length of the request frame at the start of `buffer`, 0 while unknown.
size_t RequestLength(const uint8_t* buffer, size_t buffered);

// Sample block frames (0x7B replies and stream frames).
constexpr size_t kBlockFrameLength = 137;
constexpr size_t kBlockDataOffset = 7;
constexpr size_t kBlockDataLength = 128;
bool BlockHeaderHolds(const uint8_t* frame, size_t length);
// The 16-bit wrapping sum of bytes 0-134 equals the word at 135, low byte first.
bool BlockSumHolds(const uint8_t* frame, size_t length);

// CRC (or, for block frames, header and sum) holds.
bool Intact(const uint8_t* frame, size_t length);

}  // namespace modbusframe
