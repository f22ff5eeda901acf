// The drive-sim program: first output line, options, stopping on a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "WireHelpers.h"

using simtest::Bytes;
using simtest::WithCrc;

namespace {

std::string Program() {
  const char* bin = std::getenv("TW_BINARY_DIR");
  return std::string(bin ? bin : ".") + "/bin/drive-sim";
}

struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output
};

Child Spawn(const std::vector<std::string>& args) {
  int p[2];
  if (pipe(p) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    close(p[1]);
    std::vector<char*> argv;
    std::string prog = Program();
    argv.push_back(prog.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(p[1]);
  return {pid, p[0]};
}

// Reads until a newline or EOF, waiting at most timeoutMs.
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  char c;
  while (true) {
    pollfd pf{fd, POLLIN, 0};
    if (poll(&pf, 1, timeoutMs) <= 0) break;
    if (read(fd, &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  return line;
}

std::string ReadAll(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/drivesimXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) { /* left behind in /tmp */ }
  }
  std::string dir_;
};

TEST_F(ProgramTest, HelpListsEveryOption) {
  Child c = Spawn({"--help"});
  ASSERT_GT(c.pid, 0);
  const std::string text = ReadAll(c.out);
  close(c.out);
  EXPECT_EQ(Wait(c.pid), 0);
  for (const char* opt : {"--station", "--word-order", "--registers", "--link", "--pace", "--stream-period",
                          "--reply-delay", "--drop", "--silence", "--corrupt-crc", "--noise", "--trailer", "--late",
                          "--split-reply", "--fault", "--history", "--help", "--scope-points", "--scope-speed",
                          "--scope-stuck", "--scope-trigger-pos", "--scope-not-ready", "--base-frequency",
                          "--refuse-write", "--block-fault", "--stream-bad-sum", "--stream-skip", "--stream-seq",
                          "--gantry", "--gantry-answer-ms", "--gantry-no-answer", "--gantry-unlinked", "--slave-fault", "--freeze-after", "--freeze-for", "SIGUSR1",
                          "SIGUSR2"})
    EXPECT_NE(text.find(opt), std::string::npos) << opt;
}

TEST_F(ProgramTest, RefusesBadOptions) {
  std::ofstream(dir_ + "/bad.txt") << "0x0100 16 70000\n";
  std::ofstream(dir_ + "/notes.txt") << "keep me\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--station", "0"}, {"--word-order", "2"}, {"--frobnicate"}, {"--drop", "x"},
        {"--registers", dir_ + "/missing.txt"}, {"--registers", dir_ + "/bad.txt"}, {"--station"},
        {"--link", dir_ + "/notes.txt"}, {"--history", "0xE100,x"}, {"--history", "0x10000"}, {"--fault", "E11"},
        {"--scope-speed", "-1"}, {"--scope-points", "x"}, {"--block-fault", "bogus:2"}, {"--base-frequency"},
        {"--slave-fault", "E10"}, {"--gantry-answer-ms"}, {"--freeze-for", "100"}, {"--freeze-after", "-5"}}) {
    SCOPED_TRACE(args[0]);
    Child c = Spawn(args);
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(ReadAll(c.out), "") << "no pty path on a refusal";
    close(c.out);
    EXPECT_EQ(Wait(c.pid), 2);
  }
  std::ifstream kept(dir_ + "/notes.txt");
  std::string line;
  EXPECT_TRUE(std::getline(kept, line) && line == "keep me") << "--link never replaces a plain file";
}

