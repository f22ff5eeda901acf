// The homing method selector and the motion engine's range rules and unit
// conversions, without a drive.
#include <gtest/gtest.h>

#include "CDBPARAMETER.h"

#include "HomingModes.h"
#include "HomingSequence.h"
#include "MotionUnits.h"
#include "PositionJogSequence.h"
#include "SpeedJogSequence.h"

namespace {

using S = HomingModeSelector;

TEST(HomingModeSelector, PropertiesPickTheFirstRowAndNumbersShowTheirTexts) {
  S sel(HomingTable::kMain);
  ASSERT_EQ(sel.Items(S::kNumber).size(), 38u);
  EXPECT_EQ(sel.Items(S::kNumber).front(), "35");
  EXPECT_EQ(sel.Items(S::kNumber).back(), "-54");
  EXPECT_EQ(sel.Current(), nullptr);  // filling alone chooses nothing
  const auto pick = [&](int list, const std::string& text) {
    const auto& items = sel.Items(list);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == text) return sel.SelectProperty(list, static_cast<int>(i));
    ADD_FAILURE() << "no item " << text;
    return -1;
  };
  pick(S::kOrigin, "以外部原点开关为原点");
  pick(S::kDirection, "正方向");
  pick(S::kLimit, "反转");
  EXPECT_EQ(pick(S::kFinish, "原点开关正方向侧下降沿"), 26);  // never -51

  // -53 shows method 34's texts; choosing one of them again gives 34.
  ASSERT_TRUE(sel.SelectMethod(-53));
  EXPECT_EQ(sel.Current()->method, -53);
  EXPECT_EQ(sel.CurrentPicture(), 6837);
  EXPECT_EQ(sel.Items(S::kDirection)[sel.Selection(S::kDirection)], "正方向");
  EXPECT_EQ(sel.Items(S::kFinish)[sel.Selection(S::kFinish)], "电机z信号\t");
  EXPECT_EQ(sel.SelectProperty(S::kDirection, sel.Selection(S::kDirection)), 34);

  // Empty texts still give one item each.
  EXPECT_EQ(pick(S::kOrigin, "直接以当前位置为原点"), 35);
  EXPECT_EQ(sel.Items(S::kDirection), std::vector<std::string>{""});
  EXPECT_EQ(sel.Items(S::kFinish), std::vector<std::string>{""});

  // A method not in the table: no selection, no row.
  S fresh(HomingTable::kMain);
  EXPECT_FALSE(fresh.SelectMethod(15));
  EXPECT_EQ(fresh.Selection(S::kNumber), -1);
  EXPECT_EQ(fresh.Current(), nullptr);
}

TEST(HomingModeSelector, TheOtherTables) {
  S gantry(HomingTable::kGantry);
  ASSERT_EQ(gantry.Items(S::kNumber), (std::vector<std::string>{"-51", "-52", "-53", "-54"}));
  EXPECT_EQ(gantry.SelectProperty(S::kFinish, 0), -51);  // first entries: external switch, positive, reverse

  S ecat(HomingTable::kEtherCAT);
  ASSERT_EQ(ecat.Items(S::kNumber).size(), 33u);
  EXPECT_EQ(ecat.Items(S::kNumber).back(), "-2");
  ASSERT_TRUE(ecat.SelectMethod(3));
  EXPECT_EQ(ecat.CurrentPicture(), 6812);
  EXPECT_EQ(ecat.Items(S::kOrigin)[ecat.Selection(S::kOrigin)], "以外部原点开关处的z信号为原点");
  // Under the external switch, the negative direction offers both limit
  // behaviours and methods 30..27 first.
  S e2(HomingTable::kEtherCAT);
  e2.SelectMethod(26);
  int at = -1;
  for (size_t i = 0; i < e2.Items(S::kDirection).size(); ++i)
    if (e2.Items(S::kDirection)[i] == "负方向") at = static_cast<int>(i);
  ASSERT_GE(at, 0);
  EXPECT_EQ(e2.SelectProperty(S::kDirection, at), 30);
  EXPECT_EQ(e2.Items(S::kLimit), (std::vector<std::string>{"反转", "不反转"}));
  EXPECT_EQ(e2.Items(S::kFinish).size(), 4u);
}

