// The right the run command gives the EtherCAT program (scripts/grant-
// quillfen): CAP_NET_RAW alone, on a file only its owner, or its owner and a
// named group, may run; never where another user could replace the program
// or a library it loads.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"

namespace {

std::string Shell(const std::string& command, int* rc) {
  std::string out;
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) {
    *rc = -1;
    return out;
  }
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), buf.size(), p) != nullptr) out += buf.data();
  const int status = ::pclose(p);
  *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class QuillfenRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file capability needs root";
    int rc = 0;
    Shell("command -v setcap && command -v getcap && command -v setpriv", &rc);
    if (rc != 0) GTEST_SKIP() << "setcap, getcap or setpriv is not installed";
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    m_program = m_dir.File("Quillfen");
    std::filesystem::copy_file(std::string(TW_RIGHTS_PROBE), m_program);
    ASSERT_EQ(::chmod(m_program.c_str(), 0755), 0);
    // The program belongs to an ordinary user, as a build does.
    ASSERT_EQ(::chown(m_program.c_str(), kOwner, kOwner), 0);
    std::filesystem::create_directories(TW_RIGHTS_PROBE_RUNPATH);
    ASSERT_EQ(::chmod(TW_RIGHTS_PROBE_RUNPATH, 0755), 0);
  }
  void TearDown() override {
    if (::geteuid() == 0) ::chmod(TW_RIGHTS_PROBE_RUNPATH, 0755);
  }
  int Grant(const std::string& group) {
    int rc = 0;
    Shell("TW_QUILLFEN_GROUP=" + group + " bash " + std::string(TW_SOURCE_DIR) + "/scripts/grant-quillfen " + m_program,
        &rc);
    return rc;
  }
  // The program run as the user with only the given group: its effective
  // capabilities, or "" when it may not be run.
  std::string RunAs(unsigned uid, unsigned gid) {
    int rc = 0;
    // Through a shell: setpriv itself still holds root's rights when it
    // starts a program, the shell it starts does not.
    const std::string out = Shell("setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) +
                                      " --clear-groups sh -c 'exec \"$0\"' " + m_program,
                                  &rc);
    return rc == 0 ? out : std::string();
  }
  std::string Capabilities() {
    int rc = 0;
    const std::string out = Shell("getcap " + m_program, &rc);
    const size_t space = out.rfind(' ');
    return space == std::string::npos ? out : out.substr(space + 1);
  }

  static constexpr unsigned kOwner = 65534, kOther = 65533;
  TempDir m_dir;
  std::string m_program;
};

TEST_F(QuillfenRightsTest, TheRawSocketRightAloneOnAFileOthersCannotRun) {
  ASSERT_EQ(Grant(""), 0);
  EXPECT_EQ(Capabilities(), "cap_net_raw=ep\n");
  EXPECT_EQ(Mode(m_program), 0700u);
  EXPECT_EQ(RunAs(kOwner, kOwner), "0000000000002000\n") << "its owner runs it with CAP_NET_RAW alone";
  EXPECT_EQ(RunAs(kOther, kOther), "") << "another user may not run it";
}

TEST_F(QuillfenRightsTest, ANamedGroupMayRunItWithTheRawSocketRightAlone) {
  const group* users = ::getgrnam("users");
  if (users == nullptr) GTEST_SKIP() << "no group \"users\"";
  ASSERT_EQ(Grant("users"), 0);
  EXPECT_EQ(Capabilities(), "cap_net_raw=ep\n");
  EXPECT_EQ(Mode(m_program), 0750u);
  EXPECT_EQ(RunAs(kOther, users->gr_gid), "0000000000002000\n") << "a member of the group";
  EXPECT_EQ(RunAs(kOther, kOther), "") << "a user outside it";
}

TEST_F(QuillfenRightsTest, NoRightWhereAnotherUserCouldReplaceWhatItLoads) {
  struct Case {
    const char* what;
    std::string folder;
    unsigned mode;
  };
  const Case cases[] = {
      {"the program's folder writable by all", m_dir.Path(), 0777},
      {"the program's folder writable by its group", m_dir.Path(), 0775},
      {"its RUNPATH writable by all", TW_RIGHTS_PROBE_RUNPATH, 0777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(c.folder.c_str(), c.mode), 0);
    EXPECT_EQ(Grant(""), 1);
    EXPECT_EQ(Capabilities(), "");
    EXPECT_EQ(Mode(m_program), 0755u) << "the file is left as it was";
    ASSERT_EQ(::chmod(c.folder.c_str(), 0755), 0);
  }
  // A sticky folder (as /tmp) lets nobody rename another user's entries.
  ASSERT_EQ(::chmod(m_dir.Path().c_str(), 01777), 0);
  EXPECT_EQ(Grant(""), 0);
  EXPECT_EQ(Grant("no-such-group-here"), 1);
}

}  // namespace
