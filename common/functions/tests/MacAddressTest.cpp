// MAC address text, the written block with its CRC, and the pool.
#include <gtest/gtest.h>

#include "MacAddress.h"

namespace {

using namespace macaddress;

TEST(MacAddress, TextIsSixGroupsOfOneOrTwoDigits) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"00:1b:2c:3d:4e:5f", true}, {"0:1B:2c:3:4e:F", true},   {"00:1b:2c:3d:4e", false},
      {"00:1b:2c:3d:4e:5f:66", false}, {"001b2c3d4e5f", false}, {"00:1b:2c:3d:4e:5g", false},
      {"00:1b:2c:3d:4e:123", false},   {"00::2c:3d:4e:5f", false}, {" 00:1b:2c:3d:4e:5f", false},
      {"00:1b:2c:3d:4e:5f ", false},   {"", false},
  };
  for (const Case& c : cases) {
    Bytes b{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(Parse(c.text, b), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(b[0], 9) << "nothing taken from " << c.text;
    }
  }
  Bytes b{};
  ASSERT_TRUE(Parse("0:1B:2c:3:4e:F", b));
  EXPECT_EQ(Format(b), "00:1b:2c:03:4e:0f");
}

TEST(MacAddress, BlockCarriesTheCrcHighByteFirst) {
  Bytes b{};
  ASSERT_TRUE(Parse("00:1b:2c:3d:4e:5f", b));
  EXPECT_EQ(Block(b), (std::vector<uint8_t>{0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0xDD, 0x88}));
  EXPECT_EQ(TextOfBlock({0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x12, 0x34}), "00:1b:2c:3d:4e:5f");
  EXPECT_TRUE(BlankAddress({0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
  EXPECT_FALSE(BlankAddress({0, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_FALSE(BlankAddress({0, 0, 0, 0, 0, 0}));
}

TEST(MacAddress, PoolComesEveryStepFirst) {
  std::vector<std::string> pool;
  std::string error;
  ASSERT_TRUE(Generate("00:1b:2c:3d:4e:00", 5, 2, pool, &error));
  EXPECT_EQ(pool, (std::vector<std::string>{"00:1b:2c:3d:4e:00", "00:1b:2c:3d:4e:02", "00:1b:2c:3d:4e:04",
                                            "00:1b:2c:3d:4e:01", "00:1b:2c:3d:4e:03"}));
  ASSERT_TRUE(Generate("00:00:00:00:00:fe", 7, 3, pool, &error));
  EXPECT_EQ(pool[1], "00:00:00:00:01:01");
  EXPECT_EQ(pool[3], "00:00:00:00:00:ff");
  ASSERT_TRUE(Generate("00:00:00:00:00:00", 0, 3, pool, &error));
  EXPECT_TRUE(pool.empty());
  ASSERT_TRUE(Generate("00:00:00:00:00:00", 4, 0, pool, &error));
  EXPECT_TRUE(pool.empty());
  EXPECT_FALSE(Generate("zz", 4, 1, pool, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(TextOfValue(0x1000000000000ull), "10:00:00:00:00:00");
}

}  // namespace
