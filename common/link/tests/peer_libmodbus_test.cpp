// Our master against a Modbus RTU slave written by others (libmodbus), on
// the two ends of a pseudo-terminal pair made by socat.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "LinkOperations.h"

namespace fs = std::filesystem;

namespace {

// Two linked pseudo-terminals: a and b.
class SocatPair {
 public:
  SocatPair() {
    char tmpl[] = "/tmp/tw-socat-XXXXXX";
    dir_ = mkdtemp(tmpl);
    a_ = dir_ + "/a";
    b_ = dir_ + "/b";
    pid_ = fork();
    if (pid_ == 0) {
      std::string left = "pty,raw,echo=0,link=" + a_;
      std::string right = "pty,raw,echo=0,link=" + b_;
      execlp("socat", "socat", left.c_str(), right.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !(fs::exists(a_) && fs::exists(b_)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~SocatPair() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool Ready() const { return fs::exists(a_) && fs::exists(b_); }
  std::string a_, b_;

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

}  // namespace

TEST(LibmodbusPeer, OurMasterTalksToALibmodbusSlave) {
  SocatPair pair;
  if (!pair.Ready()) GTEST_SKIP() << "socat could not make a pty pair";

  modbus_mapping_t* map = modbus_mapping_new(0, 0, 0x4000, 0);
  ASSERT_NE(nullptr, map);
  map->tab_registers[0x0100] = 1305;
  map->tab_registers[0x303F] = 0x0001;  // 0x12345 in word order 0
  map->tab_registers[0x3040] = 0x2345;

  std::atomic<bool> stop{false};
  std::thread slave([&] {
    modbus_t* ctx = modbus_new_rtu(pair.b_.c_str(), 57600, 'N', 8, 2);
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) != 0) {
      ADD_FAILURE() << "libmodbus could not open its end";
      return;
    }
    modbus_set_indication_timeout(ctx, 0, 100000);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop) {
      int rc = modbus_receive(ctx, query);
      if (rc > 0) modbus_reply(ctx, query, rc, map);
    }
    modbus_close(ctx);
    modbus_free(ctx);
  });

  CModbusRTU2 master;
  CSimpleLinkContext context(&master);
  CModbusRTUOper oper(context);
  CPortTable::SetAlias(91, pair.a_);
  ASSERT_EQ(1, OpenComPort(91, &master, 57600, 0, 2));

  uint32_t v = 0;
  EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 3));
  EXPECT_EQ(1305u, v);
  EXPECT_EQ(1, oper.ReadRegister32(0x303F, v, 0, 3));
  EXPECT_EQ(0x12345u, v);
  EXPECT_EQ(1, oper.ReadRegister32(0x303F, v, 1, 3));
  EXPECT_EQ(0x23450001u, v);

  EXPECT_EQ(1, oper.WriteRegister16(0x2002, 1, 3));
  EXPECT_EQ(1, oper.WriteRegister32(0x300E, static_cast<uint32_t>(-100), 0, 3));
  uint8_t data[8] = {};
  int count = 0;
  EXPECT_EQ(1, ReadHoldingRegisters(data, count, &oper, 0x300E, 2));
  EXPECT_EQ(4, count);
  // libmodbus stores each received 0x10 word high byte first: the 32-bit form
  // travels that way, so the registers hold the value's halves.
  EXPECT_EQ(1, map->tab_registers[0x2002]);
  EXPECT_EQ(0xFFFF, map->tab_registers[0x300E]);
  EXPECT_EQ(0xFF9C, map->tab_registers[0x300F]);
  // An address outside the slave's table answers exception 2.
  EXPECT_EQ(0, oper.ReadRegister16(0x7000, v, 1));
  EXPECT_EQ(2, master.GetLastError());

  stop = true;
  slave.join();
  ClosePort(&oper);
  CPortTable::RemoveAlias(91);
  modbus_mapping_free(map);
}
