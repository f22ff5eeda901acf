// The oscilloscope's sample memory read over SDO: a capture armed through
// the scope registers of a simulated slave, uploaded block by block and
// compared byte for byte with what the slave recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "EcSimScope.h"
#include "EcatSegmentFixture.h"

namespace {

class SampleMemoryTest : public ectest::SegmentFixture {};

TEST_F(SampleMemoryTest, ACaptureUploadsPageByPageAsTheSlaveRecordedIt) {
  StartSegment(2);
  if (IsSkipped() || HasFatalFailure()) return;
  sim::ScopeSimOptions o;
  o.speed = 0;  // a capture completes at once
  ecsim::SlaveScope& scope = ecsim::InstallSlaveScope(seg.Slave(2), o);
  auto m = OpenMaster();
  struct Case {
    int mode;
    int pages;  // the modes below 10 fill one page
  } cases[] = {{0, 1}, {2, 1}, {10, 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(m->WriteRegister16(2, 0x310A, static_cast<uint16_t>(c.mode), 1));
    ASSERT_TRUE(m->WriteRegister16(2, 0x310B, 1, 1));
    ASSERT_TRUE(m->WriteRegister16(2, 0x310C, (130 << 8) | 131, 1));
    ASSERT_TRUE(m->WriteRegister16(2, 0x310D, (133 << 8) | 2, 1));
    ASSERT_TRUE(m->WriteRegister16(2, 0x3113, 100, 1));
    ASSERT_TRUE(m->WriteRegister16(2, 0x3114, 1, 1));
    int state = 0;
    for (int i = 0; i < 100 && state != 2; ++i) ASSERT_TRUE(m->ReadRegister16(2, 0x3115, state, 10));
    ASSERT_EQ(state, 2) << "mode " << c.mode;
    const sim::ScopeCaptureTruth truth = scope.Sequence().LastCapture();
    ASSERT_EQ(truth.image.size(), static_cast<size_t>(c.pages) * 8192u) << "mode " << c.mode;
    std::vector<uint8_t> got;
    for (int page = 0; page < c.pages; ++page) {
      ASSERT_TRUE(m->WriteRegister16(2, 0x3107, static_cast<uint16_t>(page), 1));
      for (uint16_t k = 0; k < 64; ++k) {
        uint8_t block[128];
        ASSERT_TRUE(m->ReadBlock(2, k, block)) << m->GetLastErrorText();
        got.insert(got.end(), block, block + 128);
      }
    }
    ASSERT_TRUE(m->WriteRegister16(2, 0x3107, 0, 1));
    EXPECT_TRUE(got == truth.image) << "mode " << c.mode;
  }
  // Slave 1 has no scope; a block past the memory is refused on the master's side.
  uint8_t block[128];
  EXPECT_FALSE(m->ReadBlock(1, 0, block));
  const int before = seg.Slave(2).sdoRequests;
  EXPECT_FALSE(m->ReadBlock(2, 0x1000, block));
  EXPECT_EQ(seg.Slave(2).sdoRequests, before);
}

}  // namespace
