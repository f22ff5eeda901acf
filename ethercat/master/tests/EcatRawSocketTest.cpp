// The master's raw socket for a program with no right of its own: taken from
// the raw-socket helper beside the program (the one file given CAP_NET_RAW),
// against simulated slaves on veth. Each program runs as an ordinary user;
// the helper is given its right with setcap in a folder of the test's.
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "EcRawSocketHelper.h"
#include "EcatSegmentFixture.h"

namespace {

constexpr unsigned kUser = 65534;

class RawSocketTest : public ectest::SegmentFixture {
 protected:
  void SetUp() override {
    int rc = 0;
    ectest::RunCommand("command -v setcap && command -v setpriv", &rc);
    if (rc != 0) GTEST_SKIP() << "setcap or setpriv is not installed";
    const char* build = std::getenv("TW_BINARY_DIR");
    ASSERT_NE(build, nullptr) << "run by ctest, which names the build folder";
    m_bin = std::string(build) + "/bin";
    m_dir = ectest::MakeTempDir();
    ASSERT_FALSE(m_dir.empty());
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
  }
  void TearDown() override {
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    SegmentFixture::TearDown();
  }
  // A copy of a built file in the test's folder, mode 0755, or with the
  // raw-socket right on it.
  std::string Place(const std::string& name, bool right = false) {
    const std::string to = m_dir + "/" + name;
    std::filesystem::copy_file(m_bin + "/" + name, to, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(::chmod(to.c_str(), 0755), 0);
    int rc = 0;
    if (right) ectest::RunCommand("setcap cap_net_raw+ep " + to, &rc);
    EXPECT_EQ(rc, 0);
    return to;
  }
  // The open probe run as an ordinary user, with the environment given.
  std::string Probe(const std::string& environment = "") {
    int rc = 0;
    return ectest::RunCommand("setpriv --reuid=" + std::to_string(kUser) + " --regid=" + std::to_string(kUser) +
                                  " --clear-groups env " + environment + " " + m_dir + "/ecmaster_open_probe " +
                                  net.master + " 2>&1",
                              &rc);
  }
  std::string Helper() const { return m_dir + "/quillfen-rawsock"; }

  std::string m_bin, m_dir;
};

TEST_F(RawSocketTest, AProgramWithNoRightOpensTheSegmentThroughTheHelper) {
  StartSegment(2);
  const std::string probe = Place("ecmaster_open_probe");
  Place("quillfen-rawsock", true);
  int rc = 0;
  EXPECT_EQ(ectest::RunCommand("getcap " + probe, &rc), "") << "the program holds no right";
  // What the caller's environment names is nothing to the helper.
  EXPECT_EQ(Probe("LD_PRELOAD=" + m_bin + "/librawsock_preload_shim.so"), "2 slave(s)\n");
}

// Without the right, the reason names the helper and what to do; a program
// that holds the right itself needs no helper.
TEST_F(RawSocketTest, WithoutTheRightTheOpenSaysWhy) {
  StartSegment(1);
  const std::string start = "no permission to capture on " + net.master + ": ";
  struct Case {
    const char* what;
    bool helper, right;
    unsigned mode;
    bool programRight;
    std::string wanted;
  };
  const Case cases[] = {
      {"the helper without its right", true, false, 0755, false,
       start + "the raw-socket helper " + Helper() + " has no CAP_NET_RAW (bash scripts/grant-quillfen " + Helper() +
           ")\n"},
      {"no helper", false, false, 0, false,
       start + "the program has no CAP_NET_RAW and cannot run the raw-socket helper " + Helper() +
           ": No such file or directory\n"},
      {"a helper the user may not run", true, true, 0700, false,
       start + "the program has no CAP_NET_RAW and cannot run the raw-socket helper " + Helper() +
           ": Permission denied\n"},
      {"the helper with its right", true, true, 0755, false, "1 slave(s)\n"},
      {"the program with the right, no helper", false, false, 0, true, "1 slave(s)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Helper());
    Place("ecmaster_open_probe", c.programRight);
    if (c.helper) {
      Place("quillfen-rawsock", c.right);
      ASSERT_EQ(::chmod(Helper().c_str(), c.mode), 0);
    }
    EXPECT_EQ(Probe(), c.wanted);
  }
}

// Run as an ordinary user, the helper takes no name but one of the
// system's Ethernet adapters, and the socket it hands over is bound to it.
TEST_F(RawSocketTest, TheHelperOpensTheNamedEthernetAdapterOnly) {
  std::string why;
  if (!net.Create(&why)) GTEST_SKIP() << why;
  Place("quillfen-rawsock", true);
  const unsigned index = if_nametoindex(net.master.c_str());
  ASSERT_NE(index, 0u);
  struct Case {
    std::string name;
    int stage;
  };
  const Case cases[] = {
      {net.master, EC_RAW_OK},         {"lo", EC_RAW_NOT_ETHERNET},        {"nosuchadapter9", EC_RAW_NO_ADAPTER},
      {"../" + net.master, EC_RAW_BAD_NAME}, {std::string(16, 'q'), EC_RAW_BAD_NAME},
  };
  // No thread of the test's runs: the segment is not started.
  const std::string text = ectest::RunInChildAs(kUser, [&] {
    std::ostringstream report;
    for (const Case& c : cases) {
      EcRawResult result{};
      const int fd = ecat::OpenThroughHelper(Helper(), c.name, &result);
      sockaddr_ll bound{};
      socklen_t size = sizeof bound;
      const bool onIt = fd >= 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) == 0 &&
                        bound.sll_ifindex == static_cast<int>(index);
      report << result.stage << " " << onIt << "\n";
      if (fd >= 0) close(fd);
    }
    return report.str();
  });
  std::istringstream lines(text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int stage = -1, onIt = -1;
    lines >> stage >> onIt;
    EXPECT_EQ(stage, c.stage);
    EXPECT_EQ(onIt, c.stage == EC_RAW_OK ? 1 : 0);
  }
}

// Given its right by a file capability, the helper runs in the C library's
// secure mode: a library the caller preloads, by path or by name from a
// folder of the caller's, is not loaded. The same helper without the right
// loads it (the library ends the program at once).
TEST_F(RawSocketTest, TheHelperLoadsNoLibraryItsCallerNames) {
  const std::string shim = "librawsock_preload_shim.so";
  ASSERT_TRUE(std::filesystem::exists(m_bin + "/" + shim));
  struct Case {
    std::string environment;
    bool right;
    int status;
  };
  const Case cases[] = {
      {"LD_PRELOAD=" + m_bin + "/" + shim, true, 2},
      {"LD_PRELOAD=" + shim + " LD_LIBRARY_PATH=" + m_bin, true, 2},
      {"LD_PRELOAD=" + m_bin + "/" + shim, false, 42},
      {"LD_PRELOAD=" + shim + " LD_LIBRARY_PATH=" + m_bin, false, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment + (c.right ? " with the right" : " without it"));
    Place("quillfen-rawsock", c.right);
    int rc = 0;
    ectest::RunCommand("setpriv --reuid=" + std::to_string(kUser) + " --regid=" + std::to_string(kUser) +
                           " --clear-groups env " + c.environment + " " + Helper() + " lo 2>/dev/null",
                       &rc);
    EXPECT_EQ(rc, c.status) << "2: the helper's own usage message; 42: the preloaded library";
  }
}

}  // namespace
