// The measurement engine's sequences, distances and waits, on a drive in
// memory; the page's derived values; the refusals before any write.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FakeDriveLink.h"
#include "MeasureDrive.h"
#include "MeasurePass.h"
#include "MeasurementRun.h"

using namespace precision;
using precisiontest::FakeDriveLink;

namespace {

struct Recorder {
  std::vector<std::pair<int, int>> started, arrived;
  std::vector<std::pair<int, bool>> finished;
  RunEvents Events() {
    return {[this](int l, int d) { started.push_back({l, d}); }, [this](int l, int d) { arrived.push_back({l, d}); },
            [this](int m, bool ok) { finished.push_back({m, ok}); }};
  }
};

RunParams Linear11() {
  RunParams p;
  p.start = -100;
  p.end = 100;
  p.points = 11;
  p.interval = 20;
  p.overrun = 20;
  p.speed = 400;
  p.accTime = 0;
  p.wait = 0;
  p.countsPerUnit = 1000;  // 0.001 mm per count
  return p;
}

}  // namespace

TEST(MeasurementEngine, EtherCATSingleRunMovesTheGridAndSetsTheDwellInTheDrive) {
  FakeDriveLink d;
  RunState st;
  Recorder rec;
  MeasurementRun run(d, RunForm{AxisKind::Linear, true}, st, rec.Events());
  st.mode = kSingle;
  RunParams p = Linear11();
  p.wait = 7;
  run.RunOnce(p, [] { return false; });
  std::vector<int64_t> want = {-20000, 20000};
  for (int i = 0; i < 10; ++i) want.push_back(20000);
  want.insert(want.end(), {20000, -20000});
  EXPECT_EQ(d.Moves(), want);
  EXPECT_EQ(d.WritesOf(0x3018), (std::vector<uint32_t>{0, 7}));
  ASSERT_EQ(rec.finished.size(), 1u);
  EXPECT_EQ(rec.finished[0], std::make_pair(int(kSingle), true));
  EXPECT_EQ(st.mode.load(), kIdle);  // never started again
  EXPECT_EQ(rec.started.front(), std::make_pair(kNegativeOverrun, 0));
  EXPECT_EQ(rec.started.back(), std::make_pair(kPositiveOverrun, 0));

  // End below start: every distance changes sign; one point: no interval move.
  FakeDriveLink d2;
  MeasurementRun run2(d2, RunForm{AxisKind::Linear, true}, st, rec.Events());
  st.mode = kSingle;
  std::swap(p.start, p.end);
  p.points = 1;
  run2.RunOnce(p, [] { return false; });
  EXPECT_EQ(d2.Moves(), (std::vector<int64_t>{20000, -20000, -20000, 20000}));
}

TEST(MeasurementEngine, MainProgramRunsBeginAtTheStartPointAndCyclicRunsReturn) {
  FakeDriveLink d;
  RunState st;
  st.feedback = 1234;
  Recorder rec;
  MeasurementRun run(d, RunForm{AxisKind::BallScrew, false}, st, rec.Events());
  RunParams p = Linear11();
  p.points = 3;
  p.overrun = 5;
  p.cycles = 2;
  p.countsPerUnit = 1048576.0 / 10.0;
  st.mode = kCyclic;
  run.RunOnce(p, [] { return false; });
  const int64_t I = 2097152, O = 524288, S = -10485760 - 1234;
  std::vector<int64_t> pass = {-O, O, I, I, O, -O, -I, -I};
  std::vector<int64_t> want = {S};
  for (int c = 0; c < 2; ++c) want.insert(want.end(), pass.begin(), pass.end());
  EXPECT_EQ(d.Moves(), want);
  EXPECT_EQ(rec.finished.back(), std::make_pair(int(kCyclic), true));
  // A move of 0 counts goes in the negative direction.
  FakeDriveLink z;
  MeasurementRun zr(z, RunForm{AxisKind::BallScrew, false}, st, rec.Events());
  st.feedback = static_cast<int64_t>(-100 * p.countsPerUnit);
  st.mode = kReturnToStart;
  zr.RunOnce(p, [] { return false; });
  EXPECT_EQ(z.WritesOf(0x3017).back(), 2u);
  EXPECT_EQ(z.WritesOf(0x3014).back(), 0u);
}