// The time-out goes to the drive in hundredths with the fraction dropped
// from the decimal value: 655.35 is 65535, 0.29 is 29 (not the 28 its binary
// image truncates to), 1.999 is 199.
TEST(HomingParams, RangesOfBothFormsAndTheTimeOutTruncatesTheDecimalValue) {
  const HomingForm serial = HomingFormFor(MotionForm::kSerial), ecat = HomingFormFor(MotionForm::kEtherCAT);
  HomingParams p;
  EXPECT_EQ(homing::Check(p, serial), "");
  p.timeout = 655.35;
  EXPECT_EQ(homing::Check(p, serial), "");
  for (auto [seconds, units] : {std::pair{655.35, 65535}, {0.29, 29}, {1.999, 199}, {0.005, 0}, {500.0, 50000}})
    EXPECT_EQ(::TruncateToHundredths(seconds), units) << seconds;
  p.timeout = 655.351;
  EXPECT_EQ(homing::Check(p, serial), "原点超时时间超范围[0.00, 655.35]。");
  p.timeout = 655.36;
  EXPECT_EQ(homing::Check(p, serial), "原点超时时间超范围[0.00, 655.35]。");
  p.timeout = 1;
  p.offset = int64_t(1) << 30;
  EXPECT_EQ(homing::Check(p, serial), "");
  p.offset += 1;
  EXPECT_EQ(homing::Check(p, serial), "原点偏置超范围[-1073741824, 1073741824]。");
  EXPECT_EQ(homing::Check(p, ecat), "");
  p.offset = int64_t(INT32_MAX) + 1;
  EXPECT_EQ(homing::Check(p, ecat), "原点偏置超范围[-2147483648, 2147483647]。");
  p.offset = 0;
  p.highSpeed = 3001;
  EXPECT_EQ(homing::Check(p, serial), "回零高速度超范围[0, 3000]。");
}

TEST(JogRules, ZeroSpeedsAreRefusedBeforeAnyDivision) {
  using positionjog::CheckJog;
  EXPECT_EQ(CheckJog(MotionForm::kSerial, 0, 50, 3000), "JOG速度超限[1, 3000]");
  EXPECT_EQ(CheckJog(MotionForm::kSerial, 60, 0, 3000), "加减速时间超限[0, 300]");
  EXPECT_EQ(CheckJog(MotionForm::kEtherCAT, 60, 0, 3000), "JOG加减速时间超限[1, 5000]");
  EXPECT_EQ(positionjog::JogAccelerationLimit(2000), 5000);
  EXPECT_EQ(motionunits::RampPerThousand(50, 60), 833);
  EXPECT_EQ(motionunits::RampPerThousand(50, 0), 0);
  positionjog::Run r;
  r.speed = 0;
  EXPECT_EQ(positionjog::CheckRun(MotionForm::kSerial, r, 1000), "最大运行速度超限[1, 1000]");
  r.speed = 300;
  r.accelerationMs = 2000;
  EXPECT_EQ(positionjog::CheckRun(MotionForm::kSerial, r, 1000), "加减速时间超限[0, 1500]");
  EXPECT_EQ(positionjog::CheckRun(MotionForm::kEtherCAT, r, 1000), "");
  r.accelerationMs = 100;
  r.distance = (int64_t(1) << 30) + 1;
  EXPECT_EQ(positionjog::CheckRun(MotionForm::kSerial, r, 1000), "移动距离超限[0, 2^30]");
  EXPECT_NE(positionjog::CheckScale(0), "");
  EXPECT_EQ(positionjog::CheckScale(131072), "");
  EXPECT_EQ(positionjog::CheckLimits(true, true, 5, 5), "正极限位置必须大于负极限位置。");
  EXPECT_EQ(speedjog::CheckJog(MotionForm::kSerial, 3001, 10, 3000), "JOG速度超限[1, 3000]");
  EXPECT_EQ(speedjog::CheckJog(MotionForm::kEtherCAT, 100, 0, 3000), "");
  EXPECT_EQ(speedjog::CommandWord(speedjog::kReverse), 0x21u);
}

TEST(MotionUnits, ConversionsOfBothAxisKinds) {
  EXPECT_EQ(motionunits::ToCounts(2.5, 131072, false), 327680);
  EXPECT_EQ(motionunits::ToCounts(12.3456, 0.001, true), 12345);
  EXPECT_EQ(motionunits::UserText(1000, 1048576, false), "0.0010");
  EXPECT_EQ(motionunits::ToCounts(1.0, 0, false), 0);  // no scale, no counts
  EXPECT_EQ(motionunits::CountText(int64_t(1) << 40), "1099511627776");
}

}  // namespace
