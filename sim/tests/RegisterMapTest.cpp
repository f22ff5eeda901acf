// Register map, without a line.
#include <gtest/gtest.h>

#include <cstring>

#include "DefaultRegisters.h"
#include "RegisterMap.h"

namespace {

TEST(RegisterMap, ThirtyTwoBitValuesHonourTheWordOrder) {
  sim::RegisterMap m;
  m.Define(0x0A05, 16, 0);
  m.Define(0x303F, 32, 0x12345);
  m.Define(0x0500, 16);
  m.Define(0x0501, 16);
  std::vector<uint16_t> w;
  ASSERT_EQ(m.ReadWords(0x303F, 2, w), 0);
  EXPECT_EQ(w, (std::vector<uint16_t>{0x0001, 0x2345}));
  EXPECT_EQ(m.Get16(0x303F), 0x0001);

  m.Set16(0x0A05, 1);
  ASSERT_EQ(m.ReadWords(0x303F, 2, w), 0);
  EXPECT_EQ(w, (std::vector<uint16_t>{0x2345, 0x0001}));
  // Writing the second register changes the word it carries: the high word now.
  ASSERT_EQ(m.WriteWords(0x3040, {0x00AB}), 0);
  EXPECT_EQ(m.Get32(0x303F), 0x00AB2345u);

  // Two 16-bit registers read as one 32-bit value the same way.
  m.Set32(0x0500, 0xCAFE0001);
  EXPECT_EQ(m.Get16(0x0500), 0x0001);
  EXPECT_EQ(m.Get16(0x0501), 0xCAFE);
  EXPECT_EQ(m.Get32(0x0500), 0xCAFE0001u);
}

TEST(RegisterMap, UnknownRegistersAndOverlaps) {
  sim::RegisterMap m;
  m.Define(0x0100, 16, 7);
  m.Define(0x0101, 32, 1);
  std::vector<uint16_t> w;
  EXPECT_EQ(m.ReadWords(0x0100, 3, w), 0);
  EXPECT_EQ(m.ReadWords(0x0100, 4, w), sim::kExIllegalAddress);
  EXPECT_EQ(m.WriteWords(0x00FF, {1, 2}), sim::kExIllegalAddress);
  EXPECT_EQ(m.Get16(0x0100), 7) << "a refused write stores nothing";
  EXPECT_EQ(m.ReadWords(0xFFFF, 2, w), sim::kExIllegalAddress);

  // A 16-bit definition over the second half of a 32-bit one replaces it.
  m.Define(0x0102, 16, 5);
  EXPECT_FALSE(m.IsDefined(0x0101));
  EXPECT_EQ(m.WidthAt(0x0102), 16);
}

TEST(RegisterMap, WriteHooksChangeRefuseAndAct) {
  sim::RegisterMap m;
  m.Define(0x2004, 16);
  m.Define(0x2028, 16, 0x1000);
  m.Define(0x300E, 32, 0, true);
  m.Define(0x3010, 16);

  // A restart: the command reads back 0 and the status word drops to "not ready".
  m.OnWrite(0x2004, [](sim::RegisterMap& map, sim::RegisterAccess& a) -> uint8_t {
    if (a.value == 1) {
      map.Set16(0x2028, 0);
      a.value = 0;
    }
    return 0;
  });
  ASSERT_EQ(m.WriteWords(0x2004, {1}, 0x06), 0);
  EXPECT_EQ(m.Get16(0x2004), 0);
  EXPECT_EQ(m.Get16(0x2028), 0);

  // A hook on a 32-bit value sees the whole new value, and its refusal keeps every word of the request.
  std::vector<uint32_t> seen;
  const int id = m.OnWrite(0x300E, [&](sim::RegisterMap&, sim::RegisterAccess& a) -> uint8_t {
    seen.push_back(a.value);
    return static_cast<int32_t>(a.value) < -1000 ? sim::kExIllegalValue : 0;
  });
  ASSERT_EQ(m.WriteWords(0x300E, {0xFFFF, 0xFF9C}), 0);  // -100
  EXPECT_EQ(m.Get32(0x300E), 0xFFFFFF9Cu);
  EXPECT_EQ(m.WriteWords(0x300E, {0xFFFF, 0x0000, 0x0009}), sim::kExIllegalValue);  // -65536
  EXPECT_EQ(m.Get32(0x300E), 0xFFFFFF9Cu);
  EXPECT_EQ(m.Get16(0x3010), 0);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0xFFFFFF9Cu, 0xFFFF0000u}));

  m.RemoveHook(id);
  EXPECT_EQ(m.WriteWords(0x300E, {0xFFFF, 0x0000}), 0);
}