TEST(MeasurementEngine, RotaryCyclicRunCarriesTheFractionOfTheIntervalCounts) {
  FakeDriveLink d;
  RunState st;
  Recorder rec;
  MeasurementRun run(d, RunForm{AxisKind::Rotary, false}, st, rec.Events());
  RunParams p;
  p.start = 0;
  p.end = 360;
  p.points = 19;
  p.interval = 20;
  p.overrun = 5;
  p.speed = 3600;
  p.countsPerUnit = 1048576.0 / 360.0;  // 58254.22 counts per interval
  st.mode = kCyclic;
  run.RunOnce(p, [] { return false; });
  const auto moves = d.Moves();
  ASSERT_EQ(moves.size(), 1u + 4 + 2 * 18);
  int64_t forward = 0;
  int extra = 0;
  for (int i = 0; i < 18; ++i) {
    const int64_t m = moves[3 + i];
    EXPECT_TRUE(m == 58254 || m == 58255) << m;
    extra += m == 58255;
    forward += m;
  }
  EXPECT_GE(extra, 3);  // about one count every 4.5 points
  EXPECT_LE(extra, 4);
  EXPECT_NEAR(static_cast<double>(forward), 18 * 58254.222, 1.0);
}

TEST(MeasurementEngine, StopHaltsTheMoveAndCommandsNoFurtherLeg) {
  FakeDriveLink d;
  d.regs[0x3041] = 0;
  RunState st;
  Recorder rec;
  // In-position never comes: the run waits in its first move until stopped.
  struct Never : FakeDriveLink {
    bool Read16(uint16_t reg, uint16_t& v, int t) override {
      if (reg == 0x3041) {
        v = 0;
        return true;
      }
      return FakeDriveLink::Read16(reg, v, t);
    }
  } never;
  MeasurementRun run(never, RunForm{AxisKind::Linear, false}, st, rec.Events());
  st.mode = kSingle;
  RunParams p = Linear11();
  p.wait = 60000;  // a long dwell: the stop must wake it
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    st.mode = kIdle;
  });
  const auto t0 = std::chrono::steady_clock::now();
  run.RunOnce(p, [] { return false; });
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(never.Moves().size(), 1u);
  EXPECT_EQ(never.WritesOf(0x3017).back(), 0u);  // the move in progress is halted
  EXPECT_TRUE(rec.finished.empty());

  // A quit ends it the same way.
  st.mode = kCyclic;
  std::atomic<bool> quit{false};
  std::thread quitter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    quit = true;
  });
  run.RunOnce(p, [&] { return quit.load(); });
  quitter.join();
  EXPECT_EQ(never.WritesOf(0x3017).back(), 0u);
  EXPECT_TRUE(rec.finished.empty());
}

// A stop posted while a request of the run is on the line cuts that request
// short: the run ends as stopped (no failure message), its move halted.
// The page's own work runs in every pause of the run.
TEST(MeasurementEngine, ARequestCutShortByAStopIsAStopNotAFailure) {
  std::atomic<bool> quit{false};
  struct CutOnThirdCheck : FakeDriveLink {
    std::atomic<bool>* quit = nullptr;
    int checks = 0;
    bool Read16(uint16_t reg, uint16_t& v, int t) override {
      if (reg != 0x3041) return FakeDriveLink::Read16(reg, v, t);
      if (++checks < 3) {
        v = 0;
        return true;
      }
      *quit = true;  // the stop came while this read was waiting
      return false;
    }
  } link;
  link.quit = &quit;
  RunState st;
  Recorder rec;
  MeasurementRun run(link, RunForm{AxisKind::Linear, false}, st, rec.Events());
  int between = 0;
  for (int mode : {int(kSingle), int(kNext)}) {
    quit = false;
    link.checks = 0;
    st.mode = mode;
    run.RunOnce(Linear11(), [&] { return quit.load(); }, [&] { ++between; });
    EXPECT_TRUE(rec.finished.empty()) << mode;
    EXPECT_EQ(link.WritesOf(0x3017).back(), 0u) << mode;
    EXPECT_EQ(st.point.load(), 1) << mode;
  }
  EXPECT_GE(between, 4);
}

