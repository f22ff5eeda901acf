// Capture and stream decoding, loss counting, the continuous display buffer
// and the channel records.
#include <gtest/gtest.h>
#include <tuple>

#include <cstring>

#include "CChannel.h"
#include "CaptureDecoder.h"
#include "CContinuousBuffer.h"
#include "ScopeLiveChannels.h"
#include "ScopeTestSupport.h"
#include "StreamDecoder.h"

namespace {

void Put(std::vector<uint8_t>& img, size_t at, uint32_t v, int width) {
  for (int b = 0; b < width; ++b) img[at + b] = static_cast<uint8_t>(v >> (8 * b));
}

CaptureSetup MakeSetup(int mode, std::array<int, 4> codes) {
  CaptureSetup s;
  s.mode = mode;
  for (size_t i = 0; i < 4; ++i) s.channels[i] = Channel(codes[i]);
  return s;
}

std::vector<uint8_t> StreamFrameBytes(uint8_t seq, const uint8_t* payload = nullptr) {
  std::vector<uint8_t> f{1, 0x7B, 0xAA, 0x0F, 0x55, 0xF0, seq};
  for (int i = 0; i < 128; ++i) f.push_back(payload ? payload[i] : 0);
  uint16_t sum = 0;
  for (uint8_t b : f) sum = static_cast<uint16_t>(sum + b);
  f.push_back(static_cast<uint8_t>(sum));
  f.push_back(static_cast<uint8_t>(sum >> 8));
  return f;
}

}  // namespace

