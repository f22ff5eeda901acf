// The simulated segment program plays the drive's motor set-up,
// identification and preset-task sequences on its slaves, as the serial
// simulated drive does, with the knobs of that drive's command line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <fstream>
#include <sstream>

#include "CECATMaster.h"
#include "EcatSimProgram.h"

namespace {

using std::chrono::milliseconds;

class EcatSimProgramTest : public ::testing::Test {
 protected:
  void Launch(const std::vector<std::string>& knobs) {
    std::string why;
    if (!program.Start(knobs, why)) GTEST_SKIP() << "EtherCAT segment tests skipped: " << why;
    ASSERT_TRUE(program.Serving());
    master = std::make_unique<ecat::CECATMaster>(program.net.master);
    ASSERT_TRUE(master->OpenNetwork());
  }
  void TearDown() override {
    master.reset();
    program.Stop();
  }
  int Read(uint16_t reg) {
    int v = -1;
    return master->ReadRegister16(1, reg, v, 3) ? v : -1;
  }
  bool Write(uint16_t reg, int value) { return master->WriteRegister16(1, reg, value, 3); }
  bool WaitFor(const std::function<bool()>& cond, int ms) {
    const auto until = std::chrono::steady_clock::now() + milliseconds(ms);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
  }

  ectest::SimProgram program;
  std::unique_ptr<ecat::CECATMaster> master;
};

TEST_F(EcatSimProgramTest, AMotorStoreAndTheIdentificationsRunOnTheSlave) {
  Launch({"--store-ms", "200", "--ready-ms", "200", "--identify-ms", "200", "--ident-run-ms", "200"});
  if (IsSkipped() || HasFatalFailure()) return;
  // The store: 0x2006 busy, then done; the drive takes the change in (0x303D 0, then 1).
  ASSERT_EQ(Read(0x303D), 1);
  ASSERT_TRUE(Write(0x2006, 1));
  EXPECT_EQ(Read(0x2006), 1) << "busy";
  EXPECT_TRUE(WaitFor([&] { return Read(0x2006) == 0; }, 5000)) << "the store ends done";
  EXPECT_TRUE(WaitFor([&] { return Read(0x303D) == 1; }, 5000)) << "ready again";
  // The resistance and inductance identification leaves its result in P0022-P0024.
  ASSERT_TRUE(Write(0x2011, 2));
  EXPECT_TRUE(WaitFor([&] { return Read(0x2011) == 0; }, 5000));
  EXPECT_EQ(Read(0x0016), 1420);
  EXPECT_EQ(Read(0x0017), 615);
  // The pole identification: 0x200B busy, then 0x3044 set.
  ASSERT_TRUE(Write(0x200B, 1));
  EXPECT_TRUE(WaitFor([&] { return Read(0x200B) == 0; }, 5000));
  EXPECT_EQ(Read(0x3044), 1);
  // The position task steps its running segment once started (0, then 90).
  ASSERT_TRUE(Write(0x1701, 3));
  ASSERT_TRUE(Write(0x302F, 0));
  ASSERT_TRUE(Write(0x302F, 90));
  EXPECT_TRUE(WaitFor([&] { return Read(0x175C) > 0; }, 3000)) << "the task runs";
  ASSERT_TRUE(Write(0x302F, 0));
}

TEST_F(EcatSimProgramTest, TheSequencesKnobsReachTheSlave) {
  Launch({"--store-result", "3", "--store-ms", "100", "--ident-phase-reversed", "--ident-run-ms", "100"});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(Write(0x2006, 1));
  EXPECT_TRUE(WaitFor([&] { return Read(0x2006) == 3; }, 5000)) << "the store fails";
  ASSERT_TRUE(Write(0x1E02, 1));
  EXPECT_TRUE(WaitFor([&] { return Read(0x1E02) == 0; }, 5000));
  EXPECT_EQ(Read(0x3045), 0) << "the wiring is reversed";
}

// The program's timed knobs: its slave is switched off and on (back in
// INIT, station address 0) and is set up again by the master's next
// transfer within a second of its return; later its application hangs, and
// a read then times out while the slave still counts its datagrams.
TEST_F(EcatSimProgramTest, ItsSlavePowerCyclesAndThenHangsOnItsKnobs) {
  Launch({"--power-cycle-after", "4000", "--power-off-ms", "300", "--hang-after", "8000"});
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(Read(0x0200), 2105);
  const auto t0 = std::chrono::steady_clock::now();
  bool off = false;
  std::chrono::steady_clock::time_point lastFailure;
  long backAfterMs = -1;
  while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(7) && backAfterMs < 0) {
    int v = -1;
    if (master->ReadRegister16(1, 0x0200, v, 1)) {
      if (off) backAfterMs = static_cast<long>(
                   std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - lastFailure).count());
    } else {
      off = true;
      lastFailure = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_TRUE(off) << "the slave was never off";
  EXPECT_GE(backAfterMs, 0) << "the slave did not answer again";
  EXPECT_LT(backAfterMs, 1000);
  EXPECT_EQ(master->Stack().Slave(1).state & 0x0F, ecat::EC_STATE_PRE_OP);
  int v = -1;
  EXPECT_TRUE(WaitFor([&] { return !master->ReadRegister16(1, 0x0200, v, 1) && master->LastFailureTimedOut(); }, 8000))
      << "the application never hung";
  EXPECT_EQ(master->LastFailureLostLink(), 0) << "a hung slave is still on the segment";
}

// The program's processor time so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return utime + stime;
}

// Its adapter down, the program waits for it instead of spinning, and
// answers again once it is back; the knobs of the stricter slave reach it.
TEST_F(EcatSimProgramTest, WaitsForItsAdapterAndTakesTheStateKnobs) {
  Launch({"--refuse-safeop", "0x001E", "--device-name", std::string(200, 'D'), "--lone-emergencies", "1"});
  if (IsSkipped() || HasFatalFailure()) return;
  ecat::EcStack& st = master->Stack();
  EXPECT_FALSE(st.RequestState(1, ecat::EC_STATE_SAFE_OP));
  EXPECT_EQ(st.Slave(1).stateError,
            "slave 1 refused SAFE-OP and stays in PRE-OP: AL status code 0x001E (invalid input configuration)");
  std::vector<uint8_t> name(400);
  int size = 400;
  ASSERT_EQ(st.SDOread(1, 0x1008, 0, false, &size, name.data(), 700000), 1) << st.LastFailureText();
  EXPECT_EQ(size, 200);
  for (int i = 0; i < 10 && !st.Slave(1).hasEmergency; ++i) Read(0x0200);
  EXPECT_TRUE(st.Slave(1).hasEmergency);

  ASSERT_EQ(std::system(("ip -n " + program.net.ns + " link set " + program.net.slave + " down").c_str()), 0);
  std::this_thread::sleep_for(milliseconds(200));
  const long before = CpuTicks(program.pid);
  std::this_thread::sleep_for(milliseconds(1500));
  const long used = CpuTicks(program.pid) - before;
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "more than a fifth of a core while its adapter is down";
  ASSERT_EQ(std::system(("ip -n " + program.net.ns + " link set " + program.net.slave + " up").c_str()), 0);
  EXPECT_TRUE(WaitFor([&] { return master->Reconnect() && Read(0x0200) == 2105; }, 5000));
}

}  // namespace