TEST(MeasurementEngine, ManualStepsMoveThePointAndFailuresKeepIt) {
  FakeDriveLink d;
  RunState st;
  Recorder rec;
  MeasurementRun run(d, RunForm{AxisKind::Linear, true}, st, rec.Events());
  RunParams p = Linear11();
  st.mode = kNext;
  run.RunOnce(p, [] { return false; });
  EXPECT_EQ(st.point.load(), 2);
  st.mode = kPrevious;
  run.RunOnce(p, [] { return false; });
  EXPECT_EQ(st.point.load(), 1);
  EXPECT_EQ(d.Moves(), (std::vector<int64_t>{20000, -20000}));
  d.failReads[0x3041] = true;
  st.mode = kNext;
  run.RunOnce(p, [] { return false; });
  EXPECT_EQ(st.point.load(), 1);
  EXPECT_EQ(rec.finished.back(), std::make_pair(int(kNext), false));
}

TEST(MeasurementEngine, UnusableParametersAreRefusedBeforeAnyWrite) {
  struct Case {
    const char* what;
    void (*change)(RunParams&);
  } cases[] = {
      {"speed 0", [](RunParams& p) { p.speed = 0; }},
      {"negative ramp", [](RunParams& p) { p.accTime = -1; }},
      {"negative dwell", [](RunParams& p) { p.wait = -5; }},
      {"no scale", [](RunParams& p) { p.countsPerUnit = 0; }},
      {"no cycles", [](RunParams& p) { p.cycles = 0; }},
      {"no points", [](RunParams& p) { p.points = 0; }},
      {"beyond 32 bits", [](RunParams& p) { p.interval = 3e6; }},
  };
  for (const Case& c : cases) {
    RunParams p = Linear11();
    c.change(p);
    EXPECT_FALSE(CheckRunParams(p).empty()) << c.what;
    FakeDriveLink d;
    RunState st;
    Recorder rec;
    MeasurementRun run(d, RunForm{AxisKind::Linear, false}, st, rec.Events());
    st.mode = kCyclic;
    run.RunOnce(p, [] { return false; });
    EXPECT_TRUE(d.writes.empty()) << c.what;
    EXPECT_EQ(rec.finished.back(), std::make_pair(int(kCyclic), false));
  }
  EXPECT_TRUE(CheckRunParams(Linear11()).empty());
}

// A linear axis whose scale cannot be read (the main program's 0x0031 and
// P0030, the EtherCAT program's P0030): the position shows with the scale
// the page starts with, and the servo is not switched on, as every move
// length would come from a scale the drive never gave.
TEST(MeasurementEngine, AnUnreadLinearScaleRefusesTheServo) {
  for (bool ethercat : {false, true}) {
    const MeasureForm form{AxisKind::Linear, ethercat};
    FakeDriveLink d;
    d.failReads[0x0031] = true;
    FeedbackScale s = DetectScale(d, form);
    EXPECT_FALSE(s.linearKnown) << ethercat;
    EXPECT_DOUBLE_EQ(UserPosition(form, s, 3), 3.0 * 1048576.0) << ethercat;
    EXPECT_EQ(ServoOn(d, form, s, 400, 100, 1), "无法读取光栅尺分辨率，不能使能") << ethercat;
    EXPECT_TRUE(d.writes.empty()) << ethercat;
    d.params["P0030"] = 1.0;  // 1 um a count
    s = DetectScale(d, form);
    ASSERT_TRUE(s.linearKnown) << ethercat;
    EXPECT_DOUBLE_EQ(s.lengthPerCount, 0.001) << ethercat;
    EXPECT_EQ(ServoOn(d, form, s, 400, 100, 1), "") << ethercat;
    EXPECT_EQ(d.WritesOf(0x3008), std::vector<uint32_t>{1}) << ethercat;
  }
}

