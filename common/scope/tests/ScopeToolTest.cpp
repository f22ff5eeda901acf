// The scope-tool program against the simulated drive.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "DriveSim.h"
#include "ScopeSequence.h"
#include "TempDir.h"

namespace {

// Runs a command; returns its exit status and its standard output.
int RunCommand(const std::string& cmd, std::string& out) {
  out.clear();
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int rc = pclose(p);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(ScopeTool, CaptureStreamAndReadAgainstTheSimulatedDrive) {
  sim::DriveSim drive;
  sim::ScopeSimOptions o;
  o.speed = 20;
  auto scope = sim::InstallScopeSequence(drive, o);
  const std::string pty = drive.Start();
  TempDir dir;
  const char* bin = std::getenv("TW_BINARY_DIR");
  const std::string tool = std::string(bin ? bin : ".") + "/bin/scope-tool";
  const std::string lang = " --language " + std::string(bin ? bin : ".") + "/bin/RiriData/english_US.ini";
  std::string out;
  ASSERT_EQ(0, RunCommand(tool + " capture --port " + pty + lang + " --channels 130,131,1,2 --trigger-a 1,0,2500 --csv " +
                       dir.File("c.csv") + " --dump " + dir.File("c.txt"),
                   out))
      << out;
  EXPECT_NE(std::string::npos, out.find("trigger position 300, depth 300")) << out;
  ASSERT_EQ(0, RunCommand(tool + " read" + lang + " --csv " + dir.File("c.csv"), out)) << out;
  EXPECT_NE(std::string::npos, out.find("1024 rows, mode 10")) << out;
  ASSERT_EQ(0, RunCommand(tool + " compare" + lang + " --csv " + dir.File("c.csv") + " --with " + dir.File("c.csv"), out)) << out;
  EXPECT_NE(std::string::npos, out.find("1024 samples, largest difference 0.000")) << out;
  ASSERT_EQ(0, RunCommand(tool + " stream --port " + pty + lang + " --interval 1 --frames 300 --folder " + dir.Path(), out)) << out;
  EXPECT_NE(std::string::npos, out.find("lost 0")) << out;
  EXPECT_NE(std::string::npos, out.find("files 1")) << out;
  // Refusals come back as a failure with the reason.
  drive.Registers().Set16(0x303C, 0);
  EXPECT_EQ(2, RunCommand(tool + " capture --port " + pty + lang, out));
  EXPECT_NE(std::string::npos, out.find("not ready")) << out;
  EXPECT_EQ(2, RunCommand(tool + " read" + lang + " --csv " + dir.File("missing.csv"), out));
}
