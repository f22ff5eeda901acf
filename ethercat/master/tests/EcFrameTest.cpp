// Frame layout: what goes out, and what a received frame may not do.
#include <gtest/gtest.h>

#include "EcFrame.h"

using namespace ecat;

namespace {

Frame TwoDatagrams() {
  Frame f;
  f.dst = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  f.src = {0, 0, 1, 2, 3, 4};
  Datagram a;
  a.cmd = EC_FPRD;
  a.index = 7;
  a.adp = 0x1001;
  a.ado = 0x0130;
  a.data = {0, 0};
  Datagram b;
  b.cmd = EC_BWR;
  b.index = 8;
  b.ado = 0x0120;
  b.data = {0x12, 0x00, 0x34};
  b.wkc = 3;
  f.datagrams = {a, b};
  return f;
}

TEST(EcFrame, LayoutOnTheWire) {
  std::vector<uint8_t> bytes = EncodeFrame(TwoDatagrams());
  ASSERT_EQ(bytes.size(), 60u);  // padded to the Ethernet minimum
  EXPECT_EQ(bytes[12], 0x88);
  EXPECT_EQ(bytes[13], 0xA4);
  // EtherCAT header: length 12+2 + 12+3 = 29, type 1.
  EXPECT_EQ(GetLE16(&bytes[14]), 29 | 0x1000);
  EXPECT_EQ(bytes[16], EC_FPRD);
  EXPECT_EQ(GetLE16(&bytes[18]), 0x1001);
  EXPECT_EQ(GetLE16(&bytes[20]), 0x0130);
  EXPECT_EQ(GetLE16(&bytes[22]), 2 | 0x8000);  // more datagrams follow
  EXPECT_EQ(GetLE16(&bytes[36]), 3);           // last one: no "more" bit
  EXPECT_EQ(GetLE16(&bytes[43]), 3);           // its working counter
  Frame back;
  ASSERT_TRUE(DecodeFrame(bytes.data(), bytes.size(), back));
  ASSERT_EQ(back.datagrams.size(), 2u);
  EXPECT_EQ(back.datagrams[1].data, (std::vector<uint8_t>{0x12, 0x00, 0x34}));
  EXPECT_EQ(back.datagrams[1].wkc, 3);
  EXPECT_EQ(back.src, TwoDatagrams().src);
}

TEST(EcFrame, ReceivedFramesThatRunPastTheirEndAreRefused) {
  const std::vector<uint8_t> good = EncodeFrame(TwoDatagrams());
  struct Case { const char* what; size_t at; uint8_t value; size_t cut; };
  for (Case c : {Case{"other EtherType", 13, 0x00, 0}, Case{"not datagrams", 15, 0x50, 0},
                 Case{"header longer than the frame", 15, 0x17, 0}, Case{"datagram past the header", 22, 0x40, 0},
                 Case{"more bit on the last datagram", 37, 0x80, 0}, Case{"cut short", 0, 0, 20}}) {
    std::vector<uint8_t> b = good;
    if (c.cut) b.resize(c.cut);
    else b[c.at] = static_cast<uint8_t>(c.at == 15 || c.at == 37 ? (b[c.at] | c.value) : c.value);
    Frame f;
    EXPECT_FALSE(DecodeFrame(b.data(), b.size(), f)) << c.what;
  }
  Frame empty;
  EXPECT_TRUE(EncodeFrame(empty).empty());
  Frame big = TwoDatagrams();
  big.datagrams[0].data.resize(1500);
  EXPECT_TRUE(EncodeFrame(big).empty());
}

}  // namespace