TEST(MeasurementEngine, MoveTimesGridAndProfileValues) {
  RunParams p;
  p.speed = 20;
  p.accTime = 200;
  EXPECT_EQ(EstimateMoveTime(p, 20), 1200);
  EXPECT_EQ(EstimateMoveTime(p, 2), 283);

  struct Grid {
    double s, e, d, wantEnd;
    int wantN;
  } grids[] = {{-100, 100, 20, 100, 11}, {0, 100, 30, 90, 4}, {100, -100, 30, -80, 7},
               // A span's fraction beyond its whole intervals stays.
               {0, 100.5, 20, 100.5, 6}, {0, -100.5, 20, -100.5, 6}, {0, 101, 20, 100, 6},
               {-0.7, 100.3, 20, 99.3, 6},
               // Fractional intervals place their points with the interval
               // itself: the last point is never beyond the end.
               {0, 2, 0.5, 2, 5}, {0, 100, 2.5, 100, 41}, {0, 100, 30.5, 91.5, 4}, {0, 100, 20.5, 82, 5},
               {0, 2.7, 0.5, 2.7, 6}};
  for (const Grid& g : grids) {
    double end = g.e;
    int n = 0;
    ASSERT_TRUE(RecomputePointGrid(g.s, end, g.d, n));
    EXPECT_DOUBLE_EQ(end, g.wantEnd);
    EXPECT_EQ(n, g.wantN);
  }
  double end = 5;
  int n = 3;
  EXPECT_FALSE(RecomputePointGrid(0, end, 0, n));
  EXPECT_EQ(n, 3);

  const MeasureForm ball{AxisKind::BallScrew, false}, rotary{AxisKind::Rotary, false},
      linear{AxisKind::Linear, false};
  EXPECT_EQ(AccTimeLimit(ball, 20, 10), 600);
  EXPECT_EQ(AccTimeLimit(rotary, 30, 360), 25);
  EXPECT_EQ(AccTimeLimit(linear, 400, 0), 2000);

  FakeDriveLink d;
  d.failReads[0x0011] = true;  // 3000 rpm
  EXPECT_EQ(ReadSpeedRange(d, 10).high, 500);
  EXPECT_EQ(ApplyMotionProfile(d, ball, 20, 200, 10), "");
  EXPECT_EQ(d.WritesOf(0x3009).back(), 120u);
  EXPECT_EQ(d.WritesOf(0x301F).back(), 1666u);
  EXPECT_EQ(ApplyMotionProfile(d, rotary, 30, 25, 360), "");
  EXPECT_EQ(d.WritesOf(0x301E).back(), 5u);
  EXPECT_EQ(d.WritesOf(0x301F).back(), 5000u);
  EXPECT_EQ(ApplyMotionProfile(d, linear, 400, 100, 0), "");
  EXPECT_EQ(d.WritesOf(0x301F).back(), 250u);
  const size_t before = d.writes.size();
  EXPECT_NE(ApplyMotionProfile(d, linear, 0, 100, 0), "");        // no division by zero
  EXPECT_NE(ApplyMotionProfile(d, ball, 600, 100, 10), "");       // beyond the range
  EXPECT_NE(ApplyMotionProfile(d, rotary, 1, 100, 360), "");  // below 1 rpm... refused by the range first
  EXPECT_EQ(d.writes.size(), before);

  double travel = 0;
  std::string why;
  ASSERT_TRUE(ComputeLoadTravel("5", "1", "2", travel, why));
  EXPECT_EQ(travel, 10);
  EXPECT_FALSE(ComputeLoadTravel("5", "0", "2", travel, why));
  EXPECT_FALSE(why.empty());
  // A pitch or gear term that is not wholly one whole number leaves the
  // travel as it was, with its reason; blanks around a number pass.
  const struct {
    const char *pitch, *n, *m;
    bool ok;
  } texts[] = {{"12abc", "1", "2", false}, {"5", "nan", "2", false}, {"5", "1", "inf", false},
               {"5.5", "1", "2", false},   {"5", "1", "0x2", false}, {" 6 ", "1", "2", true}};
  for (const auto& t : texts) {
    travel = -1;
    why.clear();
    EXPECT_EQ(ComputeLoadTravel(t.pitch, t.n, t.m, travel, why), t.ok) << t.pitch << " " << t.n << " " << t.m;
    EXPECT_EQ(travel, t.ok ? 12 : -1) << t.pitch << " " << t.n << " " << t.m;
    EXPECT_EQ(why.empty(), t.ok) << t.pitch << " " << t.n << " " << t.m;
  }
  EXPECT_EQ(HomingMethods().size(), 38u);
}

