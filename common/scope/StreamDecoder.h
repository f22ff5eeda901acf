// Stream frames: the 137-byte 0x7B frame the drive sends unasked while it
// streams, its checksum and sequence bookkeeping, and the payload decoders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ScopeTypes.h"

constexpr size_t kStreamFrameLength = 137;
constexpr size_t kStreamPayloadOffset = 7;

struct StreamFrame {
  bool ok = false;  // the checksum held
  int lost = 0;     // frames lost before this one (1 for a failed frame)
  int sequence = 0;
  int64_t decodeNs = 0;  // time the drain thread spent checking and decoding it
  SampleBuffers samples;
};

// Sum of bytes 0..134 against the little-endian word at 135.
bool StreamChecksumOk(const uint8_t* frame);

// Loss bookkeeping of one stream; reset at every start.
//  - lost frames are counted modulo 256 from the 8-bit sequence numbers, so
//    the wrap 255 -> 0 is no loss and 254 -> 1 is two lost frames;
//  - a frame that fails its checksum counts as one lost frame, and is not
//    counted again in the gap before the next good frame.
struct StreamLossState {
  bool first = true;
  int previous = 0;
  int failedSinceGood = 0;
  void Reset() { *this = StreamLossState{}; }
};

// Checks one frame, updates the bookkeeping, empties `out` and decodes the
// payload by `mode` (5-9, 11; other modes decode nothing). Returns 1 when
// the checksum holds, else 0 with lost = 1.
int ParseStreamFrame(const uint8_t* frame, int mode, const std::array<CChannelInfo, 4>& channels,
                     StreamLossState& loss, SampleBuffers& out, int& lost);

void DecodeStreamMode5(const std::array<CChannelInfo, 4>& channels, const uint8_t* payload, SampleBuffers& out);
void DecodeStreamMode6(const std::array<CChannelInfo, 4>& channels, const uint8_t* payload, SampleBuffers& out);
void DecodeStreamMode7(const std::array<CChannelInfo, 4>& channels, const uint8_t* payload, SampleBuffers& out);
void DecodeStreamMode8(const std::array<CChannelInfo, 4>& channels, const uint8_t* payload, SampleBuffers& out);
void DecodeStreamMode9(const std::array<CChannelInfo, 4>& channels, const uint8_t* payload, SampleBuffers& out);
void DecodeStreamMode11(const std::array<CChannelInfo, 4>& channels, const uint8_t* payload, SampleBuffers& out);