TEST_F(ProgramTest, ServesWithItsOptionsUntilTerminated) {
  std::ofstream(dir_ + "/regs.txt") << "# test drive\n0x0100 16 1205\n0x0105 32 0x00020003\n";
  const std::string link = dir_ + "/ttyDrive";
  Child c = Spawn({"--station", "3", "--word-order", "1", "--registers", dir_ + "/regs.txt", "--link", link,
                   "--drop", "1"});
  ASSERT_GT(c.pid, 0);
  const std::string path = ReadLine(c.out, 3000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  char target[256] = {};
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(path, target);

  {
    simtest::Port port(link);
    ASSERT_TRUE(port.ok());
    const auto req = simtest::Read03(3, 0x0100, 1);
    EXPECT_TRUE(port.Ask(req, 7, 150).empty()) << "--drop 1";
    EXPECT_EQ(port.Ask(req, 7), WithCrc(Bytes({3, 3, 2, 1205 >> 8, 1205 & 0xFF})));
    EXPECT_TRUE(port.Ask(simtest::Read03(1, 0x0100, 1), 7, 100).empty()) << "station 1 is not this drive";
    // Word order 1: the first register carries the low word.
    EXPECT_EQ(port.Ask(simtest::Read03(3, 0x0105, 2), 9), WithCrc(Bytes({3, 3, 4, 0x00, 0x03, 0x00, 0x02})));
  }
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Wait(c.pid), 0);
  close(c.out);
  EXPECT_NE(access(link.c_str(), F_OK), 0);
}

// The freeze knobs of the program: timed, and by signal at any time; a
// request sent while frozen is never answered, a new one after the resume is.
TEST_F(ProgramTest, FreezesOnItsKnobAndOnASignalAndResumes) {
  const auto req = simtest::Read03(1, 0x0100, 1);
  Child c = Spawn({"--freeze-after", "300", "--freeze-for", "600"});
  ASSERT_GT(c.pid, 0);
  const auto started = std::chrono::steady_clock::now();
  const std::string path = ReadLine(c.out, 3000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  {
    simtest::Port port(path);
    ASSERT_TRUE(port.ok());
    const auto answered = port.Ask(req, 7);
    ASSERT_EQ(answered.size(), 7u);
    EXPECT_TRUE(std::chrono::steady_clock::now() - started < std::chrono::milliseconds(300))
        << "too slow to see the drive before its freeze";
    std::this_thread::sleep_until(started + std::chrono::milliseconds(450));
    EXPECT_TRUE(port.Ask(req, 7, 200).empty()) << "answered while frozen";
    std::this_thread::sleep_until(started + std::chrono::milliseconds(1100));
    EXPECT_TRUE(port.Drain(100).empty()) << "the request of the freeze was answered late";
    EXPECT_EQ(port.Ask(req, 7), answered) << "not resumed";

    kill(c.pid, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(port.Ask(req, 7, 200).empty()) << "SIGUSR1 did not freeze it";
    kill(c.pid, SIGUSR2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(port.Drain(50).empty());
    EXPECT_EQ(port.Ask(req, 7), answered) << "SIGUSR2 did not resume it";
  }
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Wait(c.pid), 0);
  close(c.out);
}

TEST_F(ProgramTest, TakesItsScopeKnobs) {
  Child c = Spawn({"--scope-not-ready", "--base-frequency", "16000", "--refuse-write", "0x3119"});
  ASSERT_GT(c.pid, 0);
  const std::string path = ReadLine(c.out, 3000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  {
    simtest::Port port(path);
    ASSERT_TRUE(port.ok());
    const auto status = port.Ask(simtest::Read03(1, 0x303C, 1), 7);
    ASSERT_EQ(7u, status.size());
    EXPECT_EQ(0, status[4] & 0x04) << "--scope-not-ready clears bit 2";
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x3109, 1), 7), WithCrc(Bytes({1, 3, 2, 16000 >> 8, 16000 & 0xFF})));
    const auto refused = port.Ask(WithCrc(Bytes({1, 0x10, 0x31, 0x19, 0, 2, 4, 0, 0, 0, 5})), 8);
    ASSERT_GE(refused.size(), 3u);
    EXPECT_EQ(0x90, refused[1]);
  }
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Wait(c.pid), 0);
  close(c.out);
}

