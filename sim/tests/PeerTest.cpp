// The simulated drive against an outside Modbus master (libmodbus) on the pty.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "DriveSim.h"

namespace {

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = drive_.Start();
    ctx_ = modbus_new_rtu(path_.c_str(), 115200, 'N', 8, 2);
    ASSERT_NE(ctx_, nullptr);
    modbus_set_slave(ctx_, 1);
    modbus_set_response_timeout(ctx_, 0, 300000);
    ASSERT_EQ(modbus_connect(ctx_), 0) << modbus_strerror(errno);
  }
  void TearDown() override {
    if (ctx_) {
      modbus_close(ctx_);
      modbus_free(ctx_);
    }
  }
  sim::DriveSim drive_;
  std::string path_;
  modbus_t* ctx_ = nullptr;
};

TEST_F(PeerTest, ReadsOneAndSeveralRegisters) {
  // The drive sees the line format the master set: 115200 baud, 8N2.
  EXPECT_EQ(drive_.CurrentLineSettings().baud, 115200);
  EXPECT_EQ(drive_.CurrentLineSettings().bitsPerChar, 11);
  uint16_t v[4] = {};
  ASSERT_EQ(modbus_read_registers(ctx_, 0x0100, 1, v), 1) << modbus_strerror(errno);
  EXPECT_EQ(v[0], 1305);

  drive_.Registers().Set16(0x3109, 4000);
  ASSERT_EQ(modbus_read_registers(ctx_, 0x3107, 4, v), 4) << modbus_strerror(errno);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[2], 4000);
  EXPECT_EQ(v[3], 0);
}

TEST_F(PeerTest, WritesSingleAndMultipleRegisters) {
  ASSERT_EQ(modbus_write_register(ctx_, 0x2002, 1), 1) << modbus_strerror(errno);
  EXPECT_EQ(drive_.Registers().Get16(0x2002), 1);

  const uint16_t words[3] = {11, 60, 0x0102};
  ASSERT_EQ(modbus_write_registers(ctx_, 0x310A, 3, words), 3) << modbus_strerror(errno);
  EXPECT_EQ(drive_.Registers().Get16(0x310A), 11);
  EXPECT_EQ(drive_.Registers().Get16(0x310B), 60);
  EXPECT_EQ(drive_.Registers().Get16(0x310C), 0x0102);

  const auto log = drive_.RequestLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].function, 0x10);
  EXPECT_EQ(log[1].address, 0x310A);
  EXPECT_EQ(log[1].values, (std::vector<uint16_t>{11, 60, 0x0102}));
}

TEST_F(PeerTest, UnknownRegisterIsIllegalAddress) {
  uint16_t v = 0;
  EXPECT_EQ(modbus_read_registers(ctx_, 0x7777, 1, &v), -1);
  EXPECT_EQ(errno, EMBXILADD);
  EXPECT_EQ(modbus_write_register(ctx_, 0x7777, 5), -1);
  EXPECT_EQ(errno, EMBXILADD);
  // A read that runs past the end of the defined registers fails whole.
  uint16_t w[3];
  EXPECT_EQ(modbus_read_registers(ctx_, 0x3118, 3, w), 3);
  EXPECT_EQ(modbus_read_registers(ctx_, 0x3118, 4, w), -1);
  EXPECT_EQ(errno, EMBXILADD);
}

// 0x12345 travels as 0x0001, 0x2345 with word order 0 and the other way round otherwise.
TEST_F(PeerTest, ThirtyTwoBitValuesFollowTheWordOrder) {
  struct Case {
    uint16_t order;
    uint16_t first, second;
  };
  for (const Case c : {Case{0, 0x0001, 0x2345}, Case{1, 0x2345, 0x0001}}) {
    SCOPED_TRACE(c.order);
    drive_.Registers().Set16(0x0A05, c.order);
    drive_.Registers().Set32(0x303F, 0x12345);
    uint16_t v[2] = {};
    ASSERT_EQ(modbus_read_registers(ctx_, 0x303F, 2, v), 2) << modbus_strerror(errno);
    EXPECT_EQ(v[0], c.first);
    EXPECT_EQ(v[1], c.second);

    // Written back in the same order, the drive holds the same value.
    drive_.Registers().Set32(0x0922, 0);
    ASSERT_EQ(modbus_write_registers(ctx_, 0x0922, 2, v), 2);
    EXPECT_EQ(drive_.Registers().Get32(0x0922), 0x12345u);
  }
}

TEST_F(PeerTest, OtherStationsAreIgnored) {
  modbus_set_slave(ctx_, 2);
  uint16_t v = 0;
  EXPECT_EQ(modbus_read_registers(ctx_, 0x0100, 1, &v), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  drive_.SetStation(2);
  EXPECT_EQ(modbus_read_registers(ctx_, 0x0100, 1, &v), 1);
}

}  // namespace

namespace {

// A second outside master: pymodbus, run as its own process.
TEST(PymodbusPeer, ReadsWritesAndSeesExceptions) {
  sim::DriveSim drive;
  drive.Registers().Set32(0x303F, 0x10000E11);
  const std::string path = drive.Start();
  const char* src = std::getenv("TW_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  const std::string cmd = "/usr/bin/python3 " + std::string(src) + "/sim/tests/pymodbus_master.py " + path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_EQ(out, "type 1305\nfault 10000E11\nestop 1\nscope 1\nunknown 2\n");
  EXPECT_EQ(drive.Registers().Get16(0x2002), 1);
  EXPECT_EQ(drive.Registers().Get16(0x310B), 60);
}

}  // namespace