TEST(CaptureDecode, RotationPutsTheTriggerAtTheDepth) {
  struct Case {
    int t, d, n, first;
  } cases[] = {{2, 2, 8, 0}, {5, 2, 8, 3}, {1, 3, 8, 6}, {0, 7, 8, 1}};
  for (const Case& c : cases) {
    std::vector<uint32_t> v(static_cast<size_t>(c.n));
    for (int i = 0; i < c.n; ++i) v[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    RotateToTrigger(c.t, c.d, v.data(), c.n);
    EXPECT_EQ(static_cast<uint32_t>(c.first), v[0]) << c.t << "," << c.d;
    EXPECT_EQ(static_cast<uint32_t>(c.t), v[static_cast<size_t>(c.d)]) << c.t << "," << c.d;
  }
}

TEST(CaptureDecode, ModesLayOutTheirChannels) {
  // Each mode's regions hold distinct values; check where each channel reads from.
  const size_t B = 256;
  std::vector<uint8_t> img(B);
  for (size_t i = 0; i < B; ++i) img[i] = static_cast<uint8_t>(i);
  SampleBuffers out;
  ASSERT_EQ(CaptureDecodeResult::Decoded, DecodeCapture(MakeSetup(0, {130, 131, 132, 133}), img, 0, 0, out));
  const int n0 = 32;
  for (int ch = 0; ch < 4; ++ch) {
    ASSERT_EQ(static_cast<size_t>(n0), out.values[ch].size());
    const size_t at = 2 * ch * n0;
    EXPECT_EQ(static_cast<int16_t>(img[at] | (img[at + 1] << 8)), out.values[ch][0]);
  }
  // Mode 1: channel 1 is 32-bit, channel 2 not decoded, 3 and 4 16-bit at 4n and 6n.
  ASSERT_EQ(CaptureDecodeResult::Decoded, DecodeCapture(MakeSetup(1, {130, 131, 132, 133}), img, 0, 0, out));
  EXPECT_TRUE(out.values[1].empty());
  EXPECT_EQ(static_cast<double>(0x03020100), out.values[0][0]);
  EXPECT_EQ(static_cast<int16_t>(img[4 * n0] | (img[4 * n0 + 1] << 8)), out.values[2][0]);
  // Mode 2: channels 1 and 3, 32 bits.
  ASSERT_EQ(CaptureDecodeResult::Decoded, DecodeCapture(MakeSetup(2, {130, 131, 132, 133}), img, 0, 0, out));
  EXPECT_EQ(static_cast<size_t>(n0), out.values[2].size());
  EXPECT_TRUE(out.values[3].empty());
  // Modes 3 and 4 decode channel 1 over the whole image, even with code 0.
  ASSERT_EQ(CaptureDecodeResult::Decoded, DecodeCapture(MakeSetup(3, {0, 0, 0, 0}), img, 0, 0, out));
  EXPECT_EQ(B / 2, out.values[0].size());
  ASSERT_EQ(CaptureDecodeResult::Decoded, DecodeCapture(MakeSetup(4, {0, 0, 0, 0}), img, 0, 0, out));
  EXPECT_EQ(B / 4, out.values[0].size());
  // Mode 10 with channel 2 off: channel 3 still starts at 8n.
  ASSERT_EQ(CaptureDecodeResult::Decoded, DecodeCapture(MakeSetup(10, {130, 0, 132, 133}), img, 0, 0, out));
  EXPECT_TRUE(out.values[1].empty());
  const size_t n10 = B / 16;
  EXPECT_EQ(static_cast<double>(static_cast<int32_t>(img[8 * n10] | (img[8 * n10 + 1] << 8) | (img[8 * n10 + 2] << 16) |
                                                     (uint32_t(img[8 * n10 + 3]) << 24))),
            out.values[2][0]);
  // Another mode decodes nothing.
  EXPECT_EQ(CaptureDecodeResult::NoDecoder, DecodeCapture(MakeSetup(11, {130, 131, 132, 133}), img, 0, 0, out));
  EXPECT_TRUE(out.values[0].empty());
}

TEST(CaptureDecode, SignScaleAndStateWords) {
  std::vector<uint8_t> img(256, 0);
  Put(img, 0, 0xFFFFFFFF, 4);
  CaptureSetup s = MakeSetup(10, {130, 0, 0, 0});
  s.channels[0].scale = 0.001;
  SampleBuffers out;
  DecodeCapture(s, img, 0, 0, out);
  EXPECT_DOUBLE_EQ(-0.001, out.values[0][0]);
  s.channels[0].isSigned = 0;
  DecodeCapture(s, img, 0, 0, out);
  EXPECT_NEAR(4294967.295, out.values[0][0], 1e-6);

  // Mode 0, channel 3 code 1: zero-extended DI words, channel 3 values empty.
  std::vector<uint8_t> m0(256, 0);
  Put(m0, 4 * 32, 0xFFFE, 2);
  DecodeCapture(MakeSetup(0, {0, 0, 1, 0}), m0, 0, 0, out);
  ASSERT_EQ(32u, out.di.size());
  EXPECT_EQ(0xFFFE, out.di[0]);
  EXPECT_TRUE(out.values[2].empty());
}

TEST(CaptureDecode, PositionsOutsideTheChannelAreABadCapture) {
  std::vector<uint8_t> img(256, 0);  // mode 10: 16 samples a channel
  SampleBuffers out;
  for (auto [t, d] : {std::pair{16, 0}, {0, 16}, {-1, 0}, {3, 65535}}) {
    EXPECT_EQ(CaptureDecodeResult::BadCapture, DecodeCapture(MakeSetup(10, {130, 131, 132, 133}), img, t, d, out)) << t << "," << d;
    EXPECT_TRUE(out.values[0].empty());
  }
  EXPECT_EQ(CaptureDecodeResult::Decoded, DecodeCapture(MakeSetup(10, {130, 131, 132, 133}), img, 15, 15, out));
  // An empty image decodes to nothing and is not bad.
  EXPECT_EQ(CaptureDecodeResult::Decoded, DecodeCapture(MakeSetup(10, {130, 131, 132, 133}), {}, 5, 5, out));
}

TEST(StreamFrames, LossIsCountedModulo256AndFailedFramesOnce) {
  const std::array<CChannelInfo, 4> ch = {Channel(130), Channel(131), Channel(1), Channel(2)};
  struct Step {
    int seq;  // -1: a frame with a broken sum
    int ok, lost;
  };
  const std::vector<std::vector<Step>> runs = {
      {{7, 1, 0}, {8, 1, 0}, {9, 1, 0}, {12, 1, 2}},
      {{200, 1, 0}, {255, 1, 54}, {0, 1, 0}, {1, 1, 0}},  // first frame: no loss; the wrap is no loss
      {{254, 1, 0}, {1, 1, 2}},                          // gap across the wrap
      {{9, 1, 0}, {10, 1, 0}, {-1, 0, 1}, {12, 1, 0}},   // the failed frame is not counted again
      {{9, 1, 0}, {-1, 0, 1}, {-1, 0, 1}, {13, 1, 1}},
  };
  for (const auto& run : runs) {
    StreamLossState loss;  // a fresh stream
    for (const Step& s : run) {
      std::vector<uint8_t> f = StreamFrameBytes(static_cast<uint8_t>(s.seq < 0 ? 0 : s.seq));
      if (s.seq < 0) f[135] ^= 1;
      SampleBuffers out;
      int lost = -5;
      EXPECT_EQ(s.ok, ParseStreamFrame(f.data(), 11, ch, loss, out, lost)) << s.seq;
      EXPECT_EQ(s.lost, lost) << s.seq;
    }
  }
}

TEST(StreamFrames, PayloadLayoutsByMode) {
  uint8_t payload[128];
  for (int i = 0; i < 128; ++i) payload[i] = static_cast<uint8_t>(i * 3 + 1);
  const auto frame = StreamFrameBytes(1, payload);
  const std::array<CChannelInfo, 4> ch = {Channel(130), Channel(131), Channel(1), Channel(2)};
  struct Case {
    int mode;
    size_t counts[4];
    size_t di, dout;
  } cases[] = {{11, {8, 8, 0, 0}, 8, 8}, {5, {16, 16, 0, 0}, 16, 16}, {6, {16, 0, 0, 0}, 16, 16},
               {7, {16, 0, 0, 0}, 16, 0},  {8, {64, 0, 0, 0}, 0, 0},    {9, {32, 0, 0, 0}, 0, 0},
               {4, {0, 0, 0, 0}, 0, 0}};
  for (const Case& c : cases) {
    StreamLossState loss;
    SampleBuffers out;
    int lost = 0;
    ASSERT_EQ(1, ParseStreamFrame(frame.data(), c.mode, ch, loss, out, lost));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.counts[k], out.values[k].size()) << c.mode << " ch" << k + 1;
    EXPECT_EQ(c.di, out.di.size()) << c.mode;
    EXPECT_EQ(c.dout, out.dout.size()) << c.mode;
  }
  // Mode 11 channel 2 sample 0 sits at payload byte 32, DO word 0 at 96.
  StreamLossState loss;
  SampleBuffers out;
  int lost = 0;
  ParseStreamFrame(frame.data(), 11, ch, loss, out, lost);
  uint32_t v;
  std::memcpy(&v, payload + 32, 4);
  EXPECT_EQ(static_cast<double>(static_cast<int32_t>(v)), out.values[1][0]);
  std::memcpy(&v, payload + 96, 4);
  EXPECT_EQ(static_cast<int32_t>(v), out.dout[0]);
}

