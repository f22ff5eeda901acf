// Decoding of an uploaded capture image by sampling mode: each channel's
// region is read little-endian, turned so that it runs in time order with
// the trigger sample at index d, and scaled (or kept raw for DI/DO words).
#pragma once

#include <cstdint>
#include <vector>

#include "ScopeTypes.h"

// Samples per channel that an image of `bytes` holds in a capture mode
// (0, 1, 2: bytes / 8; 3: / 2; 4: / 4; 10: / 16); 0 for other modes.
int CaptureSamplesPerChannel(int mode, size_t bytes);

// Turns one channel's ring so that ring index t lands at index d.
template <typename T>
void RotateToTrigger(int t, int d, T* samples, int n);

// The decoders append to `out`; t and d must satisfy 0 <= t, d < n (checked
// by DecodeCapture).
void DecodeCaptureMode0(const CaptureSetup& setup, const std::vector<uint8_t>& image, int t, int d, SampleBuffers& out);
void DecodeCaptureMode1(const CaptureSetup& setup, const std::vector<uint8_t>& image, int t, int d, SampleBuffers& out);
void DecodeCaptureMode2(const CaptureSetup& setup, const std::vector<uint8_t>& image, int t, int d, SampleBuffers& out);
void DecodeCaptureMode3(const CaptureSetup& setup, const std::vector<uint8_t>& image, int t, int d, SampleBuffers& out);
void DecodeCaptureMode4(const CaptureSetup& setup, const std::vector<uint8_t>& image, int t, int d, SampleBuffers& out);
void DecodeCaptureMode10(const CaptureSetup& setup, const std::vector<uint8_t>& image, int t, int d, SampleBuffers& out);

enum class CaptureDecodeResult {
  Decoded,
  NoDecoder,   // a mode without a capture decoder: nothing decoded
  BadCapture,  // trigger position or depth outside the channel length
};
// Empties `out` and decodes by setup.mode. An empty image decodes to nothing.
CaptureDecodeResult DecodeCapture(const CaptureSetup& setup, const std::vector<uint8_t>& image, int t, int d,
                                  SampleBuffers& out);
