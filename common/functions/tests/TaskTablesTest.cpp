// The task tables' drive side on a recording drive: the download's writes in
// order, the checks before it, the register conversions, loading and the
// run's keep-alive passes.
#include <gtest/gtest.h>

#include <map>

#include "CInterfaceModbusRtu.h"
#include "PositionTask.h"
#include "SpeedTask.h"

namespace {

// A drive that keeps 16-bit registers and records each write.
class RecordingDrive : public CInterfaceModbusRtu {
 public:
  struct Write {
    uint16_t reg;
    uint32_t value;
    int width;
  };
  std::map<uint16_t, uint16_t> regs;
  std::vector<Write> writes;
  int failAfterWrites = -1;  // writes that succeed before every write fails
  bool readsFail = false;

  int WriteRegister32(uint16_t reg, uint32_t value, int, int) override {
    if (!Allow()) return 0;
    writes.push_back({reg, value, 32});
    regs[reg] = static_cast<uint16_t>(value >> 16);
    regs[static_cast<uint16_t>(reg + 1)] = static_cast<uint16_t>(value);
    return 1;
  }
  int WriteRegister16(uint16_t reg, uint32_t value, int) override {
    if (!Allow()) return 0;
    writes.push_back({reg, value, 16});
    regs[reg] = static_cast<uint16_t>(value);
    return 1;
  }
  int ReadRegister32(uint16_t reg, uint32_t& value, int, int) override {
    if (readsFail || !regs.count(reg)) return 0;
    value = static_cast<uint32_t>(regs[reg]) << 16 | regs[static_cast<uint16_t>(reg + 1)];
    return 1;
  }
  int ReadRegister16(uint16_t reg, uint32_t& value, int) override {
    if (readsFail || !regs.count(reg)) return 0;
    value = regs[reg];
    return 1;
  }
  int ReadBlock(uint16_t, uint8_t*) override { return 0; }
  int IsLinearDirectDrive() override { return 0; }
  int VerifyPoleIdentification() override { return 0; }

