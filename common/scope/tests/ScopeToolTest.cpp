// The scope-tool program against the simulated drive.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "DriveSim.h"
#include "GbkText.h"
#include "NotNumberTexts.h"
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
  // The capture still in the drive decodes with the drive's set-up, whatever
  // --channels says: the same samples as the armed capture.
  ASSERT_EQ(0, RunCommand(tool + " capture --no-arm --port " + pty + lang + " --channels 131,130,134,135 --dump " +
                              dir.File("n.txt"),
                          out))
      << out;
  std::string armed, again;
  ASSERT_TRUE(tw::ReadFileBytes(dir.File("c.txt"), armed));
  ASSERT_TRUE(tw::ReadFileBytes(dir.File("n.txt"), again));
  EXPECT_FALSE(armed.empty());
  EXPECT_EQ(armed, again);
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

TEST(ScopeTool, AStreamThatStopsOrHangsUpEndsWithAFailure) {
  sim::DriveSim drive;
  auto scope = sim::InstallScopeSequence(drive, {});
  drive.SetStreamPeriod(std::chrono::milliseconds(2));
  std::string pty = drive.Start();
  TempDir dir;
  const char* bin = std::getenv("TW_BINARY_DIR");
  const std::string tool = std::string(bin ? bin : ".") + "/bin/scope-tool";
  const std::string lang = " --language " + std::string(bin ? bin : ".") + "/bin/RiriData/english_US.ini";
  const std::string stream = " --interval 1 --frames 1000000 --folder " + dir.Path();
  // Either way the stream ends soon, not after its frames or its 600 s.
  auto later = [&](std::function<void()> what) {
    return std::thread([&drive, what] {
      for (int i = 0; i < 500 && !drive.IsStreaming(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      what();
    });
  };
  std::string out;
  std::thread stop = later([&drive] { drive.StopStream(); });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(2, RunCommand(tool + " stream --port " + pty + lang + stream, out)) << out;
  stop.join();
  EXPECT_NE(std::string::npos, out.find("no stream frames")) << out;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));

  std::thread unplug = later([&drive] { drive.Unplug(); });
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(2, RunCommand(tool + " stream --port " + pty + lang + stream, out)) << out;
  unplug.join();
  EXPECT_NE(std::string::npos, out.find("communication lost")) << out;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));

  // The tool ended with the link; the drive, back on a line, streams on.
  // The tool's next start on it stops that stream before anything else.
  pty = drive.Reopen();
  drive.StartStream();
  ASSERT_TRUE(drive.IsStreaming());
  RunCommand(tool + " capture --no-arm --port " + pty + lang + " --dump " + dir.File("after.txt"), out);
  EXPECT_FALSE(drive.IsStreaming()) << "the drive still streams after the tool's next start: " << out;
}

// A number the tool is given, in an option or in a catalogue row, is read
// whole: a text that is not one number of its kind is a usage error (exit 2,
// the option or the file and row named), never 0 or its leading number.
TEST(ScopeTool, NumbersThatAreNotWholeAreRefused) {
  TempDir dir;
  const char* bin = std::getenv("TW_BINARY_DIR");
  const std::string tool = std::string(bin ? bin : ".") + "/bin/scope-tool";
  std::string out;
  for (const std::string& t : TextsThatAreNoDecimal()) {
    EXPECT_EQ(2, RunCommand(tool + " capture --port /nonexistent --baud '" + t + "'", out)) << "'" << t << "'";
    EXPECT_NE(std::string::npos, out.find("--baud " + t + ": not a whole number")) << "'" << t << "': " << out;
  }
  const char* const options[][2] = {{"--station", "1x"}, {"--interval", "1.5"}, {"--points", "4096abc"},
                                    {"--timeout", "nan"}, {"--frames", "1e3"},  {"--pre", "30%"},
                                    {"--channels", "130,13x,1,2"}, {"--trigger-a", "1,0,nan"}, {"--trigger-b", "1.5,0,2"}};
  for (const auto& opt : options) {
    EXPECT_EQ(2, RunCommand(tool + " capture --port /nonexistent " + opt[0] + " '" + opt[1] + "'", out)) << opt[0];
    EXPECT_NE(std::string::npos, out.find(std::string(opt[0]) + " " + opt[1] + ":")) << opt[0] << ": " << out;
  }
  // Catalogue rows: a good file loads (the command's own failure comes
  // next); a bad number names the file and its row.
  const std::string good = "# code,name,sign,precision,min,max\n130,speed,1,1,-6000,6000\n 131 , torque , 1 , 1 , -300.5 , 3e2 \n";
  ASSERT_TRUE(tw::WriteFileBytes(dir.File("good.txt"), good));
  EXPECT_EQ(2, RunCommand(tool + " read --catalogue " + dir.File("good.txt") + " --csv " + dir.File("none.csv"), out));
  EXPECT_EQ(std::string::npos, out.find("expected code,name")) << out;
  for (const std::string& t : TextsThatAreNoDecimal()) {
    for (int column : {0, 4}) {
      if (t == "1,5" && column == 4) continue;  // the comma parts the row: min 1, max 5
      std::string row = column == 0 ? t + ",speed,1,1,-6000,6000\n" : "131,speed,1,1," + t + ",6000\n";
      ASSERT_TRUE(tw::WriteFileBytes(dir.File("bad.txt"), good + row));
      EXPECT_EQ(2, RunCommand(tool + " read --catalogue " + dir.File("bad.txt") + " --csv " + dir.File("none.csv"), out))
          << "'" << t << "' in column " << column;
      EXPECT_NE(std::string::npos, out.find(dir.File("bad.txt") + ":4: expected code,name")) << "'" << t << "': " << out;
    }
  }
}
