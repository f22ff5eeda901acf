// Our master against a Modbus RTU slave written by others (libmodbus), on
// the two ends of a pseudo-terminal pair made by socat.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "LinkOperations.h"
#include "ModbusFrames.h"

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

// A libmodbus slave serving `map` on `path` until `stop`.
std::thread ServeLibmodbus(const std::string& path, modbus_mapping_t* map, std::atomic<bool>& stop) {
  return std::thread([path, map, &stop] {
    modbus_t* ctx = modbus_new_rtu(path.c_str(), 57600, 'N', 8, 2);
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) != 0) {
      ADD_FAILURE() << "libmodbus could not open its end";
      modbus_free(ctx);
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
}

int OpenRaw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fd;
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

// Sits between our master and the slave: requests pass as they are; the
// slave's replies come back late by any time (in order), lost, damaged,
// twice, or with noise before or after them. With answerDeviceQuery the
// line answers the drive's device query itself; without, it goes to the
// slave like any other request, and a plain slave does not know it.
class FaultyLine {
 public:
  FaultyLine(const std::string& masterSide, const std::string& slaveSide, unsigned seed, bool answerDeviceQuery)
      : m_(OpenRaw(masterSide)), s_(OpenRaw(slaveSide)), rng_(seed), answerDeviceQuery_(answerDeviceQuery) {
    thread_ = std::thread([this] { Run(); });
  }
  ~FaultyLine() {
    stop_ = true;
    thread_.join();
    if (m_ >= 0) close(m_);
    if (s_ >= 0) close(s_);
  }
  bool Ok() const { return m_ >= 0 && s_ >= 0; }
  std::atomic<int> faulted{0};

 private:
  using Clock = std::chrono::steady_clock;
  struct Due {
    Clock::time_point at;
    std::vector<uint8_t> bytes;
  };
  void Queue(std::vector<uint8_t> bytes, std::chrono::milliseconds delay) {
    last_ = std::max(last_, Clock::now() + delay);
    out_.push_back({last_, std::move(bytes)});
  }
  void Reply(std::vector<uint8_t> r) {
    using std::chrono::milliseconds;
    const int pick = static_cast<int>(rng_() % 12);
    faulted += pick < 7 ? 1 : 0;
    switch (pick) {
      case 0: return;  // lost
      case 1: Queue(r, milliseconds(50 + rng_() % 600)); return;
      case 2: Queue(r, milliseconds(0)); Queue(r, milliseconds(rng_() % 40)); return;  // repeated
      case 3: r.back() ^= 0x21; Queue(r, milliseconds(0)); return;  // damaged
      case 4: r.insert(r.begin(), {0xFF, 0x00}); Queue(r, milliseconds(0)); return;
      case 5: r.insert(r.end(), {0x01, 0x55, 0x00}); Queue(r, milliseconds(0)); return;
      case 6: Queue(r, milliseconds(210 + rng_() % 100)); return;  // just past the wait
      default: Queue(r, milliseconds(0)); return;
    }
  }
  // The device query: answered here, behind the replies still on their
  // way, or passed to the slave like any other request.
  void Request(const std::vector<uint8_t>& q) {
    if (q.size() == 8 && q[1] == 0x45 && answerDeviceQuery_) {
      std::vector<uint8_t> r{q[0], 0x45};
      if (q[5] == 1) r.insert(r.end(), {2, 0x03, 0x00});
      else r.insert(r.end(), 33, 0x20);
      const uint16_t crc = ModbusCrc16(r.data(), r.size());
      r.insert(r.end(), {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
      Reply(r);
    } else if (write(s_, q.data(), q.size()) != static_cast<ssize_t>(q.size())) {
      ADD_FAILURE() << "request not relayed";
    }
  }
  // Each fault is drawn for one whole frame, however the pseudo-terminals
  // hand the bytes over: a busy machine gives a pass of this thread two
  // requests or two replies at once, or a frame in two pieces. Bytes that
  // do not start a frame are passed on as they came; a frame cut short is
  // passed on once its rest has not come for a while.
  void Run() {
    uint8_t buf[512];
    std::vector<uint8_t> fromMaster, fromSlave;
    Clock::time_point slaveBytesAt{};
    while (!stop_) {
      pollfd fds[2] = {{m_, POLLIN, 0}, {s_, POLLIN, 0}};
      poll(fds, 2, 1);
      if (fds[0].revents & POLLIN) {
        const ssize_t n = read(m_, buf, sizeof buf);
        if (n > 0) fromMaster.insert(fromMaster.end(), buf, buf + n);
      }
      for (;;) {
        if (fromMaster.size() >= 2 && !modbusframe::KindOf(fromMaster[1])) {
          Request(fromMaster);
          fromMaster.clear();
        }
        const size_t length = modbusframe::RequestLength(fromMaster.data(), fromMaster.size());
        if (length == 0 || length > fromMaster.size()) break;
        Request(std::vector<uint8_t>(fromMaster.begin(), fromMaster.begin() + static_cast<ptrdiff_t>(length)));
        fromMaster.erase(fromMaster.begin(), fromMaster.begin() + static_cast<ptrdiff_t>(length));
      }
      if (fds[1].revents & POLLIN) {
        const ssize_t n = read(s_, buf, sizeof buf);
        if (n > 0) {
          fromSlave.insert(fromSlave.end(), buf, buf + n);
          slaveBytesAt = Clock::now();
        }
      }
      while (!fromSlave.empty()) {
        const size_t length = modbusframe::ReplyLength(fromSlave.data(), fromSlave.size());
        const bool head = fromSlave.size() < 2 || modbusframe::KindOfReply(fromSlave[1]);
        const bool stale = Clock::now() - slaveBytesAt > std::chrono::milliseconds(20);
        if (head && length > 0 && length <= fromSlave.size()) {
          Reply(std::vector<uint8_t>(fromSlave.begin(), fromSlave.begin() + static_cast<ptrdiff_t>(length)));
          fromSlave.erase(fromSlave.begin(), fromSlave.begin() + static_cast<ptrdiff_t>(length));
          continue;
        }
        if (head && !stale) break;
        Reply(fromSlave);
        fromSlave.clear();
      }
      while (!out_.empty() && out_.front().at <= Clock::now()) {
        if (write(m_, out_.front().bytes.data(), out_.front().bytes.size()) < 0) ADD_FAILURE() << "reply not relayed";
        out_.pop_front();
      }
    }
  }
  int m_, s_;
  std::mt19937 rng_;
  bool answerDeviceQuery_;
  std::deque<Due> out_;
  Clock::time_point last_{};
  std::atomic<bool> stop_{false};
  std::thread thread_;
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
  std::thread slave = ServeLibmodbus(pair.b_, map, stop);

  CModbusRTU2 master;
  CSimpleLinkContext context(&master);
  CModbusRTUOper oper(context);
  CPortTable::SetAlias(91, pair.a_);
  ASSERT_EQ(1, OpenComPort(91, &master, 57600, 0, 2));

  // The link check first, as on connecting: a plain slave cannot frame the
  // device query; every kind after it still succeeds.
  uint8_t label[255];
  int labelCount = 0;
  EXPECT_EQ(0, oper.WithTries(1, [&](CModbusRTU2* m, uint8_t a) { return ReadDeviceBlock(labelCount, m, a, label); }));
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

// Random requests of every kind to the real slave, with the device query
// (the link check) among them reaching it: the slave cannot frame the
// query, the link learns that it does not answer it and sends it no more;
// every other request succeeds with its value, at most one try lost (the
// one right after the first query, while the slave still reads it).
TEST(LibmodbusPeer, EveryKindSucceedsWithDeviceQueriesAmongTheRequests) {
  SocatPair pair;
  if (!pair.Ready()) GTEST_SKIP() << "socat could not make a pty pair";
  modbus_mapping_t* map = modbus_mapping_new(0, 0, 0x1000, 0);
  ASSERT_NE(nullptr, map);
  std::mt19937 rng(47);
  // Neighbouring registers often hold equal values.
  for (int i = 0; i < 32; ++i) map->tab_registers[0x0940 + i] = static_cast<uint16_t>(0x4000 + (i / 2) * (rng() % 3));
  std::atomic<bool> stop{false};
  std::thread slave = ServeLibmodbus(pair.b_, map, stop);
  CModbusRTU2 master;
  CSimpleLinkContext context(&master);
  CModbusRTUOper oper(context);
  CPortTable::SetAlias(94, pair.a_);
  ASSERT_EQ(1, OpenComPort(94, &master, 57600, 0, 2));

  const char* kinds[] = {"16-bit read", "32-bit read", "16-bit write", "32-bit write", "block of registers",
                         "device query"};
  int tried[6] = {}, done[6] = {}, wrong = 0, lostTries = 0;
  for (int op = 0; op < 200; ++op) {
    const int kind = op % 25 == 0 ? 5 : static_cast<int>(rng() % 5);
    const uint16_t reg = static_cast<uint16_t>(0x0940 + rng() % 30);
    ++tried[kind];
    int ok = 0;
    int tries = 0;
    const auto attempt = [&](const std::function<int()>& once) {
      for (tries = 1; tries <= 3; ++tries)
        if (once()) return 1;
      return 0;
    };
    switch (kind) {
      case 0: {
        uint32_t v = 0;
        ok = attempt([&] { return oper.ReadRegister16(reg, v, 1); });
        wrong += ok && v != map->tab_registers[reg];
        break;
      }
      case 1: {
        uint32_t v = 0;
        ok = attempt([&] { return oper.ReadRegister32(reg, v, 0, 1); });
        wrong += ok && v != ((static_cast<uint32_t>(map->tab_registers[reg]) << 16) | map->tab_registers[reg + 1]);
        break;
      }
      case 2: {
        const uint16_t value = static_cast<uint16_t>(rng());
        ok = attempt([&] { return oper.WriteRegister16(reg, value, 1); });
        wrong += ok && map->tab_registers[reg] != value;
        break;
      }
      case 3: {
        const uint32_t value = static_cast<uint32_t>(rng());
        ok = attempt([&] { return oper.WriteRegister32(reg, value, 0, 1); });
        wrong += ok && (map->tab_registers[reg] != (value >> 16) || map->tab_registers[reg + 1] != (value & 0xFFFF));
        break;
      }
      case 4: {
        uint8_t data[8] = {};
        int count = 0;
        ok = attempt([&] { return ReadHoldingRegisters(data, count, &oper, reg, 2); });
        wrong += ok && (count != 4 || ((data[0] << 8) | data[1]) != map->tab_registers[reg] ||
                        ((data[2] << 8) | data[3]) != map->tab_registers[reg + 1]);
        break;
      }
      default: {
        uint8_t label[255];
        int count = 0;
        ok = oper.WithTries(1, [&](CModbusRTU2* m, uint8_t a) { return ReadDeviceBlock(count, m, a, label); });
        tries = 1;
        break;
      }
    }
    done[kind] += ok;
    if (kind != 5) lostTries += ok ? tries - 1 : 3;
  }
  for (int k = 0; k < 5; ++k) EXPECT_EQ(tried[k], done[k]) << kinds[k];
  EXPECT_EQ(0, done[5]) << "the slave has no device query";
  EXPECT_TRUE(master.DeviceQueriesOff());
  EXPECT_LE(lostTries, 2);
  EXPECT_EQ(0, wrong);
  stop = true;
  slave.join();
  ClosePort(&oper);
  CPortTable::RemoveAlias(94);
  modbus_mapping_free(map);
}

namespace {

void NoWrongValueOnAFaultyLine(bool answerDeviceQuery, int port) {
  SocatPair toMaster, toSlave;
  if (!toMaster.Ready() || !toSlave.Ready()) GTEST_SKIP() << "socat could not make a pty pair";
  modbus_mapping_t* map = modbus_mapping_new(0, 0, 0x1000, 0);
  ASSERT_NE(nullptr, map);
  for (int i = 0; i < 16; ++i) map->tab_registers[0x0940 + i] = static_cast<uint16_t>(0x4000 + i);
  map->tab_registers[0x0960] = 0x1234;
  map->tab_registers[0x0961] = 0x5678;
  std::atomic<bool> stop{false};
  std::thread slave = ServeLibmodbus(toSlave.b_, map, stop);
  int wrong = 0, succeeded = 0, ops = 0;
  // Tries and answers by kind: writes the slave takes, 32-bit reads, 16-bit reads.
  int tried[3] = {}, answered[3] = {};
  {
    FaultyLine line(toMaster.b_, toSlave.a_, 41, answerDeviceQuery);
    ASSERT_TRUE(line.Ok());
    CModbusRTU2 master;
    CPortTable::SetAlias(port, toMaster.a_);
    ASSERT_EQ(1, OpenComPort(port, &master, 57600, 0, 2));
    std::mt19937 rng(43);
    // Bounded by the work, not the clock: every request ends within its
    // reply time (and its fences'), and a slower machine asks all of them
    // too, so that each kind's count is taken over the same requests.
    for (; ops < 200; ++ops) {
      const uint16_t reg = static_cast<uint16_t>(0x0940 + rng() % 16);
      switch (rng() % 4) {
        case 0: {
          // Beyond the slave's table every write is refused: a success is another request's echo.
          const bool refused = rng() % 3 == 0;
          tried[0] += !refused;
          if (WriteSingleRegister(&master, 1, refused ? 0x1800 : reg, static_cast<uint16_t>(0x4000 + (reg - 0x0940)))) {
            ++succeeded;
            answered[0] += !refused;
            wrong += refused;
          }
          break;
        }
        case 1: {
          uint32_t v = 0;
          ++tried[1];
          if (ReadHoldingRegister32(0x0960, &master, 1, v, 0)) {
            ++succeeded;
            ++answered[1];
            wrong += v != 0x12345678u;
          }
          break;
        }
        default: {
          uint16_t v = 0;
          ++tried[2];
          if (ReadHoldingRegister(reg, &master, 1, v)) {
            ++succeeded;
            ++answered[2];
            wrong += v != 0x4000 + (reg - 0x0940);
          }
        }
      }
    }
    EXPECT_GT(line.faulted.load(), ops / 3);
    std::printf("%d requests, %d answers, %d replies faulted; writes %d/%d, 32-bit reads %d/%d, 16-bit reads %d/%d\n",
                ops, succeeded, line.faulted.load(), answered[0], tried[0], answered[1], tried[1], answered[2], tried[2]);
    master.GetAgent()->Close();
  }
  EXPECT_EQ(0, wrong) << "of " << succeeded << " answers in " << ops << " requests";
  EXPECT_GT(succeeded, ops / 4);
  for (int k = 0; k < 3; ++k) EXPECT_GT(answered[k], tried[k] / 4) << "kind " << k << " locked out";
  stop = true;
  slave.join();
  CPortTable::RemoveAlias(port);
  modbus_mapping_free(map);
}

}  // namespace

TEST(LibmodbusPeer, NoWrongValueFromALibmodbusSlaveOnAFaultyLine) { NoWrongValueOnAFaultyLine(true, 92); }

// Without the device query no fence can be one; still no wrong value, and
// no kind of request is locked out: most requests of every kind succeed.
TEST(LibmodbusPeer, NoWrongValueAndNoLockedOutKindWithoutTheDeviceQuery) { NoWrongValueOnAFaultyLine(false, 93); }
