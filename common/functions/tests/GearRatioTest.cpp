// The transmission calculators and the gear pair's refusals.
#include <gtest/gtest.h>

#include "GearRatio.h"

namespace {

using namespace gearratio;

TEST(GearRatio, CalculatorTable) {
  struct Case {
    const char* name;
    Transmission t;
    double pitch;
    uint32_t n, m, perRev;
    double d;
    bool byIncrement;
    bool ok;
    int64_t count;
  } cases[] = {
      {"ball screw, initial", Transmission::BallScrew, 1.0, 1, 1, 10000, 0.0001, true, true, 10000},
      {"disc, initial", Transmission::Disc, 1.0, 1, 1, 10000, 0.01, true, true, 36000},
      {"belt, initial", Transmission::Belt, 1.0, 1, 1, 10000, 0.0001, true, true, 31400},
      {"rack, initial", Transmission::RackAndPinion, 1.0, 1, 1, 10000, 0.0001, true, true, 31400},
      {"roller, initial", Transmission::RollerBelt, 1.0, 1, 1, 10000, 0.0001, true, true, 31400},
      {"ball screw 5 mm at 0.003 truncates", Transmission::BallScrew, 5.0, 1, 1, 10000, 0.003, true, true, 1666},
      {"gear ratio divides", Transmission::BallScrew, 10.0, 2, 1, 10000, 0.001, true, true, 5000},
      {"count per revolution whatever N and M", Transmission::Disc, 1.0, 7, 3, 2500, 0.01, false, true, 2500},
      {"count 0 refused", Transmission::Belt, 1.0, 1, 1, 0, 0.01, false, false, 0},
      {"result below 1 refused", Transmission::BallScrew, 0.0001, 1, 1, 0, 1.0, true, false, 0},
      {"result beyond 32 bits refused", Transmission::BallScrew, 1000.0, 1, 1, 0, 1e-9, true, false, 0},
      {"M of 0 refused", Transmission::BallScrew, 1.0, 1, 0, 0, 0.001, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mechanics m{c.pitch, c.n, c.m, c.perRev, c.d, c.byIncrement};
    const Count r = Calculate(CalculatorOf(c.t), m);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.value, c.count);
    } else {
      EXPECT_FALSE(r.error.empty());
    }
  }
  // N/M or d not above 0: nothing is computed and nothing is said.
  Mechanics zero = InitialMechanics(Transmission::BallScrew);
  zero.increment = 0;
  const Count none = Calculate(Calculator::Lead, zero);
  EXPECT_FALSE(none.ok);
  EXPECT_TRUE(none.error.empty());
  EXPECT_DOUBLE_EQ(InitialMechanics(Transmission::Disc).increment, 0.01);
}

TEST(GearRatio, RatiosAndPairs) {
  double r = 0;
  ASSERT_TRUE(Ratio(1048576, 10000, r));
  EXPECT_EQ(RatioText(r), "104.8576");
  ASSERT_TRUE(Ratio(1048576, 31400, r));
  EXPECT_EQ(RatioText(r), "33.3941401273885");
  ASSERT_TRUE(Ratio(0xFFFFFFFFu, 1, r));
  EXPECT_DOUBLE_EQ(r, 4294967295.0);
  r = 7;
  EXPECT_FALSE(Ratio(5, 0, r));
  EXPECT_EQ(r, 7);
  EXPECT_EQ(CheckGearPair(1048576, 10000), "");
  EXPECT_EQ(CheckGearPair(1048576, 0), "参数[P1305]超出设定范围[1, 4294967295]");
  EXPECT_EQ(CheckGearPair(0, 1), "参数[P1303]超出设定范围[1, 4294967295]");
  EXPECT_EQ(CheckGearPair(1, 0x100000000ull), "参数[P1305]超出设定范围[1, 4294967295]");
  EXPECT_EQ(Low32(4294967295.0), 0xFFFFFFFFu);
  EXPECT_EQ(Low32(-1.9), 0xFFFFFFFFu);
  EXPECT_EQ(Low32(1e300), 0u);
}

}  // namespace