TEST_F(ProgramTest, TakesItsMotorKnobs) {
  Child c = Spawn({"--store-result", "3", "--store-ms", "0", "--curve-result", "5", "--curve-ms", "0"});
  ASSERT_GT(c.pid, 0);
  const std::string path = ReadLine(c.out, 3000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  {
    simtest::Port port(path);
    ASSERT_TRUE(port.ok());
    EXPECT_EQ(port.Ask(simtest::Write06(1, 0x2006, 1), 8).size(), 8u);
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x2006, 1), 7), WithCrc(Bytes({1, 3, 2, 0, 3}))) << "--store-result 3";
    EXPECT_EQ(port.Ask(simtest::Write06(1, 0x3003, 1), 8).size(), 8u);
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x3003, 1), 7), WithCrc(Bytes({1, 3, 2, 0, 5}))) << "--curve-result 5";
  }
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Wait(c.pid), 0);
  close(c.out);
  Child bad = Spawn({"--store-ms", "x"});
  ASSERT_GT(bad.pid, 0);
  EXPECT_NE(Wait(bad.pid), 0);
  close(bad.out);
}

TEST_F(ProgramTest, RaisesFaultsKeepsTheirHistoryAndRunsItsMonitorValues) {
  const std::string link = dir_ + "/ttyFaults";
  Child c = Spawn({"--fault", "0x10000E11", "--history", "0xE100,0x0A30", "--link", link});
  ASSERT_GT(c.pid, 0);
  ASSERT_EQ(ReadLine(c.out, 3000).rfind("/dev/pts/", 0), 0u);
  {
    simtest::Port port(link);
    ASSERT_TRUE(port.ok());
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x303F, 2), 9), WithCrc(Bytes({1, 3, 4, 0x10, 0x00, 0x0E, 0x11})));
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x2028, 1), 7), WithCrc(Bytes({1, 3, 2, 0x30, 0x00}))) << "fault state";
    // History records, newest first, each word LOW byte first: the raised
    // fault, then the --history codes in their order.
    for (const auto& [record, code] : {std::pair<int, int>{0, 0xE111}, {1, 0xE100}, {2, 0x0A30}, {3, 0}}) {
      const auto reply = port.Ask(simtest::Read03(1, uint16_t(0xFF01 + record), 22), 49);
      ASSERT_EQ(reply.size(), 49u) << record;
      EXPECT_EQ(reply[5] | (reply[6] << 8), code) << record;
    }
    // A fault reset clears the fault; the clear bit of 0x052A the history.
    const auto reset = simtest::Write06(1, 0x2003, 1);
    EXPECT_EQ(port.Ask(reset, 8), reset);
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x303F, 2), 9), WithCrc(Bytes({1, 3, 4, 0, 0, 0, 0})));
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x2028, 1), 7), WithCrc(Bytes({1, 3, 2, 0x10, 0x00}))) << "ready";
    const auto clear = simtest::Write06(1, 0x052A, 2);
    EXPECT_EQ(port.Ask(clear, 8), clear);
    const auto record0 = port.Ask(simtest::Read03(1, 0xFF01, 22), 49);
    ASSERT_EQ(record0.size(), 49u);
    EXPECT_EQ(record0[5] | (record0[6] << 8), 0);
    // The drive temperature moves on once a second.
    const auto t0 = port.Ask(simtest::Read03(1, 0x090C, 1), 7);
    usleep(1100 * 1000);
    const auto t1 = port.Ask(simtest::Read03(1, 0x090C, 1), 7);
    ASSERT_EQ(t0.size(), 7u);
    EXPECT_NE(t0, t1);
  }
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Wait(c.pid), 0);
  close(c.out);
}

// A read exchange through the master's pass-through: the reply to the
// read of the 32-bit value it left in 0x093B.
std::vector<uint8_t> ReadSlave(simtest::Port& port, uint16_t reg) {
  for (const auto& w : {simtest::Write06(1, 0x093D, reg), simtest::Write06(1, 0x093E, 1)})
    EXPECT_EQ(port.Ask(w, 8), w);
  usleep(20 * 1000);
  EXPECT_EQ(port.Ask(simtest::Read03(1, 0x093E, 1), 7), WithCrc(Bytes({1, 3, 2, 0, 3}))) << "answered";
  return port.Ask(simtest::Read03(1, 0x093B, 2), 9);
}

