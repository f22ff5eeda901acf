#include "StreamDecoder.h"

namespace {

// count samples of `width` bytes from payload + offset into channel ch.
void Decode(const CChannelInfo& info, int ch, const uint8_t* p, int count, int width, bool gate, SampleBuffers& out) {
  if (gate && info.code == 0) return;
  const bool state = IsStateChannel(ch, info.code);
  for (int i = 0; i < count; ++i, p += width) {
    const uint32_t v = width == 2 ? static_cast<uint32_t>(p[0] | (p[1] << 8))
                                  : static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
    if (state) {
      (ch == 2 ? out.di : out.dout).push_back(static_cast<int32_t>(v));
      continue;
    }
    double x;
    if (info.isSigned) x = width == 2 ? static_cast<int16_t>(v) : static_cast<double>(static_cast<int32_t>(v));
    else x = static_cast<double>(v);
    out.values[static_cast<size_t>(ch)].push_back(x * info.scale);
  }
}

}  // namespace

bool StreamChecksumOk(const uint8_t* frame) {
  uint32_t sum = 0;
  for (size_t i = 0; i < 135; ++i) sum += frame[i];
  return static_cast<uint16_t>(sum) == static_cast<uint16_t>(frame[135] | (frame[136] << 8));
}

void DecodeStreamMode5(const std::array<CChannelInfo, 4>& c, const uint8_t* p, SampleBuffers& out) {
  for (int ch = 0; ch < 4; ++ch) Decode(c[ch], ch, p + 32 * ch, 16, 2, true, out);
}

void DecodeStreamMode6(const std::array<CChannelInfo, 4>& c, const uint8_t* p, SampleBuffers& out) {
  Decode(c[0], 0, p, 16, 4, true, out);
  Decode(c[2], 2, p + 64, 16, 2, true, out);
  Decode(c[3], 3, p + 96, 16, 2, true, out);
}

void DecodeStreamMode7(const std::array<CChannelInfo, 4>& c, const uint8_t* p, SampleBuffers& out) {
  Decode(c[0], 0, p, 16, 4, true, out);
  Decode(c[2], 2, p + 64, 16, 4, true, out);
}

void DecodeStreamMode8(const std::array<CChannelInfo, 4>& c, const uint8_t* p, SampleBuffers& out) {
  Decode(c[0], 0, p, 64, 2, false, out);
}

void DecodeStreamMode9(const std::array<CChannelInfo, 4>& c, const uint8_t* p, SampleBuffers& out) {
  Decode(c[0], 0, p, 32, 4, false, out);
}

void DecodeStreamMode11(const std::array<CChannelInfo, 4>& c, const uint8_t* p, SampleBuffers& out) {
  for (int ch = 0; ch < 4; ++ch) Decode(c[ch], ch, p + 32 * ch, 8, 4, true, out);
}

int ParseStreamFrame(const uint8_t* frame, int mode, const std::array<CChannelInfo, 4>& channels,
                     StreamLossState& loss, SampleBuffers& out, int& lost) {
  lost = 0;
  if (!StreamChecksumOk(frame)) {
    lost = 1;
    ++loss.failedSinceGood;
    return 0;
  }
  const int seq = frame[6];
  if (loss.first) {
    loss.first = false;
  } else {
    const int gap = (seq - loss.previous - 1) & 0xFF;
    // Frames already reported as failed are part of this gap.
    lost = gap > loss.failedSinceGood ? gap - loss.failedSinceGood : 0;
  }
  loss.failedSinceGood = 0;
  loss.previous = seq;
  out.Clear();
  const uint8_t* payload = frame + kStreamPayloadOffset;
  switch (mode) {
    case 5: DecodeStreamMode5(channels, payload, out); break;
    case 6: DecodeStreamMode6(channels, payload, out); break;
    case 7: DecodeStreamMode7(channels, payload, out); break;
    case 8: DecodeStreamMode8(channels, payload, out); break;
    case 9: DecodeStreamMode9(channels, payload, out); break;
    case 11: DecodeStreamMode11(channels, payload, out); break;
    default: break;
  }
  return 1;
}
