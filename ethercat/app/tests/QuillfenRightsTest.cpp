// The right the run command gives (scripts/grant-quillfen): CAP_NET_RAW
// alone, on the raw-socket helper only, a file that loads the C library
// alone and that only its owner, or its owner and a named group, may run;
// never where another user could replace the file or a library it loads.
// The same checks stand before the run command runs a program as root.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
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

// The file's dynamic section entries of one kind (NEEDED, RUNPATH, RPATH).
std::string Dynamic(const std::string& file, const std::string& kind) {
  int rc = 0;
  std::istringstream lines(Shell("readelf -d " + file, &rc));
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(" + kind + ")") == std::string::npos) continue;
    const size_t open = line.find('['), close = line.rfind(']');
    if (open != std::string::npos && close != std::string::npos) out += line.substr(open + 1, close - open - 1) + " ";
  }
  return out;
}

class QuillfenRightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file capability needs root";
    int rc = 0;
    Shell("command -v setcap && command -v getcap && command -v setpriv && command -v readelf", &rc);
    if (rc != 0) GTEST_SKIP() << "setcap, getcap, setpriv or readelf is not installed";
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    m_program = Place(TW_RIGHTS_PROBE, "quillfen-rawsock");
    std::filesystem::create_directories(TW_RIGHTS_PROBE_RUNPATH);
    ASSERT_EQ(::chmod(TW_RIGHTS_PROBE_RUNPATH, 0755), 0);
  }
  void TearDown() override {
    if (::geteuid() != 0) return;
    ::chmod(TW_RIGHTS_PROBE_RUNPATH, 0755);
    std::filesystem::remove(std::string(TW_RIGHTS_PROBE_RUNPATH) + "/libm.so.6");
  }
  // A copy of the file in the test's folder, belonging to an ordinary user,
  // as a build does.
  std::string Place(const std::string& from, const std::string& name) {
    const std::string to = m_dir.File(name);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(::chmod(to.c_str(), 0755), 0);
    EXPECT_EQ(::chown(to.c_str(), kOwner, kOwner), 0);
    return to;
  }
  int Grant(const std::string& group, const std::string& file) {
    int rc = 0;
    Shell("TW_QUILLFEN_GROUP=" + group + " bash " + std::string(TW_SOURCE_DIR) + "/scripts/grant-quillfen " + file, &rc);
    return rc;
  }
  int Grant(const std::string& group = "") { return Grant(group, m_program); }
  int Check(const std::string& file) {
    int rc = 0;
    Shell("bash " + std::string(TW_SOURCE_DIR) + "/scripts/grant-quillfen --check " + file, &rc);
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
  static std::string Capabilities(const std::string& file) {
    int rc = 0;
    const std::string out = Shell("getcap " + file, &rc);
    const size_t space = out.rfind(' ');
    return space == std::string::npos ? out : out.substr(space + 1);
  }
  std::string Capabilities() const { return Capabilities(m_program); }

  static constexpr unsigned kOwner = 65534, kOther = 65533;
  TempDir m_dir;
  std::string m_program;
};

