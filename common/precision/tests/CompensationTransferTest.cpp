// The compensation table to and from the simulated drive over the wire:
// header and block layout, byte order, the refusals before any write, the
// failure paths, the live status.
#include <gtest/gtest.h>

#include <cmath>

#include "CompensationSequence.h"
#include "CompensationTransfer.h"
#include "FakeDriveLink.h"
#include "TransferFixture.h"

using namespace precision;

namespace {

CompensationTable Linear(int rows, double start = 10.5, double interval = 12.5) {
  CompensationTable t;
  for (int i = 0; i < rows; ++i) t.rows.push_back({i + 1, start + i * interval, (i % 7) * 1.25 - 3.0});
  t.start = start;
  t.interval = interval;
  t.count = rows;
  return t;
}

class TransferTest : public precisiontest::SimDriveFixture {};

}  // namespace

TEST_F(TransferTest, BallScrewTableGoesAsOneBlockForwardThenReverseAscendingAndComesBack) {
  Open();
  CompensationTable t;
  for (int i = 0; i < 11; ++i) t.rows.push_back({i + 1, -100.0 + 20 * i, i * 0.25});
  for (int i = 10; i >= 0; --i) t.rows.push_back({i + 1, -100.0 + 20 * i, -i * 0.5 - 0.01});
  t.start = -100.009;  // the fraction of the hundredths is dropped: -10000
  t.interval = 20;
  t.backlash = 1.234;
  const CommandResult r = DownloadCommand(*link, t, AxisKind::BallScrew, 11);
  ASSERT_TRUE(r.ok) << r.message;
  auto& regs = drive.Registers();
  EXPECT_EQ(static_cast<int32_t>(regs.Get32(0x1A4A)), -10000);
  EXPECT_EQ(regs.Get16(0x1A49), 11);
  EXPECT_EQ(regs.Get16(0x1A4C), 2000);
  EXPECT_EQ(regs.Get16(0x1A52), 123);
  const auto blocks = Requests(0x10, 0xFFE0);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].values.size(), 22u);
  EXPECT_TRUE(Requests(0x10, 0xFFE1).empty());
  // Words travel low byte first: word 1 = 25 = 0x0019 -> bytes 19 00.
  EXPECT_EQ(blocks[0].frame[7 + 2], 0x19);
  EXPECT_EQ(blocks[0].frame[7 + 3], 0x00);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(static_cast<int16_t>(blocks[0].values[i]), i * 25);
    EXPECT_EQ(static_cast<int16_t>(blocks[0].values[11 + i]), static_cast<int16_t>(std::lround(-i * 50 - 1)));
  }

  CompensationTable back;
  ASSERT_TRUE(UploadCommand(*link, AxisKind::BallScrew, back).ok);
  ASSERT_EQ(back.rows.size(), 22u);
  for (size_t i = 0; i < 22; ++i) {
    EXPECT_EQ(back.rows[i].index, t.rows[i].index);
    EXPECT_DOUBLE_EQ(back.rows[i].position, t.rows[i].position);
    EXPECT_NEAR(back.rows[i].compensation, t.rows[i].compensation, 0.005);
  }
}

TEST_F(TransferTest, ABallScrewCountBelowTheTableSendsEachDirectionsFirstPoints) {
  Open();
  CompensationTable t;
  for (int i = 0; i < 11; ++i) t.rows.push_back({i + 1, 20.0 * i, i * 1.0});
  for (int i = 10; i >= 0; --i) t.rows.push_back({i + 1, 20.0 * i, -i * 1.0});
  t.interval = 20;
  ASSERT_TRUE(DownloadCommand(*link, t, AxisKind::BallScrew, 5).ok);
  EXPECT_EQ(drive.Registers().Get16(0x1A49), 5);
  const auto blocks = Requests(0x10, 0xFFE0);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].values.size(), 10u);
  // Forward points 1-5, then the reverse curve at the same five positions
  // (not forward rows taken as the reverse half).
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(static_cast<int16_t>(blocks[0].values[i]), i * 100) << i;
    EXPECT_EQ(static_cast<int16_t>(blocks[0].values[5 + i]), -i * 100) << i;
  }
}