 private:
  bool Allow() {
    if (failAfterWrites < 0) return true;
    if (failAfterWrites == 0) return false;
    --failAfterWrites;
    return true;
  }
};

MotionTarget TargetOf(RecordingDrive& d) {
  MotionTarget t;
  t.drive = &d;
  return t;
}

TEST(PositionTask, DownloadWritesTheSixtyEightRegistersInOrder) {
  RecordingDrive d;
  auto rows = positiontask::DefaultSegments(200);
  rows[15] = {-5, 100, 800, 3, 16, 0};
  const positiontask::RunSettings s{1, 2, 5, 1};
  ASSERT_TRUE(positiontask::Download(TargetOf(d), rows, s));
  ASSERT_EQ(d.writes.size(), 68u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(d.writes[4 * i].reg, 0x170C + 5 * i);
    EXPECT_EQ(d.writes[4 * i].width, 32);
    EXPECT_EQ(d.writes[4 * i + 1].reg, 0x170E + 5 * i);
    EXPECT_EQ(d.writes[4 * i + 2].reg, 0x170F + 5 * i);
    EXPECT_EQ(d.writes[4 * i + 3].reg, 0x1710 + 5 * i);
  }
  EXPECT_EQ(d.writes[2].value, 50u) << "10 ms at 200 rpm is 50 per 1000";
  EXPECT_EQ(d.writes[60].value, 0xFFFFFFFBu);
  EXPECT_EQ(d.writes[62].value, 8000u);
  const uint16_t tail[4][2] = {{0x1700, 1}, {0x1705, 2}, {0x1701, 4}, {0x1704, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(d.writes[64 + k].reg, tail[k][0]);
    EXPECT_EQ(d.writes[64 + k].value, tail[k][1]);
  }
  // The first failed write ends the download.
  RecordingDrive f;
  f.failAfterWrites = 5;
  EXPECT_FALSE(positiontask::Download(TargetOf(f), rows, s));
  EXPECT_EQ(f.writes.size(), 5u);
}

TEST(PositionTask, TableIsCheckedBeforeDownload) {
  const auto ok = positiontask::DefaultSegments(200);
  const positiontask::RunSettings s{0, 0, 0, 0};
  EXPECT_EQ(positiontask::CheckDownload(ok, s, 1000), "");
  struct Case {
    int row;
    PositionSegment seg;
    const char* text;
  } cases[] = {
      {0, {10000, 0, 10, 10}, "参数[P1714]超出设定范围[1, 1000]"},  // speed 0: no division
      {3, {10000, 1001, 10, 10}, "参数[P1729]超出设定范围[1, 1000]"},
      {0, {1073741825, 200, 10, 10}, "参数[P1712]超出设定范围[-1073741823, 1073741824]"},
      {1, {0, 200, -1, 10}, "参数[P1720]超出设定范围[0, 65535]"},
      {1, {0, 10, 700, 10}, "参数[P1720]超出设定范围[0, 655]"},  // 70000 does not fit the register
      {15, {0, 200, 10, 10001}, "参数[P1791]超出设定范围[0, 10000]"},
  };
  for (const Case& c : cases) {
    auto rows = ok;
    rows[c.row] = c.seg;
    EXPECT_EQ(positiontask::CheckDownload(rows, s, 1000), c.text);
  }
  // The catalogue's limits narrow the range.
  const positiontask::LimitLookup limits = [](const std::string& code, double& lo, double& hi) {
    if (code != "P1714") return false;
    lo = 1;
    hi = 150;
    return true;
  };
  EXPECT_EQ(positiontask::CheckDownload(ok, s, 1000, limits), "参数[P1714]超出设定范围[1, 150]");
  EXPECT_EQ(positiontask::CheckDownload(ok, {0, 3, 2, 0}, 1000), "终止段必须大于起始段");
  EXPECT_NE(positiontask::CheckDownload(ok, {-1, 0, 0, 0}, 1000), "");
  EXPECT_NE(positiontask::CheckDownload(ok, {0, 0, 0, 2}, 1000), "");
}

TEST(PositionTask, EditorAndConversions) {
  EXPECT_EQ(positiontask::MaxAccTime(100), 500);
  EXPECT_EQ(positiontask::MaxAccTime(2000), 5000);
  EXPECT_EQ(positiontask::MaxAccTime(0), 0);
  EXPECT_EQ(positiontask::RampValue(10, 200), 50u);
  EXPECT_EQ(positiontask::AccTimeOf(50, 200), 10);
  EXPECT_EQ(positiontask::AccTimeOf(3, 100), 0);
  PositionSegment e;
  for (int64_t d : {-1073741823LL, 1073741824LL}) {
    e.distance = d;
    EXPECT_EQ(positiontask::CheckEditor(e, 1000, 500), "");
  }
  for (int64_t d : {-1073741824LL, 1073741825LL}) {
    e.distance = d;
    EXPECT_EQ(positiontask::CheckEditor(e, 1000, 500), "移动距离超限[-(2^30-1), 2^30]");
  }
  e.distance = 0;
  e.speed = 1500;
  EXPECT_EQ(positiontask::CheckEditor(e, 1000, 500), "最大运行速度超限[1, 1000]");
  e.speed = 100;
  e.accTime = 501;
  EXPECT_EQ(positiontask::CheckEditor(e, 1000, 500), "加减速时间超限[0, 500]");
  e.accTime = 0;
  e.waitTime = -1;
  EXPECT_EQ(positiontask::CheckEditor(e, 1000, 500), "等待时间超限[0, 10000]");
  EXPECT_DOUBLE_EQ(positiontask::Travel(-20000, 1048576, 10000, 1048576.0, false), 2.0);
  EXPECT_DOUBLE_EQ(positiontask::Travel(10, 2, 3, 0.5, true), 30.0);
  EXPECT_EQ(positiontask::CodeOf(0x175C), "P1792");
  EXPECT_EQ(positiontask::CodeOf(0x302F), "P3047");
}

TEST(PositionTask, LoadReadsUntilTheFirstFailure) {
  RecordingDrive d;
  auto rows = positiontask::DefaultSegments(200);
  rows[0] = {-7, 200, 10, 3, 1, 0};
  rows[1] = {9, 100, 30, 4, 2, 0};
  ASSERT_TRUE(positiontask::Download(TargetOf(d), rows, {1, 0, 2, 1}));
  d.regs.erase(0x1710 + 5 * 2);  // segment 3's wait time cannot be read
  auto back = positiontask::DefaultSegments(50);
  const auto r = positiontask::Load(TargetOf(d), back, true);
  EXPECT_EQ(r.segmentsRead, 2);
  EXPECT_EQ(back[0].distance, -7);
  EXPECT_EQ(back[1].accTime, 30);
  EXPECT_EQ(back[2].speed, 200) << "values taken before the failure stay";
  EXPECT_EQ(back[3].speed, 50);
  EXPECT_TRUE(r.countRead);
  EXPECT_EQ(r.count, 3u);
}

TEST(PositionTask, KeepAliveAlternatesAcrossPassesAndRuns) {
  RecordingDrive d;
  d.regs[0x175C] = 3;
  MotionTarget t = TargetOf(d);
  std::vector<uint16_t> seen;
  for (int i = 0; i < 4; ++i) {
    const auto p = positiontask::RunPass(t, MotionForm::kEtherCAT);
    EXPECT_TRUE(p.segmentRead);
    EXPECT_EQ(p.segment, 3u);
    seen.push_back(p.keepAlive);
  }
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]);
  for (uint16_t v : seen) EXPECT_TRUE(v == 0xC35A || v == 0x035A);
  EXPECT_EQ(seen[0] & 0xFF, 90);
  // A failed keep-alive ends the EtherCAT form's run and keeps the turn.
  const uint16_t next = positiontask::KeepAliveValue();
  d.failAfterWrites = 0;
  EXPECT_TRUE(positiontask::RunPass(t, MotionForm::kEtherCAT).keepAliveFailed);
  EXPECT_EQ(positiontask::KeepAliveValue(), next);
  // The serial form stops on a lost link without touching the drive.
  t.connected = [] { return false; };
  d.writes.clear();
  EXPECT_EQ(positiontask::RunPass(t, MotionForm::kSerial).stop, 3);
  EXPECT_TRUE(d.writes.empty());
}