TEST(MeasurementEngine, KeepAliveRunsTheHomingAndReportsWhyItStops) {
  FakeDriveLink d;
  std::atomic<int> state{kStartHoming};
  std::vector<int> results;
  auto report = [&](int r) { results.push_back(r); };
  const MeasureForm form{AxisKind::BallScrew, false};
  EXPECT_EQ(KeepAlivePass(d, form, state, report), 0);
  EXPECT_EQ(state.load(), kHoming);
  EXPECT_EQ(d.WritesOf(0x302E).back(), 1u);
  EXPECT_EQ(d.WritesOf(0x3000).back(), 70u);
  d.regs[0x302D] = 1;
  KeepAlivePass(d, form, state, report);
  EXPECT_EQ(state.load(), kHomingDone);
  KeepAlivePass(d, form, state, report);
  EXPECT_EQ(results, std::vector<int>{0});
  EXPECT_EQ(d.WritesOf(0x3000).back(), 60u);
  // The EtherCAT program starts its homing in mode 10.
  state = kStartHoming;
  KeepAlivePass(d, MeasureForm{AxisKind::Linear, true}, state, report);
  EXPECT_EQ(d.WritesOf(0x3000).back(), 10u);

  d.state = kStateFault;
  EXPECT_EQ(KeepAlivePass(d, form, state, report), 1);
  d.state = kStateReady;
  d.regs[0x2002] = 1;
  EXPECT_EQ(KeepAlivePass(d, form, state, report), 2);
  d.connected = false;
  EXPECT_EQ(KeepAlivePass(d, form, state, report), 3);
  EXPECT_STRNE(WatchText(3), "");
}

// The page's repeating pass: each part at its own rate, a watch that finds
// the axis must stop switches its part off, a watch whose requests a stop
// cut short says nothing.
TEST(MeasurementEngine, PagePassKeepsEachPartAtItsRateAndStopsAPartOnItsWatch) {
  FakeDriveLink d;
  MeasurePass pass(d, MeasureForm{AxisKind::Linear, true}, 0x0924);
  int positions = 0;
  bool cut = false;
  MeasurePass::Reports r;
  r.position = [&](const PositionSample&) { ++positions; };
  r.cut = [&] { return cut; };
  pass.StartKeepAlive(kKeepServo);
  pass.jogWord = 3;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(pass.Run(r), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const size_t keepAlives = d.WritesOf(0x3000).size(), words = d.WritesOf(0x2000).size();
  // At most every 50 and 100 ms (from the first, at once); a loaded
  // machine may run them less often.
  EXPECT_GE(keepAlives, 6u);
  EXPECT_LE(keepAlives, 15u);
  EXPECT_GE(words, 3u);
  EXPECT_LE(words, 8u);
  EXPECT_EQ(d.WritesOf(0x2000).back(), 0x11u);
  EXPECT_EQ(positions, 2);

  // Cut short: nothing said, both parts stay on.
  d.connected = false;
  cut = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  EXPECT_EQ(pass.Run(r), 0);
  EXPECT_TRUE(pass.KeepingAlive());
  EXPECT_EQ(pass.jogWord.load(), 3);
  // Found: the keep-alive's watch first; its part is off from then on.
  cut = false;
  d.connected = true;
  d.state = kStateFault;
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  EXPECT_EQ(pass.Run(r), MeasurePass::kKeepAliveWatch | 1);
  EXPECT_FALSE(pass.KeepingAlive());
  EXPECT_EQ(pass.Run(r), MeasurePass::kJogWatch | 1);
  EXPECT_EQ(pass.jogWord.load(), 0);
  const size_t writes = d.writes.size();
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  EXPECT_EQ(pass.Run(r), 0);
  EXPECT_EQ(d.writes.size(), writes);
  // After a failed step of a run: asked at once.
  d.state = kStateReady;
  pass.StartKeepAlive(kPositioning);
  EXPECT_EQ(pass.CheckNow(r), 0);
  d.connected = false;
  EXPECT_EQ(pass.CheckNow(r), MeasurePass::kKeepAliveWatch | kWatchLinkLost);
}