TEST_F(TransferTest, LongTablesGoInBlocksOfAHundredAndTheCountNeverExceedsTheRowsSent) {
  Open();
  const CompensationTable t = Linear(250);
  ASSERT_TRUE(DownloadCommand(*link, t, AxisKind::Linear, 250).ok);
  const size_t sizes[] = {100, 100, 50};
  for (int k = 0; k < 3; ++k) {
    const auto b = Requests(0x10, static_cast<uint16_t>(0xFFE0 + k));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].values.size(), sizes[k]);
  }
  CompensationTable back;
  ASSERT_TRUE(UploadCommand(*link, AxisKind::Linear, back).ok);
  ASSERT_EQ(back.rows.size(), 250u);
  EXPECT_DOUBLE_EQ(back.rows[249].compensation, t.rows[249].compensation);

  // A count of 120 sends 120 words; a count above the rows sends the rows
  // and says so in the header.
  drive.ClearRequestLog();
  ASSERT_TRUE(DownloadCommand(*link, t, AxisKind::Linear, 120).ok);
  EXPECT_EQ(Requests(0x10, 0xFFE1).at(0).values.size(), 20u);
  ASSERT_TRUE(DownloadCommand(*link, Linear(11), AxisKind::Linear, 2000).ok);
  EXPECT_EQ(drive.Registers().Get16(0x1A49), 11);
}

TEST_F(TransferTest, StartIsWrittenInWholeHundredthsAndUploadsInWholeIntervals) {
  Open();
  const struct {
    double start;
    int32_t hundredths;
  } starts[] = {{10.567, 1056}, {-10.567, -1056}, {0.29, 29}, {-100.009, -10000}, {10.5, 1050}};
  for (const auto& s : starts) {
    ASSERT_TRUE(DownloadCommand(*link, Linear(3, s.start), AxisKind::Linear, 3).ok) << s.start;
    EXPECT_EQ(static_cast<int32_t>(drive.Registers().Get32(0x1A4A)), s.hundredths) << s.start;
  }
  // N = 3, start 10.5, interval raw 1250: rows at 10.5, 22.5, 34.5.
  drive.Registers().Set16(0x1A4C, 1250);
  CompensationTable back;
  ASSERT_TRUE(UploadCommand(*link, AxisKind::Linear, back).ok);
  EXPECT_DOUBLE_EQ(back.interval, 12);
  ASSERT_EQ(back.rows.size(), 3u);
  const double positions[] = {10.5, 22.5, 34.5};
  for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(back.rows[i].position, positions[i]) << i;
}

TEST_F(TransferTest, RefusalsComeBeforeAnyWrite) {
  Open();
  CompensationTable big = Linear(20);
  big.rows[5].compensation = 327.68;  // raw 32768
  CompensationTable low = Linear(20);
  low.rows[19].compensation = -327.69;
  CompensationTable rotary = Linear(20);
  rotary.rows[0].compensation = 0.72;  // beyond 32767 after the rotary scaling
  CompensationTable wide = Linear(20, 0, 700);  // 70000 hundredths
  CompensationTable far = Linear(20, 3e7);      // beyond 32 bits
  CompensationTable nan = Linear(20);
  nan.rows[3].compensation = std::nan("");
  struct Case {
    const char* what;
    const CompensationTable* table;
    AxisKind kind;
    int count;
  } cases[] = {
      {"327.68", &big, AxisKind::Linear, 20},       {"-327.69", &low, AxisKind::Linear, 20},
      {"rotary", &rotary, AxisKind::Rotary, 20},    {"interval", &wide, AxisKind::Linear, 20},
      {"start", &far, AxisKind::Linear, 20},        {"nan", &nan, AxisKind::Linear, 20},
      {"count 1", &big, AxisKind::Linear, 1},       {"count 2001", &big, AxisKind::Linear, 2001},
      {"ball 1001", &big, AxisKind::BallScrew, 1001}, {"one row", &big, AxisKind::BallScrew, 10},
  };
  for (const Case& c : cases) {
    drive.ClearRequestLog();
    const CommandResult r = DownloadCommand(*link, *c.table, c.kind, c.count);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(Writes(), 0u) << c.what;
  }
  // Servo on: no download, no upload.
  drive.Registers().Set16(0x2028, 0x2000);
  drive.ClearRequestLog();
  EXPECT_EQ(DownloadCommand(*link, Linear(5), AxisKind::Linear, 5).message, "伺服使能状态下无法下载！");
  CompensationTable t;
  EXPECT_EQ(UploadCommand(*link, AxisKind::Linear, t).message, "伺服使能状态下无法读取补偿参数！");
  EXPECT_EQ(Writes(), 0u);
}