TEST(SpeedTask, DownloadCheckAndLoad) {
  RecordingDrive d;
  auto rows = speedtask::DefaultSegments();
  EXPECT_EQ(rows[4].speedCode, "P1632");
  rows[0].speed = -1;
  rows[0].runTime = 6553.5;
  rows[1].runTime = 1.26;
  rows[1].ramp = 2;
  ASSERT_EQ(speedtask::CheckDownload(rows, {1, 3, 1}), "");
  ASSERT_TRUE(speedtask::Download(TargetOf(d), rows, {1, 3, 1}));
  ASSERT_EQ(d.writes.size(), 51u);
  EXPECT_EQ(d.writes[0].reg, 0x1614);
  EXPECT_EQ(d.writes[0].value, 0xFFFFu);
  EXPECT_EQ(d.writes[1].value, 65535u);
  EXPECT_EQ(d.writes[4].value, 12u);
  EXPECT_EQ(d.writes[49].reg, 0x1601);
  EXPECT_EQ(d.writes[49].value, 4u);
  EXPECT_EQ(d.writes[50].reg, 0x1602);

  d.regs[0x1615] = 655;
  auto back = speedtask::DefaultSegments();
  const auto r = speedtask::Load(TargetOf(d), back);
  EXPECT_EQ(r.segmentsRead, 16);
  EXPECT_EQ(back[0].speed, -1);
  EXPECT_DOUBLE_EQ(back[0].runTime, 65.5);
  EXPECT_EQ(back[1].ramp, 2);

  struct Case {
    SpeedSegment seg;
    const char* text;
  } cases[] = {
      {{40000, 5, 0, 0, 0, ""}, "参数[P1620]超出设定范围[-32768, 32767]"},
      {{0, 6553.6, 0, 0, 0, ""}, "参数[P1621]超出设定范围[0.0, 6553.5]"},
      {{0, -0.1, 0, 0, 0, ""}, "参数[P1621]超出设定范围[0.0, 6553.5]"},
      {{0, 5, 5, 0, 0, ""}, "参数[P1622]超出设定范围[0, 4]"},
  };
  for (const Case& c : cases) {
    auto bad = speedtask::DefaultSegments();
    bad[0] = c.seg;
    EXPECT_EQ(speedtask::CheckDownload(bad, {0, 0, 0}), c.text);
  }
  const positiontask::LimitLookup limits = [](const std::string& code, double& lo, double& hi) {
    lo = -10000;
    hi = 10000;
    return code == "P1620";
  };
  auto fast = speedtask::DefaultSegments();
  fast[0].speed = 12000;
  EXPECT_EQ(speedtask::CheckDownload(fast, {0, 0, 0}, limits), "参数[P1620]超出设定范围[-10000, 10000]");
  EXPECT_NE(speedtask::CheckDownload(rows, {0, -1, 0}), "");
}

}  // namespace