TEST_F(QuillfenRightsTest, TheRawSocketRightAloneOnAFileOthersCannotRun) {
  ASSERT_EQ(Grant(), 0);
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
  const std::string folder = m_dir.Path(), plugins = m_dir.File("platforms");
  auto chmodTo = [](const std::string& path, unsigned mode) { return [=] { ASSERT_EQ(::chmod(path.c_str(), mode), 0); }; };
  auto library = [](const std::string& path, unsigned mode, unsigned uid) {
    return [=] {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      ASSERT_EQ(::chown(path.c_str(), uid, uid), 0);
    };
  };
  struct Case {
    const char* what;
    std::function<void()> make, undo;
  };
  const Case cases[] = {
      {"the program's folder writable by all", chmodTo(folder, 0777), chmodTo(folder, 0755)},
      {"the program's folder writable by its group", chmodTo(folder, 0775), chmodTo(folder, 0755)},
      // Sticky, as /tmp: another user still plants a library of the C
      // library's name, and the loader takes it.
      {"the program's folder sticky and writable by all", chmodTo(folder, 01777), chmodTo(folder, 0755)},
      {"the program itself writable by all", chmodTo(m_program, 0757), chmodTo(m_program, 0755)},
      {"a library beside it writable by all", library(m_dir.File("libm.so.6"), 0666, kOwner),
       [&] { std::filesystem::remove(m_dir.File("libm.so.6")); }},
      {"a library beside it of another user", library(m_dir.File("libm.so.6"), 0644, kOther),
       [&] { std::filesystem::remove(m_dir.File("libm.so.6")); }},
      {"a plugin below it writable by its group", library(plugins + "/libqxcb.so", 0664, kOwner),
       [&] { std::filesystem::remove_all(plugins); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const unsigned mode = Mode(m_program);
    EXPECT_EQ(Grant(), 1);
    EXPECT_EQ(Capabilities(), "");
    EXPECT_EQ(Mode(m_program), mode) << "the file is left as it was";
    EXPECT_EQ(Check(m_program), 1) << "nor is it run as root";
    c.undo();
  }
  EXPECT_EQ(Grant("no-such-group-here"), 1);
  EXPECT_EQ(Check(m_program), 0);
}

// The right goes to a file that loads the C library alone, from the
// system's folders: the helper the build makes is such a file, the program
// and a file with a RUNPATH are not.
TEST_F(QuillfenRightsTest, OnlyTheRawSocketHelperIsGivenTheRight) {
  EXPECT_EQ(Dynamic(TW_RAW_SOCKET_HELPER, "NEEDED"), "libc.so.6 ") << "no Qt, no GL, no C++ library";
  EXPECT_EQ(Dynamic(TW_RAW_SOCKET_HELPER, "RUNPATH") + Dynamic(TW_RAW_SOCKET_HELPER, "RPATH"), "");
  EXPECT_NE(Dynamic(TW_QUILLFEN, "NEEDED").find("libQt6"), std::string::npos);

  const std::string helper = Place(TW_RAW_SOCKET_HELPER, "quillfen-rawsock");
  ASSERT_EQ(Grant("", helper), 0);
  EXPECT_EQ(Capabilities(helper), "cap_net_raw=ep\n");

  const std::string withRunpath = Place(TW_RIGHTS_PROBE_RUNPATH_PROGRAM, "probe-runpath");
  EXPECT_EQ(Grant("", withRunpath), 1);
  // The program itself, as the build left it: refused before anything on
  // it changes.
  const unsigned mode = Mode(TW_QUILLFEN);
  EXPECT_EQ(Grant("", TW_QUILLFEN), 1);
  EXPECT_EQ(Capabilities(TW_QUILLFEN), "");
  EXPECT_EQ(Mode(TW_QUILLFEN), mode);
  int rc = 0;
  if (!Capabilities(TW_QUILLFEN).empty()) Shell(std::string("setcap -r ") + TW_QUILLFEN, &rc);

  // Of the test's folder and the build's programs, the helper alone holds
  // a capability.
  const std::string bin = std::filesystem::path(TW_QUILLFEN).parent_path().string();
  std::istringstream held(Shell("getcap -r " + m_dir.Path() + " " + bin, &rc));
  for (std::string line; std::getline(held, line);) {
    const std::string file = line.substr(0, line.find(' '));
    EXPECT_EQ(std::filesystem::path(file).filename(), "quillfen-rawsock") << line;
  }
}

// A program the run command runs as root (the program where the right cannot
// be given, the simulated slaves): the same checks, on its RUNPATH too.
TEST_F(QuillfenRightsTest, NoRootRunOfAProgramWhoseLibrariesOthersCanReplace) {
  const std::string program = Place(TW_RIGHTS_PROBE_RUNPATH_PROGRAM, "ecat-sim");
  const std::string runpath = TW_RIGHTS_PROBE_RUNPATH, planted = runpath + "/libm.so.6";
  EXPECT_EQ(Check(program), 0);
  for (unsigned mode : {0777u, 01777u, 0775u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(runpath.c_str(), mode), 0);
    EXPECT_EQ(Check(program), 1);
  }
  ASSERT_EQ(::chmod(runpath.c_str(), 0755), 0);
  std::FILE* f = std::fopen(planted.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_EQ(::chmod(planted.c_str(), 0646), 0);
  EXPECT_EQ(Check(program), 1) << "a library in its RUNPATH writable by all";
  std::filesystem::remove(planted);
  EXPECT_EQ(Check(program), 0);
}

}  // namespace