TEST_F(TransferTest, RawValuesOfTheAxisKinds) {
  int16_t raw = 0;
  ASSERT_TRUE(CompensationToRaw(AxisKind::Rotary, 0.5, raw));
  EXPECT_EQ(raw, 22918);
  ASSERT_TRUE(CompensationToRaw(AxisKind::Linear, 327.67, raw));
  EXPECT_EQ(raw, 32767);
  ASSERT_TRUE(CompensationToRaw(AxisKind::BallScrew, -327.684, raw));
  EXPECT_EQ(raw, -32768);
  EXPECT_NEAR(RawToCompensation(AxisKind::Rotary, 22918), 0.5, 1e-5);
  EXPECT_EQ(BallScrewModeValue(0, 0), 0);
  EXPECT_EQ(BallScrewModeValue(0, 1), 2);
  EXPECT_EQ(BallScrewModeValue(1, 0), 1);
  EXPECT_EQ(BallScrewModeValue(1, 1), 3);
  EXPECT_EQ(BallScrewModeValue(2, 1), 4);
}

TEST_F(TransferTest, FailedWritesAndReadsEndTheTransfer) {
  Open();
  // The drive refuses block 1 (a request touching 0xFFE1 would be block 0 too).
  const int hook = drive.Registers().OnBlockWrite(0xFFE1, [](sim::RegisterMap&, uint16_t, std::vector<uint8_t>&) {
    return uint8_t(sim::kExDeviceFailure);
  });
  EXPECT_EQ(DownloadCommand(*link, Linear(250), AxisKind::Linear, 250).message, "下载补偿参数失败！");
  EXPECT_EQ(Requests(0x10, 0xFFE0).size(), 1u);
  EXPECT_TRUE(Requests(0x10, 0xFFE2).empty());
  EXPECT_EQ(drive.Registers().Get16(0x1A49), 250);  // the header stays in the drive

  drive.Registers().RemoveHook(hook);
  CompensationTable t = Linear(3);
  drive.GetFaults().SetException(0xFFE2, sim::kExDeviceFailure, sim::Faults::kAlways, 0x03);
  EXPECT_FALSE(UploadCommand(*link, AxisKind::Linear, t).ok);  // a block read refused
  EXPECT_TRUE(t.rows.empty());
  drive.GetFaults().Clear();
  for (uint16_t count : {uint16_t(0), uint16_t(2001)}) {
    drive.Registers().Set16(0x1A49, count);
    EXPECT_FALSE(UploadCommand(*link, AxisKind::Linear, t).ok) << count;
  }
  drive.Registers().Set16(0x1A49, 1001);
  EXPECT_FALSE(UploadCommand(*link, AxisKind::BallScrew, t).ok);
  // The drive refuses a count above its table.
  EXPECT_FALSE(link->Write16(0x1A49, 2001, 1));
}