TEST_F(ProgramTest, ServesASlaveDriveBehindThePassThrough) {
  const std::string link = dir_ + "/ttyGantry";
  Child c = Spawn({"--gantry", "--slave-fault", "0x10000E11", "--link", link});
  ASSERT_GT(c.pid, 0);
  ASSERT_EQ(ReadLine(c.out, 3000).rfind("/dev/pts/", 0), 0u);
  {
    simtest::Port port(link);
    ASSERT_TRUE(port.ok());
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x2218, 1), 7), WithCrc(Bytes({1, 3, 2, 0, 1}))) << "linked";
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x303F, 2), 9), WithCrc(Bytes({1, 3, 4, 0, 0, 0, 0})))
        << "the master has no fault";
    // A read exchange of the slave's current fault.
    EXPECT_EQ(ReadSlave(port, 0x303F), WithCrc(Bytes({1, 3, 4, 0x10, 0x00, 0x0E, 0x11})));
  }
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Wait(c.pid), 0);
  close(c.out);

  Child u = Spawn({"--gantry-unlinked", "--link", link});
  ASSERT_GT(u.pid, 0);
  ASSERT_EQ(ReadLine(u.out, 3000).rfind("/dev/pts/", 0), 0u);
  {
    simtest::Port port(link);
    ASSERT_TRUE(port.ok());
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x2218, 1), 7), WithCrc(Bytes({1, 3, 2, 0, 0})));
    const auto command = simtest::Write06(1, 0x093E, 1);
    EXPECT_EQ(port.Ask(command, 8), command);
    usleep(20 * 1000);
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x093E, 1), 7), WithCrc(Bytes({1, 3, 2, 0, 1}))) << "nothing forwarded";
  }
  kill(u.pid, SIGTERM);
  EXPECT_EQ(Wait(u.pid), 0);
  close(u.out);
}

#ifdef TW_SIM_WITH_DATABASE
TEST_F(ProgramTest, TakesItsRegistersFromAParameterDatabase) {
  const char* bin = std::getenv("TW_BINARY_DIR");
  const std::string db = std::string(bin ? bin : ".") + "/bin/RiriData/Devices/ECAT_210.5.mdb";
  Child c = Spawn({"--database", db});
  ASSERT_GT(c.pid, 0);
  const std::string path = ReadLine(c.out, 3000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  {
    simtest::Port port(path);
    // P0105, 32 bits, default 131072 in the database: high word first.
    EXPECT_EQ(port.Ask(simtest::Read03(1, 0x0105, 2), 9), WithCrc(Bytes({1, 3, 4, 0x00, 0x02, 0x00, 0x00})));
  }
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Wait(c.pid), 0);
  close(c.out);

  // A gantry's slave has the same database: its P0105 through the pass-through.
  Child g = Spawn({"--database", db, "--gantry"});
  ASSERT_GT(g.pid, 0);
  const std::string gantryPath = ReadLine(g.out, 3000);
  ASSERT_EQ(gantryPath.rfind("/dev/pts/", 0), 0u) << gantryPath;
  {
    simtest::Port port(gantryPath);
    EXPECT_EQ(ReadSlave(port, 0x0105), WithCrc(Bytes({1, 3, 4, 0x00, 0x02, 0x00, 0x00})));
  }
  kill(g.pid, SIGTERM);
  EXPECT_EQ(Wait(g.pid), 0);
  close(g.out);

  Child bad = Spawn({"--database", dir_ + "/missing.mdb"});
  EXPECT_EQ(ReadAll(bad.out), "");
  close(bad.out);
  EXPECT_EQ(Wait(bad.pid), 2);
}
#endif

TEST_F(ProgramTest, StopsOnInterrupt) {
  Child c = Spawn({});
  ASSERT_GT(c.pid, 0);
  const std::string path = ReadLine(c.out, 3000);
  ASSERT_FALSE(path.empty());
  simtest::Port port(path);
  EXPECT_EQ(port.Ask(simtest::Read03(1, 0x0A05, 1), 7), WithCrc(Bytes({1, 3, 2, 0, 0})));
  kill(c.pid, SIGINT);
  EXPECT_EQ(Wait(c.pid), 0);
  close(c.out);
}

}  // namespace
