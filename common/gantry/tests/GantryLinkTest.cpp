// The pass-through to the slave drive against the simulated master with its
// slave: the requests of one exchange, the rounds when the master never
// answers, the dead link, sign extension, the shared lock between threads
// and its urgent callers, and the checks built on it.
#include <atomic>
#include <chrono>
#include <thread>

#include "CDriveAccessLock.h"
#include "CGantrySlaveDrive.h"
#include "CThread.h"
#include "GantryDriveFixture.h"

namespace {

class GantryLinkTest : public GantryDriveFixture {
 protected:
  // (function, register) of every request the master received.
  std::vector<std::pair<int, uint16_t>> Requests() const {
    std::vector<std::pair<int, uint16_t>> out;
    for (const auto& r : m_sim.RequestLog()) out.push_back({r.function, r.address});
    return out;
  }
};

TEST_F(GantryLinkTest, OneExchangeIsFiveRequestsWhenTheMasterAnswersAtOnce) {
  Slave().Set16(0x1406, 321);
  uint32_t v = 0;
  ASSERT_TRUE(m_link->ReadSlaveRegister(10, 0x1406, v));
  EXPECT_EQ(v, 321u);
  const std::vector<std::pair<int, uint16_t>> read = {
      {0x06, 0x093D}, {0x06, 0x093E}, {0x03, 0x093E}, {0x03, 0x093B}, {0x06, 0x093E}};
  EXPECT_EQ(Requests(), read);

  m_sim.ClearRequestLog();
  ASSERT_TRUE(m_link->WriteSlaveRegister(10, 0x0401, 1));
  const std::vector<std::pair<int, uint16_t>> write = {
      {0x06, 0x093D}, {0x10, 0x093B}, {0x06, 0x093E}, {0x03, 0x093E}, {0x06, 0x093E}};
  EXPECT_EQ(Requests(), write);
  EXPECT_EQ(Slave().Get16(0x0401), 1);
  EXPECT_EQ(Master().Get16(0x0401), 0) << "the master's own register is not touched";
  EXPECT_EQ(Master().Get16(0x093E), 0) << "the exchange is ended";
  EXPECT_EQ(sim::ForwardedWrites(m_gantry), 1);
}

TEST_F(GantryLinkTest, AMasterThatNeverAnswersCostsNRoundsAndLeavesTheCommand) {
  sim::SetSlaveAnswers(m_gantry, false);
  EXPECT_FALSE(m_link->WriteSlaveRegister(3, 0x0401, 1));
  // Each round ends after the status read: address, data, command, status.
  EXPECT_EQ(Requests().size(), 12u);
  EXPECT_EQ(Master().Get16(0x093E), 2) << "a failed round does not write 0";
  EXPECT_EQ(Slave().Get16(0x0401), 0);

  m_sim.ClearRequestLog();
  uint32_t v = 0;
  EXPECT_FALSE(m_link->ReadSlaveRegister(2, 0x0401, v));
  EXPECT_EQ(Requests().size(), 6u);
  EXPECT_EQ(Master().Get16(0x093E), 1);

  // A master that answers later than the program looks fails the round too.
  sim::SetSlaveAnswers(m_gantry, true);
  sim::SetAnswerTime(m_gantry, 200);
  m_sim.ClearRequestLog();
  EXPECT_FALSE(m_link->ReadSlaveRegister(1, 0x0401, v));
  sim::SetAnswerTime(m_gantry, 3);
  EXPECT_TRUE(m_link->ReadSlaveRegister(1, 0x0401, v)) << "the next exchange starts afresh";
}

TEST_F(GantryLinkTest, ADisconnectedLinkFailsWithoutARequest) {
  m_connected = false;
  uint32_t v = 0;
  EXPECT_FALSE(m_link->ReadSlaveRegister(10, 0x0401, v));
  EXPECT_FALSE(m_link->WriteSlaveRegister(10, 0x0401, 1));
  EXPECT_EQ(m_link->GetAxisDriveState(GantryLink::kSlave), 0);
  EXPECT_TRUE(m_sim.RequestLog().empty());
}

TEST_F(GantryLinkTest, ParametersByCodeConvertAsTheCatalogueSays) {
  double v = 0;
  // A signed 16-bit value of -1 arrives sign-extended or as its low word.
  for (bool signedOnSlave : {true, false}) {
    Slave().Define(0x2221, 16, 0xFFFF, signedOnSlave);
    ASSERT_TRUE(m_link->ReadSlaveParamValue("P2233", v, 10));
    EXPECT_EQ(v, -1.0) << signedOnSlave;
  }
  // One decimal: P2234 raw 125 is 12.5; the text is the value's formatting.
  Slave().Set16(0x2222, 125);
  ASSERT_TRUE(m_link->ReadSlaveParamValue("P2234", v, 10));
  EXPECT_DOUBLE_EQ(v, 12.5);
  std::string text;
  ASSERT_TRUE(m_link->ReadSlaveParamText("P2234", text));
  EXPECT_EQ(text, "12.5");
  // A 32-bit parameter travels whole.
  ASSERT_TRUE(m_link->WriteSlaveParamValue("P2228", 70000));
  EXPECT_EQ(Slave().Get32(0x221C), 70000u);
  // An origin offset of -2^30 reaches the slave as its 32-bit pattern.
  ASSERT_TRUE(m_link->WriteAxisHomeOffset(static_cast<uint32_t>(-1073741824), GantryLink::kSlave));
  EXPECT_EQ(Slave().Get32(0x1333), 0xC0000000u);

  m_sim.ClearRequestLog();
  EXPECT_FALSE(m_link->ReadSlaveParamValue("P9999", v, 10));
  EXPECT_FALSE(m_link->WriteSlaveParamValue("P9999", 1));
  EXPECT_TRUE(m_sim.RequestLog().empty()) << "an unknown code sends nothing";
}

TEST_F(GantryLinkTest, TheSharedLockKeepsTwoThreadsExchangesApart) {
  Slave().Set16(0x0401, 1);
  Slave().Set16(0x1406, 500);
  std::atomic<int> wrong{0}, done{0};
  auto reader = [&](uint16_t reg, uint32_t expected) {
    for (int i = 0; i < 15; ++i) {
      uint32_t v = 0;
      if (!m_link->ReadSlaveRegister(3, reg, v) || v != expected) ++wrong;
      ++done;
    }
  };
  std::thread a(reader, 0x0401, 1), b(reader, 0x1406, 500);
  a.join();
  b.join();
  EXPECT_EQ(done.load(), 30);
  EXPECT_EQ(wrong.load(), 0);
}

// An ordinary caller's exchange of many tries over a master that stopped
// answering (the wizard's status poll), and an urgent caller (a watch, a
// stop) asking for the link meanwhile: it has the link after one of the
// holder's tries, not after all of them, and the holder's round starts
// afresh after it, so that its value is its own register's, also when the
// urgent exchange went through in between.
TEST_F(GantryLinkTest, AnUrgentCallerHasTheLinkBetweenTheTriesOfAnExchangeOverASilentMaster) {
  using std::chrono::milliseconds;
  using Clock = std::chrono::steady_clock;
  const struct {
    const char* name;
    int urgentTries;
    int resumeAfterMs;  // after the urgent caller asked
    bool urgentThrough;
  } rows[] = {{"the urgent exchange fails inside the freeze", 1, 2000, false},
              {"the urgent exchange goes through once the master answers", 3, 300, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Slave().Set16(0x1406, 500);
    Slave().Set16(0x0401, 0);
    m_sim.Freeze();
    bool holderRead = false;
    uint32_t held = 0;
    std::thread holder([&] { holderRead = m_link->ReadSlaveRegister(10, 0x1406, held); });
    std::this_thread::sleep_for(milliseconds(100));  // its first try on the line
    bool urgentWent = true;
    const auto asked = Clock::now();
    Clock::time_point urgentDone{};
    std::thread urgent([&] {
      CDriveAccessLock::Urgent rank;
      urgentWent = m_link->WriteSlaveRegister(row.urgentTries, 0x0401, 7);
      urgentDone = Clock::now();
    });
    std::this_thread::sleep_until(asked + milliseconds(row.resumeAfterMs));
    m_sim.Resume();
    urgent.join();
    holder.join();
    EXPECT_EQ(urgentWent, row.urgentThrough);
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(urgentDone - asked).count(), 1000)
        << "the urgent caller waited for the holder's tries";
    EXPECT_TRUE(holderRead);
    EXPECT_EQ(held, 500u) << "the holder's round read another register";
    EXPECT_EQ(Slave().Get16(0x0401), row.urgentThrough ? 7 : 0);
  }
}

TEST_F(GantryLinkTest, DriveStatesPoleAndFollowEnableChecksOfEitherAxis) {
  EXPECT_EQ(m_link->GetAxisDriveState(GantryLink::kMaster), 1);
  sim::RaiseFault(Slave(), 0x00000E10);
  EXPECT_EQ(m_link->GetAxisDriveState(GantryLink::kSlave), 3);
  EXPECT_EQ(m_link->GetAxisDriveState(GantryLink::kMaster), 1) << "a slave fault is the slave's";

  Slave().Set16(0x3044, 0);
  EXPECT_TRUE(m_link->IsPoleIdentificationMissing(GantryLink::kSlave));
  EXPECT_EQ(m_told, (std::vector<std::string>{"从轴未进行磁极辨识！"}));
  EXPECT_FALSE(m_link->IsPoleIdentificationMissing(GantryLink::kMaster));
  // A read that fails lets the action go on, without a message.
  sim::SetGantryLinked(m_gantry, false);
  m_told.clear();
  EXPECT_FALSE(m_link->IsPoleIdentificationMissing(GantryLink::kSlave));
  EXPECT_TRUE(m_told.empty());

  Master().Set16(0x223B, 1);
  EXPECT_FALSE(m_link->CheckFollowEnableOff());
  ASSERT_EQ(m_told.size(), 1u);
  Master().Set16(0x223B, 0);
  EXPECT_TRUE(m_link->CheckFollowEnableOff());
}

TEST_F(GantryLinkTest, BothAxesWriteNamesTheAxisThatFailed) {
  sim::SetSlaveAnswers(m_gantry, false);
  std::string error;
  EXPECT_FALSE(m_link->WriteParamBothAxes(error, 2, "P2248"));
  EXPECT_EQ(error, "与从站通信失败");
  EXPECT_EQ(Master().Get16(0x2230), 2) << "the master keeps what it received";
  m_sim.GetFaults().SetException(0x2230, 4);
  EXPECT_FALSE(m_link->WriteParamBothAxes(error, 1, "P2248"));
  EXPECT_EQ(error, "与主站通信失败");
}

TEST_F(GantryLinkTest, TheSingleAxisAccessRunsOnTheSlave) {
  CGantrySlaveDrive slave(*m_link);
  Slave().Set32(0x1333, 0x12345678);
  uint32_t v = 0;
  ASSERT_TRUE(slave.ReadRegister32(0x1333, v, 1, 10));
  EXPECT_EQ(v, 0x12345678u);
  ASSERT_TRUE(slave.WriteRegister16(0x3008, 1, 10));
  EXPECT_EQ(Slave().Get16(0x2028) & 0x3000, 0x2000) << "the slave's servo is on";
  EXPECT_EQ(Master().Get16(0x2028) & 0x3000, 0x1000);
}

TEST_F(GantryLinkTest, TheReadyWaitIsBoundedAndEndsOnQuit) {
  Slave().Set16(0x303D, 0);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(m_link->WaitStoreReady(GantryLink::kSlave, 900), GantryLink::kTimedOut);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(3000));