TEST(ContinuousBuffer, LostFramesRepeatTheLastValueAndFullRecordingsGoToTheSave) {
  const std::array<CChannelInfo, 4> ch = {Channel(130), Channel(0), Channel(1), Channel(0)};
  int saves = 0;
  int savedLength = 0;
  bool saveWorks = true;
  CContinuousBuffer buffer([&](const ScopeLiveChannels& live) {
    ++saves;
    savedLength = live.Length();
    return saveWorks;
  });
  auto frame = [](bool ok, int lost, double base) {
    StreamFrame f;
    f.ok = ok;
    f.lost = lost;
    if (ok)
      for (int j = 0; j < 8; ++j) f.samples.values[0].push_back(base + j), f.samples.di.push_back(static_cast<int32_t>(base) + j);
    return f;
  };
  // First frame with a reported gap: zeros fill it.
  auto r = buffer.Append(frame(true, 1, 10), ch, {}, {});
  EXPECT_EQ(0, r.lengthBefore);
  EXPECT_EQ(16, r.length);
  const CChannel& c1 = buffer.Channels().ch[0];
  EXPECT_EQ(0.0, c1.m_samples[7]);
  EXPECT_EQ(10.0, c1.m_samples[8]);
  // A failed frame repeats the last value eight times.
  r = buffer.Append(frame(false, 1, 0), ch, {}, {});
  EXPECT_EQ(24, r.length);
  EXPECT_EQ(17.0, c1.m_samples[23]);
  EXPECT_EQ(0, buffer.Channels().ch[1].m_count);  // code 0 gets nothing
  EXPECT_EQ(24, buffer.Channels().di.m_count);

  // Fill up to 59,992: the next frame fits exactly, the one after that saves.
  while (buffer.Channels().Length() < 59992) buffer.Append(frame(true, 0, 1), ch, {}, {});
  ASSERT_EQ(59992, buffer.Channels().Length());
  r = buffer.Append(frame(true, 0, 100), ch, {}, {});
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(60000, r.length);
  r = buffer.Append(frame(true, 0, 200), ch, {}, {});
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(1, saves);
  EXPECT_EQ(60000, savedLength);
  EXPECT_EQ(8, r.length);
  EXPECT_EQ(200.0, c1.m_samples[0]);

  // 59,996 samples: four fit, the file has 60,000 rows and four start the new one.
  while (buffer.Channels().Length() < 59992) buffer.Append(frame(true, 0, 1), ch, {}, {});
  buffer.Append(frame(true, 0, 1), ch, {}, {});  // 60000 now; make it 59996 by hand
  for (auto* c : {&buffer.Channels().ch[0]}) c->m_count = 59996;
  buffer.Channels().di.m_count = 59996;
  r = buffer.Append(frame(true, 0, 300), ch, {}, {});
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(4, r.length);
  EXPECT_EQ(304.0, c1.m_samples[0]);

  // A save that fails keeps the full recording and asks for the stream to stop.
  saveWorks = false;
  do r = buffer.Append(frame(true, 0, 400), ch, {}, {});
  while (!r.saved && !r.saveFailed);
  EXPECT_TRUE(r.saveFailed);
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(60000, buffer.Channels().Length());
}