TEST(CompensationStatus, PositionInWholeUnitsAndErrorOfTheAxisKind) {
  precisiontest::FakeDriveLink fake;
  fake.regs[0x1A4A] = static_cast<uint32_t>(-1050);
  fake.regs[0x1A4C] = 1250;
  fake.regs[0x1A4E] = static_cast<uint16_t>(-250);
  // p = 3, s = -1050, i = 1250: (3 - 1) x 12 + (-10).
  const struct {
    uint32_t point;
    AxisKind kind;
    const char* position;
    const char* error;
  } cases[] = {
      {3, AxisKind::Linear, "14.00", "-2.50"},
      {1, AxisKind::BallScrew, "-10.00", "-2.50"},
      {0, AxisKind::Linear, "", "-2.50"},
      {3, AxisKind::Rotary, "14.00", "-0.02"},
  };
  for (const auto& c : cases) {
    fake.regs[0x1A4D] = c.point;
    const CompensationStatus s = ReadCompensationStatus(fake, c.kind);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.position, c.position) << c.point;
    EXPECT_EQ(s.error, c.error) << c.point;
  }
  fake.failReads[0x1A4E] = true;
  const CompensationStatus failed = ReadCompensationStatus(fake, AxisKind::Linear);
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(failed.position.empty() && failed.error.empty());
}

TEST_F(TransferTest, AFreshDriveUploadsItsFactoryTable) {
  Open();
  CompensationTable t;
  ASSERT_TRUE(UploadCommand(*link, AxisKind::Linear, t).ok);
  ASSERT_EQ(t.rows.size(), size_t(sim::kFactoryPoints));
  for (int i = 0; i < sim::kFactoryPoints; ++i) {
    EXPECT_DOUBLE_EQ(t.rows[size_t(i)].position, 10.0 * i);
    EXPECT_DOUBLE_EQ(t.rows[size_t(i)].compensation, sim::FactoryCompensationWord(i) / 100.0);
  }
  ASSERT_TRUE(UploadCommand(*link, AxisKind::BallScrew, t).ok);
  ASSERT_EQ(t.rows.size(), size_t(2 * sim::kFactoryPoints));
  EXPECT_DOUBLE_EQ(t.rows.back().compensation, (sim::FactoryCompensationWord(0) + 150) / 100.0);
}

TEST_F(TransferTest, StatusOfTheSimulatedDriveNamesAPointOfTheTable) {
  Open();
  auto& regs = drive.Registers();
  regs.Set32(0x1A4A, static_cast<uint32_t>(-1050));
  regs.Set16(0x1A4C, 1250);
  regs.Set16(0x1A49, 3);
  regs.SetBlockWords(0xFFE0, {100, static_cast<uint16_t>(-250), 300});
  CompensationStatus off = ReadCompensationStatus(*link, AxisKind::Linear);
  ASSERT_TRUE(off.ok);
  EXPECT_EQ(off.position, "");  // no point in use while compensation is off
  regs.Set16(0x1A48, 1);
  const CompensationStatus s = ReadCompensationStatus(*link, AxisKind::Linear);
  ASSERT_TRUE(s.ok);
  // Point p of 1..3: position (p - 1) x 12 - 10 in whole units.
  const double pos = std::stod(s.position);
  const double p = (pos + 10) / 12 + 1;
  EXPECT_NEAR(p, std::round(p), 1e-9);
  const double expected[] = {1.0, -2.5, 3.0};
  EXPECT_EQ(s.error, expected[static_cast<int>(std::round(p)) - 1] == 1.0   ? "1.00"
                     : expected[static_cast<int>(std::round(p)) - 1] == -2.5 ? "-2.50"
                                                                             : "3.00");
  drive.GetFaults().SetException(0x1A4E, sim::kExDeviceFailure);
  const CompensationStatus failed = ReadCompensationStatus(*link, AxisKind::Linear);
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(failed.position.empty() && failed.error.empty());
}