  std::atomic<int> result{-1};
  CThread worker;
  m_sim.ClearRequestLog();
  worker.Start([&](CThread*) { result = m_link->WaitStoreReady(GantryLink::kSlave, 10000); });
  // The wait is polling once its first read of the slave reaches the master.
  const auto d0 = std::chrono::steady_clock::now();
  while (m_sim.RequestLog().empty() && std::chrono::steady_clock::now() - d0 < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(m_sim.RequestLog().empty()) << "the wait never read the slave";
  ASSERT_EQ(result.load(), -1);
  const auto q0 = std::chrono::steady_clock::now();
  worker.SetQuit();
  while (result.load() < 0 && std::chrono::steady_clock::now() - q0 < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(result.load(), GantryLink::kQuit);
  // A read round and a 100 ms pause at most, long before the 10 s limit.
  EXPECT_LT(std::chrono::steady_clock::now() - q0, std::chrono::milliseconds(1500));

  Slave().Set16(0x303D, 1);
  EXPECT_EQ(m_link->WaitStoreReady(GantryLink::kSlave), GantryLink::kReady);
}

}  // namespace

// Gantry.ini and the slave fault's texts need no drive.
#include <cstdlib>
#include <fstream>

#include "GantryIni.h"
#include "GantryStatus.h"

namespace {

TEST(GantryIniTest, GroupsKeepFileOrderAndTheirCodesAreSortedOnceEach) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp ? tmp : "/tmp") + "/Gantry-test.ini";
  std::ofstream(path, std::ios::binary) << "[Speed]\r\nP0101=1\r\nP0100=1\r\nP0102=0\r\n"
                                           "not a line\r\n=1\r\nP0103=1x\r\nP0104= 1 \r\nP0100=0\r\n; note\r\n"
                                           "[Position]\r\nP0101=1\r\nP0200=true\r\n[Empty]\r\n";
  const auto groups = gantryini::Load(path);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].name, "Speed");
  std::vector<std::string> codes;
  for (const auto& p : groups[0].params) codes.push_back(p.code);
  // A code given twice counts once (the first value); values other than 1 and
  // lines without a key are left out.
  EXPECT_EQ(codes, (std::vector<std::string>{"P0100", "P0101", "P0104"}));
  ASSERT_EQ(groups[1].params.size(), 1u);
  EXPECT_EQ(groups[1].params[0].code, "P0101") << "a code may sit in several groups";
  EXPECT_TRUE(groups[2].params.empty());
  EXPECT_TRUE(gantryini::Load(path + ".missing").empty());
  std::remove(path.c_str());
}

TEST(GantryStatusTest, SlaveFaultTextsAndColours) {
  std::string text;
  uint32_t colour = 0x123456;
  gantrystatus::SlaveFault(nullptr, 0, text, colour);
  EXPECT_EQ(text, "无");
  EXPECT_EQ(colour, 0x00FFFFFFu);
  gantrystatus::SlaveFault(nullptr, 0x1234, text, colour);
  EXPECT_EQ(text, "234.0") << "an unknown code shows its dictionary key";
  EXPECT_EQ(colour, 0x005174EEu) << "RGB(238,116,81)";
  const struct {
    int state;
    const char* text;
    uint32_t colour;
  } states[] = {{0, "离线", 0x00FFFFFF}, {1, "RDY", 0x00F7F5C1}, {2, "RUN", 0x0040FF00}, {3, "ERR", 0x000000FF},
                {4, "NRDY", 0x0080FFFF}};
  for (const auto& s : states) {
    EXPECT_STREQ(gantrystatus::StateText(s.state), s.text);
    EXPECT_EQ(gantrystatus::StateColour(s.state), s.colour) << s.text;
  }
}

}  // namespace
