#include "ModbusFrames.h"

namespace {

using modbusframe::FrameKind;
using modbusframe::ReplyBody;

// function, request, reply body, reply length, refusal, its length(s)
constexpr FrameKind kFrames[] = {
    {0x03, 8, ReplyBody::ByteCount, 0, 0x83, 5, 0},
    {0x06, 8, ReplyBody::Echo, 8, 0x86, 5, 0},
    {0x10, 0, ReplyBody::Echo, 8, 0x90, 5, 8},
    {0x45, 8, ReplyBody::ByteCount, 0, 0xC5, 5, 0},
    // A refused block read is the 10-byte error frame, without a check.
    {0x7B, 8, ReplyBody::Block, modbusframe::kBlockFrameLength, 0xFB, 10, 0},
};

}  // namespace

namespace modbusframe {

const FrameKind* KindOf(uint8_t function) {
  for (const FrameKind& k : kFrames)
    if (k.function == function) return &k;
  return nullptr;
}

const FrameKind* KindOfReply(uint8_t code) {
  for (const FrameKind& k : kFrames)
    if (k.function == code || k.exception == code) return &k;
  return nullptr;
}

bool IsRefusal(uint8_t code) {
  const FrameKind* k = KindOfReply(code);
  return k && k->exception == code;
}

size_t ReplyLength(const uint8_t* buffer, size_t buffered) {
  if (buffered < 2) return 0;
  const FrameKind* k = KindOfReply(buffer[1]);
  if (!k) return 0;
  if (buffer[1] == k->exception) {
    if (k->longExceptionLength == 0) return k->exceptionLength;
    // The standard refusal, or the drive's longer one: the short form when
    // its CRC holds, else the long one once it is all there (or while it
    // may still be coming).
    if (buffered >= k->exceptionLength && ModbusCrc16(buffer, k->exceptionLength) == 0) return k->exceptionLength;
    if (buffered >= k->longExceptionLength) {
      return ModbusCrc16(buffer, k->longExceptionLength) == 0 ? k->longExceptionLength : k->exceptionLength;
    }
    return 0;
  }
  switch (k->body) {
    case ReplyBody::ByteCount:
      return buffered >= 3 ? static_cast<size_t>(buffer[2]) + 5 : 0;
    case ReplyBody::Block:
      // Measured once the header has begun, so that a stray 0x7B byte pair
      // is not taken for the start of 137 bytes.
      return buffered >= 6 ? k->replyLength : 0;
    case ReplyBody::Echo:
      return k->replyLength;
  }
  return 0;
}

size_t RequestLength(const uint8_t* buffer, size_t buffered) {
  if (buffered < 2) return 0;
  const FrameKind* k = KindOf(buffer[1]);
  if (!k) return 0;
  if (k->requestLength) return k->requestLength;
  return buffered >= 7 ? 9u + buffer[6] : 0;
}

bool BlockHeaderHolds(const uint8_t* frame, size_t length) {
  return length >= 6 && frame[2] == 0xAA && frame[3] == 0x0F && frame[4] == 0x55 && frame[5] == 0xF0;
}

bool BlockSumHolds(const uint8_t* frame, size_t length) {
  if (length < kBlockFrameLength) return false;
  uint16_t sum = 0;
  for (size_t i = 0; i < kBlockFrameLength - 2; ++i) sum = static_cast<uint16_t>(sum + frame[i]);
  return sum == static_cast<uint16_t>(frame[135] | (frame[136] << 8));
}

bool Intact(const uint8_t* frame, size_t length) {
  if (length < 3) return false;
  const FrameKind* k = KindOfReply(frame[1]);
  if (k && k->body == ReplyBody::Block) {
    if (frame[1] == k->exception) return length == k->exceptionLength;  // the error frame carries no check
    return length == kBlockFrameLength && BlockHeaderHolds(frame, length) && BlockSumHolds(frame, length);
  }
  return length >= 4 && ModbusCrc16(frame, length) == 0;
}

}  // namespace modbusframe