TEST(ChannelRecords, RangesScaleListsAndBits) {
  struct RangeCase {
    std::vector<double> samples;
    double lo, hi;
  } ranges[] = {{{-3.2, 4.1}, -10, 10}, {{101, 104}, 97, 107}, {{5, 5}, 0, 10}, {{}, -5, 5}};
  for (const auto& c : ranges) {
    CChannel ch;
    ch.AppendSamples(c.samples);
    ch.AutoRange();
    EXPECT_DOUBLE_EQ(c.lo, ch.m_range[0]);
    EXPECT_DOUBLE_EQ(c.hi, ch.m_range[1]);
  }
  CChannel ch;
  ch.SetRange(-2.5, 7.5);
  EXPECT_DOUBLE_EQ(-2, ch.m_range[0]);
  EXPECT_DOUBLE_EQ(8, ch.m_range[1]);
  ch.SetRange(-8, -1);
  EXPECT_DOUBLE_EQ(-8, ch.m_range[0]);
  ch.SetRange(-5, 5);
  EXPECT_EQ(10u, ch.GetScaleList().size());
  EXPECT_EQ("10.000", ch.GetScaleList().back());
  ch.SetRange(0, 30);
  EXPECT_TRUE(ch.GetScaleList().empty());
  ch.SetRange(-1e9, 1e9);
  EXPECT_EQ(34u, ch.GetScaleList().size());
  // Spans that are table values but compute a hair under them.
  for (const auto& [lo, hi, n] : {std::tuple{0.7, 0.8, 4u}, std::tuple{-0.3, -0.2, 4u}, std::tuple{0.1, 0.3, 5u},
                                  std::tuple{-0.085, 0.015, 4u}}) {
    ch.m_range[0] = lo;
    ch.m_range[1] = hi;
    EXPECT_EQ(n, ch.GetScaleList().size()) << lo << " .. " << hi;
  }
  EXPECT_EQ(0.0, ch.GetRms(5, 5));

  CDIDOChannel bits;
  bits.SetBitSelection(0x0005, {"a", "b"}, {1, 2});
  bits.AppendSamples({0x4}, 1);
  EXPECT_EQ(0, bits.GetBitLevel(0, 0));
  EXPECT_EQ(1, bits.GetBitLevel(0, 1));
  EXPECT_EQ(0, bits.GetBitLevel(0, 2));

  // The 60,001st sample is refused; the 60,000 stay.
  CChannel full;
  std::vector<double> many(kChannelCapacity + 1, 1.0);
  EXPECT_THROW(full.AppendSamples(many), std::out_of_range);
  EXPECT_EQ(kChannelCapacity, full.m_count);
}