TEST(RegisterMap, ReadHooksAnswerLiveValues) {
  sim::RegisterMap m;
  m.Define(0x0922, 32, 0, true);
  m.Define(0x0904, 16, 0, true);
  int reads = 0;
  m.OnRead(0x0922, 0x0923, [&](sim::RegisterMap&, sim::RegisterAccess& a) -> uint8_t {
    a.value = static_cast<uint32_t>(++reads * 1000);
    return 0;
  });
  m.OnRead(0x0904, [](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t { return sim::kExDeviceFailure; });
  std::vector<uint16_t> w;
  ASSERT_EQ(m.ReadWords(0x0922, 2, w), 0);
  EXPECT_EQ(w, (std::vector<uint16_t>{0, 1000}));
  ASSERT_EQ(m.ReadWords(0x0923, 1, w), 0) << "a hook on a 32-bit value also runs for its second register";
  EXPECT_EQ(w, (std::vector<uint16_t>{2000}));
  EXPECT_EQ(m.ReadWords(0x0904, 1, w), sim::kExDeviceFailure);
  EXPECT_EQ(m.Get32(0x0922), 0u) << "test access runs no hooks";
}

TEST(RegisterMap, KeyedBlocksKeepWireBytes) {
  sim::RegisterMap m;
  sim::InstallDefaultRegisters(m);
  ASSERT_EQ(m.WriteBlockBytes(0xFFE0, {0x34, 0x12, 0x78, 0x56}), 0);
  EXPECT_EQ(m.BlockWords(0xFFE0), (std::vector<uint16_t>{0x1234, 0x5678}));
  std::vector<uint8_t> out;
  ASSERT_EQ(m.ReadBlockBytes(0xFFE0, 3, out), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0, 0}));
  EXPECT_EQ(m.WriteBlockBytes(0xFFC0, std::vector<uint8_t>(122, 1)), sim::kExIllegalValue) << "data window holds 120 bytes";
  EXPECT_EQ(m.ReadBlockBytes(0xFF0B, 22, out), sim::kExIllegalAddress) << "only ten fault records";
  m.RemoveBlock(0xFF03);
  EXPECT_EQ(m.ReadBlockBytes(0xFF03, 22, out), sim::kExIllegalAddress);
}

TEST(RegisterMap, LoadsTheTextFormat) {
  sim::RegisterMap m;
  std::string err;
  ASSERT_TRUE(m.LoadText("# identity\n0x0100 16 1205\n0x0922 32 -5 s   # position\n\n0x0A05 16 1\n0x1A4E 16 0xFFFF s\n", &err)) << err;
  EXPECT_EQ(m.Get16(0x0100), 1205);
  EXPECT_EQ(m.WidthAt(0x0922), 32);
  EXPECT_EQ(m.Get32(0x0922), 0xFFFFFFFBu);
  EXPECT_EQ(m.Get16(0x0923), 0xFFFF) << "word order 1: the first register holds the low word";
  EXPECT_EQ(m.Get16(0x1A4E), 0xFFFF);

  struct Bad {
    const char* text;
    const char* error;
  };
  for (const Bad& b : {Bad{"0x0100 16\n", "line 2"}, Bad{"0x0100 8 1\n", "width"}, Bad{"0x10000 16 1\n", "address"},
                       Bad{"0x0100 16 65536\n", "range"}, Bad{"0x0100 16 -1\n", "range"},
                       Bad{"0x0100 16 -32769 s\n", "range"}, Bad{"\n0x0100 16 1 x\n", "line 3"},
                       Bad{"0x0100 16 1,5\n", "value"}, Bad{"0xFFFF 32 1\n", "last address"}}) {
    SCOPED_TRACE(b.text);
    sim::RegisterMap fresh;
    err.clear();
    EXPECT_FALSE(fresh.LoadText(std::string("0x0200 16 1\n") + b.text, &err));
    EXPECT_NE(err.find(b.error), std::string::npos) << err;
    EXPECT_FALSE(fresh.IsDefined(0x0200)) << "a bad file defines nothing";
  }
}

}  // namespace
