#include "CaptureDecoder.h"

#include <algorithm>

namespace {

uint32_t ReadLe(const uint8_t* p, int width) {
  return width == 2 ? static_cast<uint32_t>(p[0] | (p[1] << 8))
                    : static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}

// One region: n samples of `width` bytes from `offset`, into channel `ch`.
void DecodeRegion(const CChannelInfo& info, int ch, const std::vector<uint8_t>& image, size_t offset, int width,
                  int n, int t, int d, bool gate, SampleBuffers& out) {
  if (n <= 0 || (gate && info.code == 0)) return;
  if (offset + static_cast<size_t>(n) * static_cast<size_t>(width) > image.size()) return;
  std::vector<uint32_t> raw(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) raw[static_cast<size_t>(i)] = ReadLe(image.data() + offset + static_cast<size_t>(i) * width, width);
  RotateToTrigger(t, d, raw.data(), n);
  if (IsStateChannel(ch, info.code)) {
    auto& dst = ch == 2 ? out.di : out.dout;
    dst.reserve(dst.size() + raw.size());
    for (uint32_t v : raw) dst.push_back(static_cast<int32_t>(v));
    return;
  }
  auto& dst = out.values[static_cast<size_t>(ch)];
  dst.reserve(dst.size() + raw.size());
  for (uint32_t v : raw) {
    double x;
    if (info.isSigned) x = width == 2 ? static_cast<int16_t>(v) : static_cast<double>(static_cast<int32_t>(v));
    else x = static_cast<double>(v);
    dst.push_back(x * info.scale);
  }
}

}  // namespace

int CaptureSamplesPerChannel(int mode, size_t bytes) {
  switch (mode) {
    case 0: case 1: case 2: return static_cast<int>(bytes / 8);
    case 3: return static_cast<int>(bytes / 2);
    case 4: return static_cast<int>(bytes / 4);
    case 10: return static_cast<int>(bytes / 16);
    default: return 0;
  }
}

template <typename T>
void RotateToTrigger(int t, int d, T* samples, int n) {
  if (t == d || n <= 0) return;
  const int s = t > d ? t - d : t - d + n;
  if (s <= 0 || s >= n) return;
  std::rotate(samples, samples + s, samples + n);
}
template void RotateToTrigger<uint16_t>(int, int, uint16_t*, int);
template void RotateToTrigger<uint32_t>(int, int, uint32_t*, int);
template void RotateToTrigger<double>(int, int, double*, int);

void DecodeCaptureMode0(const CaptureSetup& s, const std::vector<uint8_t>& img, int t, int d, SampleBuffers& out) {
  const int n = CaptureSamplesPerChannel(0, img.size());
  for (int ch = 0; ch < 4; ++ch) DecodeRegion(s.channels[ch], ch, img, size_t(2) * ch * n, 2, n, t, d, true, out);
}

void DecodeCaptureMode1(const CaptureSetup& s, const std::vector<uint8_t>& img, int t, int d, SampleBuffers& out) {
  const int n = CaptureSamplesPerChannel(1, img.size());
  DecodeRegion(s.channels[0], 0, img, 0, 4, n, t, d, true, out);
  DecodeRegion(s.channels[2], 2, img, size_t(4) * n, 2, n, t, d, true, out);
  DecodeRegion(s.channels[3], 3, img, size_t(6) * n, 2, n, t, d, true, out);
}

void DecodeCaptureMode2(const CaptureSetup& s, const std::vector<uint8_t>& img, int t, int d, SampleBuffers& out) {
  const int n = CaptureSamplesPerChannel(2, img.size());
  DecodeRegion(s.channels[0], 0, img, 0, 4, n, t, d, true, out);
  DecodeRegion(s.channels[2], 2, img, size_t(4) * n, 4, n, t, d, true, out);
}

void DecodeCaptureMode3(const CaptureSetup& s, const std::vector<uint8_t>& img, int t, int d, SampleBuffers& out) {
  DecodeRegion(s.channels[0], 0, img, 0, 2, CaptureSamplesPerChannel(3, img.size()), t, d, false, out);
}

void DecodeCaptureMode4(const CaptureSetup& s, const std::vector<uint8_t>& img, int t, int d, SampleBuffers& out) {
  DecodeRegion(s.channels[0], 0, img, 0, 4, CaptureSamplesPerChannel(4, img.size()), t, d, false, out);
}

void DecodeCaptureMode10(const CaptureSetup& s, const std::vector<uint8_t>& img, int t, int d, SampleBuffers& out) {
  const int n = CaptureSamplesPerChannel(10, img.size());
  for (int ch = 0; ch < 4; ++ch) DecodeRegion(s.channels[ch], ch, img, size_t(4) * ch * n, 4, n, t, d, true, out);
}

CaptureDecodeResult DecodeCapture(const CaptureSetup& setup, const std::vector<uint8_t>& image, int t, int d,
                                  SampleBuffers& out) {
  out.Clear();
  const int mode = setup.mode;
  if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 4 && mode != 10) return CaptureDecodeResult::NoDecoder;
  const int n = CaptureSamplesPerChannel(mode, image.size());
  if (n == 0) return CaptureDecodeResult::Decoded;
  // The drive keeps both within its ring; anything else would be read as a
  // rotation past the channel's samples.
  if (t < 0 || d < 0 || t >= n || d >= n) return CaptureDecodeResult::BadCapture;
  switch (mode) {
    case 0: DecodeCaptureMode0(setup, image, t, d, out); break;
    case 1: DecodeCaptureMode1(setup, image, t, d, out); break;
    case 2: DecodeCaptureMode2(setup, image, t, d, out); break;
    case 3: DecodeCaptureMode3(setup, image, t, d, out); break;
    case 4: DecodeCaptureMode4(setup, image, t, d, out); break;
    default: DecodeCaptureMode10(setup, image, t, d, out); break;
  }
  return CaptureDecodeResult::Decoded;
}
