// The analysis of one run, the rules the chart applies to a curve, and the
// .frf file.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>

#include "CFrfTestRunner.h"
#include "FrfAnalysis.h"
#include "FrfFile.h"
#include "FrfRules.h"
#include "TempDir.h"
#include "common/testing/CutFileTable.h"
#include "TwoMassPlant.h"

using namespace frf;

namespace {

// One run of the simulated plant as the drive would record it.
std::vector<double> RecordedRun(const sim::TwoMassPlant& plant, int type, double fs, uint32_t seed = 1) {
  std::vector<uint8_t> bytes;
  for (int s = 0; s < 4; ++s) {
    sim::FrfRecording r = sim::RecordSegment(plant, type, s, fs, seed);
    bytes.insert(bytes.end(), r.response.begin(), r.response.end());
    bytes.insert(bytes.end(), r.reference.begin(), r.reference.end());
  }
  std::vector<double> samples(kRunSamples);
  CFrfTestRunner::NewCharToWord(bytes.data(), samples.data());
  return samples;
}

}  // namespace

TEST(FrfAnalysis, JointsAndKeptPoints) {
  struct Case {
    double fs, centre;
    int low, high;
  };
  for (const Case& c : {Case{8000, 80, 28, 54}, Case{8000, 1000, 499, 525}, Case{8000, 2000, 1011, 1037},
                        Case{16000, 80, 14, 27}}) {
    int lo = 0, hi = 0;
    CalcJointRange(c.fs, c.centre, 25, &lo, &hi);
    EXPECT_EQ(c.low, lo) << c.fs << " " << c.centre;
    EXPECT_EQ(c.high, hi) << c.fs << " " << c.centre;
  }
  EXPECT_EQ(2048, CalcDistortionHZ(8000, true));
  EXPECT_EQ(2048, CalcDistortionHZ(8000, false));
  EXPECT_EQ(1024, CalcDistortionHZ(16000, true));
  EXPECT_EQ(2048, CalcDistortionHZ(16000, false));
  EXPECT_LT(CalcDistortionHZ(0, true), 0);
  EXPECT_LT(CalcDistortionHZ(-8000, true), 0);

  const double a[4] = {0, 0, 0, 0}, b[4] = {8, 8, 8, 8};
  double out[4] = {-1, -1, -1, -1};
  ASSERT_TRUE(SmoothJoint(a, b, 0, 4, out));
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(6, out[3]);  // (n-1)/n of the way
  double untouched[1] = {-1};
  EXPECT_FALSE(SmoothJoint(a, b, 2, 2, untouched));
  EXPECT_EQ(-1, untouched[0]);
}

TEST(FrfAnalysis, RunStatusAndCurve) {
  sim::TwoMassPlant plant;
  {
    const auto run = RecordedRun(plant, 3, 8000);
    const FrfRunAnalysis a = AnalyseRun(run.data(), 8000, true, 10);
    ASSERT_EQ(kStatusDone, a.status);
    EXPECT_EQ(2048, a.item.count);
    ASSERT_EQ(2048u, a.frequency.size());
    EXPECT_DOUBLE_EQ(8000.0 / 4096, a.frequency[0]);
    // Through the joints the curve stays on the model (no step at 80, 1000, 2000 Hz).
    // Phases stay within (-360, 90] and follow the model, also between the
    // anti-resonance and the resonance, where the angle lies near the ends
    // of that range.
    for (int i = 0; i < a.item.count; ++i) {
      const double f = a.frequency[static_cast<size_t>(i)];
      const double p = a.item.phase[static_cast<size_t>(i)];
      ASSERT_TRUE(p > -360.0 && p <= 90.0) << f;
      if (std::abs(f - plant.antiResonanceHz) < 40.0 || f > 3500.0) continue;
      EXPECT_NEAR(plant.GainDb(3, f), a.item.gain[static_cast<size_t>(i)], 1.0) << f;
      const double model = std::arg(plant.Response(3, f)) * 180.0 / M_PI;
      EXPECT_NEAR(0.0, std::remainder(p - model, 360.0), 6.0) << f;
    }
  }
  {
    const auto run = RecordedRun(plant, 3, 16000);
    const FrfRunAnalysis a = AnalyseRun(run.data(), 16000, true, 10);
    ASSERT_EQ(kStatusDone, a.status);
    EXPECT_EQ(1024, a.item.count);  // up to 4000 Hz
  }
  {
    const auto run = RecordedRun(plant, 3, 4000);
    EXPECT_EQ(kStatusInvalidData, AnalyseRun(run.data(), 4000, true, 10).status);
  }
  {
    auto run = RecordedRun(plant, 3, 8000);
    std::fill(run.begin() + 8192 + 4096, run.begin() + 2 * 8192, 0.0);  // segment 1's reference page
    EXPECT_EQ(kStatusBodeFailed, AnalyseRun(run.data(), 8000, true, 10).status);
  }
}

TEST(FrfAnalysis, AverageOfIdenticalRunsIsEachRunAndReadsOnlyCommonPoints) {
  FltResultItem a, b;
  for (int i = 0; i < 100; ++i) {
    a.gain[static_cast<size_t>(i)] = b.gain[static_cast<size_t>(i)] = i * 0.5;
    a.phase[static_cast<size_t>(i)] = b.phase[static_cast<size_t>(i)] = -i;
  }
  a.count = b.count = 100;
  FrfCurve out;
  AverageResults({&a, &b, &a, &b}, out);
  EXPECT_EQ(100, out.count);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(a.gain[static_cast<size_t>(i)], out.gain[static_cast<size_t>(i)]);
    EXPECT_NEAR(a.phase[static_cast<size_t>(i)], out.phase[static_cast<size_t>(i)], 1e-9);
  }
  b.count = 60;  // a shorter run limits the average
  AverageResults({&a, &b}, out);
  EXPECT_EQ(60, out.count);
  b.count = 1 << 20;  // a count beyond the arrays is never followed
  AverageResults({&b}, out);
  EXPECT_EQ(kCurvePoints, out.count);
}

// Each run's phase lies in (-360, 90]; one angle near the fold may come out
// as 89 in one run and as -271 in the next. The average is an angle too.
TEST(FrfAnalysis, RunPhasesAverageAsAnglesAcrossTheFold) {
  struct Case {
    std::vector<double> phases;
    double mean;
  } cases[] = {
      {{89, -271}, 89},                 // one angle, either side of the fold
      {{89, -269}, 90},                 // 89 and 91 degrees
      {{89, -271, 89, -271}, 89},       // the fine test's four runs
      {{85, -265, 87, -267}, 90},       // 85, 95, 87, 93
      {{-10, -20, -30, -40}, -25},      // away from the fold: the plain mean
      {{-359, -1}, 0},                  // 1 and -1 degrees
      {{-181, -179}, -180},
  };
  for (const Case& c : cases) {
    std::vector<FltResultItem> runs(c.phases.size());
    std::vector<const FltResultItem*> refs;
    for (size_t r = 0; r < runs.size(); ++r) {
      runs[r].phase[0] = c.phases[r];
      runs[r].count = 1;
      refs.push_back(&runs[r]);
    }
    FrfCurve out;
    AverageResults(refs, out);
    ASSERT_EQ(1, out.count);
    EXPECT_NEAR(c.mean, out.phase[0], 1e-9) << c.phases[0] << ", " << c.phases[1];
    EXPECT_TRUE(out.phase[0] > -360.0 && out.phase[0] <= 90.0) << "folded as the runs are";
  }
}

TEST(FrfRules, ResonancesOfTheTwoMassPlant) {
  struct Case {
    double resonance, anti;
  };
  for (const Case& c : {Case{600, 380}, Case{1500, 900}, Case{250, 160}}) {
    sim::TwoMassPlant plant;
    plant.resonanceHz = c.resonance;
    plant.antiResonanceHz = c.anti;
    std::vector<double> f, g;
    for (int k = 1; k <= 2048; ++k) {
      f.push_back(k * 8000.0 / 4096);
      g.push_back(plant.GainDb(3, f.back()));
    }
    const auto peaks = FindResonances(f.data(), g.data(), 2048);
    ASSERT_EQ(1u, peaks.size()) << c.resonance;
    EXPECT_NEAR(c.resonance, peaks[0].frequency, 2 * 8000.0 / 4096);
    EXPECT_EQ(0, SecondResonance(f.data(), g.data(), 2048));
  }
  // Two peaks: the more prominent one comes first; small ripples do not count.
  std::vector<double> f, g;
  for (int k = 1; k <= 2000; ++k) {
    f.push_back(k);
    auto bump = [&](double at, double height, double width) { return height * std::exp(-std::pow((k - at) / width, 2)); };
    g.push_back(-20 * std::log10(k) + bump(300, 8, 20) + bump(1200, 15, 40) + 0.5 * std::sin(k * 0.9));
  }
  EXPECT_NEAR(1200, FirstResonance(f.data(), g.data(), 2000), 3);
  EXPECT_NEAR(300, SecondResonance(f.data(), g.data(), 2000), 3);
  EXPECT_EQ(0, FirstResonance(f.data(), g.data(), 0));
}

TEST(FrfRules, BandwidthAndMargins) {
  // A first-order loop: bandwidth = corner frequency.
  std::vector<double> f, g, p;
  for (int k = 1; k <= 2048; ++k) {
    const double hz = k * 8000.0 / 4096;
    const std::complex<double> t = 1.0 / (1.0 + std::complex<double>(0, hz / 200.0));
    f.push_back(hz);
    g.push_back(20 * std::log10(std::abs(t)));
  }
  EXPECT_NEAR(200, ClosedLoopBandwidth(f.data(), g.data(), 2048), 2);
  EXPECT_EQ(0, ClosedLoopBandwidth(f.data(), g.data(), 50));  // never reaches -3 dB below 100 Hz

  // The simulated speed loop against margins computed from the model itself.
  sim::TwoMassPlant plant;
  plant.loopGain = 0.5;
  g.clear();
  for (double hz : f) {
    const auto l = plant.Response(2, hz);
    g.push_back(20 * std::log10(std::abs(l)));
    double d = std::arg(l) * 180 / M_PI;
    if (d > 90) d -= 360;
    p.push_back(d);
  }
  const StabilityMargins m = FindMargins(f.data(), g.data(), p.data(), 2048);
  ASSERT_TRUE(m.hasGainCrossover);
  EXPECT_NEAR(0.0, 20 * std::log10(std::abs(plant.Response(2, m.gainCrossover))), 0.1);
  double expected = std::arg(plant.Response(2, m.gainCrossover)) * 180 / M_PI;
  if (expected > 0) expected -= 360;
  EXPECT_NEAR(180 + expected, m.phaseMargin, 1.0);
  ASSERT_TRUE(m.hasPhaseCrossover);
  EXPECT_NEAR(0.0, std::remainder(std::arg(plant.Response(2, m.phaseCrossover)) * 180 / M_PI + 180.0, 360.0), 2.0);
  EXPECT_NEAR(-20 * std::log10(std::abs(plant.Response(2, m.phaseCrossover))), m.gainMargin, 0.3);
}

TEST(FrfRules, TheWorstCrossingSetsTheMargins) {
  // The gain falls through 0 dB at 100 Hz (phase -120: 60 degrees); a
  // resonance lifts it back over 0 dB near 493 Hz (17.9 degrees) and it
  // falls again near 725 Hz (8.75 degrees). The phase passes -180 twice: at
  // 300 Hz with -10 dB and at 900 Hz with -4 dB.
  const std::vector<double> f = {50, 100, 150, 300, 450, 500, 600, 700, 800, 900, 1000};
  const std::vector<double> g = {10, 0.001, -5, -10, -6, 1, 3, 1, -3, -4, -8};
  const std::vector<double> p = {-100, -120, -170, -180.001, -175, -160, -165, -170, -175, -180.001, -190};
  const StabilityMargins m = FindMargins(f.data(), g.data(), p.data(), static_cast<int>(f.size()));
  ASSERT_TRUE(m.hasGainCrossover && m.hasPhaseCrossover);
  EXPECT_NEAR(8.75, m.phaseMargin, 0.01);  // not the 60 degrees at 100 Hz
  EXPECT_NEAR(725.0, m.gainCrossover, 0.5);
  EXPECT_NEAR(4.0, m.gainMargin, 0.01);    // 900 Hz, not the 10 dB at 300 Hz
  EXPECT_NEAR(900.0, m.phaseCrossover, 1.0);
}

TEST(FrfFile, RoundTripToSixDecimals) {
  TempDir dir;
  const std::string path = dir.File("curve.frf");
  std::vector<double> f = {1.953125, 3.90625, 600.5}, p = {-90.1234567, -179.9, -300.25}, g = {20.0000004, -3.5, 7.125};
  ASSERT_TRUE(WriteFrfFile(path, {8000, 10, 2, 3}, f.data(), p.data(), g.data()));
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ("8000\r\n10\r\n2\r\n3\r\n1.953125\t-90.123457\t20.000000\r\n3.906250\t-179.900000\t-3.500000\r\n"
            "600.500000\t-300.250000\t7.125000\r\n",
            text);
  FrfFileHeader h;
  std::vector<double> f2(10), p2(10), g2(10);
  ASSERT_EQ(FrfReadResult::Ok, ReadFrfFile(path, h, f2.data(), p2.data(), g2.data(), 10));
  EXPECT_EQ(8000, h.sampleFrequency);
  EXPECT_EQ(10, h.amplitude);
  EXPECT_EQ(2, h.testType);
  EXPECT_EQ(3, h.count);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(f[static_cast<size_t>(i)], f2[static_cast<size_t>(i)], 5e-7);
    EXPECT_NEAR(p[static_cast<size_t>(i)], p2[static_cast<size_t>(i)], 5e-7);
    EXPECT_NEAR(g[static_cast<size_t>(i)], g2[static_cast<size_t>(i)], 5e-7);
  }
}

// Every cut of a written curve is refused or gives the written points; a
// point taken is one the writer writes back as a point that reads.
TEST(FrfFile, EveryCutIsRefusedAndEveryPointTakenIsWrittenBackReadably) {
  TempDir dir;
  const std::string path = dir.File("curve.frf");
  std::vector<double> f = {1.953125, 3.90625, 600.5}, p = {-90.123457, -179.9, -300.25}, g = {20.5, -3.5, 7.125};
  const std::string whole = FrfFileText({8000, 10, 2, 3}, f.data(), p.data(), g.data());
  const CutCounts counts = ExpectEveryCutSafe(whole, [&](const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    FrfFileHeader h;
    std::vector<double> f2(10), p2(10), g2(10);
    CutRead out;
    out.refused = ReadFrfFile(path, h, f2.data(), p2.data(), g2.data(), 10) != FrfReadResult::Ok;
    for (int i = 0; i < h.count; ++i) {
      std::string point;
      for (double v : {f2[size_t(i)], p2[size_t(i)], g2[size_t(i)]}) point += std::to_string(v) + " ";
      out.taken.push_back(point);
    }
    return out;
  }, false);
  EXPECT_EQ(counts.equal, 1) << "only the file without its last LF";
  // Below what six decimals hold a frequency is refused; at it, the file
  // saved from what was read opens again.
  for (auto [text, taken] : {std::pair{"0.0000004", false}, std::pair{"0.0000006", true}, std::pair{"0.000001", true}}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "8000\r\n10\r\n2\r\n1\r\n" << text << "\t0\t0\r\n";
    FrfFileHeader h;
    std::vector<double> f2(1), p2(1), g2(1);
    ASSERT_EQ(taken, ReadFrfFile(path, h, f2.data(), p2.data(), g2.data(), 1) == FrfReadResult::Ok) << text;
    if (!taken) continue;
    ASSERT_TRUE(WriteFrfFile(path, h, f2.data(), p2.data(), g2.data()));
    EXPECT_EQ(FrfReadResult::Ok, ReadFrfFile(path, h, f2.data(), p2.data(), g2.data(), 1)) << text;
  }
}

// Only a whole file of drawable points is taken; a refused one changes
// neither the header nor the arrays.
TEST(FrfFile, FilesThatAreNotWholeCurvesAreRefused) {
  TempDir dir;
  struct Case {
    const char* text;
    FrfReadResult result;
    int detail;  // points read (Truncated) or the refused point (BadPoint)
  };
  for (const Case& c : {
           Case{"8000\n10\n2\n-1\n", FrfReadResult::BadCount, 0},
           Case{"8000\n10\n2\n11\n1 2 3\n", FrfReadResult::BadCount, 0},
           Case{"8000\n10\n2\n2147483647\n", FrfReadResult::BadCount, 0},
           Case{"8000\n10\n2\n", FrfReadResult::BadHeader, 0},
           Case{"8000\n10\nx\n2\n", FrfReadResult::BadHeader, 0},
           Case{"8000\n10\n2\n2.5\n", FrfReadResult::BadHeader, 0},
           Case{"8000\n10\n2\n2\n5\t-200\t1\n30\t-10\n", FrfReadResult::Truncated, 1},
           Case{"8000\n10\n2\n2\n5\t-200\t1\n30\t-10\t2", FrfReadResult::CutShort, 0},
           Case{"8000\n10\n2\n2\n5 -200 1\n0.0000004 -10 2\n", FrfReadResult::BadPoint, 1},
           Case{"8000\n10\n2\n2\n", FrfReadResult::Truncated, 0},
           Case{"8000\n10\n2\n2\n5 -200 1\ninf -10 2\n", FrfReadResult::BadPoint, 1},
           Case{"8000\n10\n2\n2\n5 -200 1\n3.4e38 -10 2\n", FrfReadResult::BadPoint, 1},
           Case{"8000\n10\n2\n2\n1e308 -200 1\n30 -10 2\n", FrfReadResult::BadPoint, 0},
           Case{"8000\n10\n2\n2\n0 -200 1\n30 -10 2\n", FrfReadResult::BadPoint, 0},
           Case{"8000\n10\n2\n2\n-5 -200 1\n30 -10 2\n", FrfReadResult::BadPoint, 0},
           Case{"8000\n10\n2\n2\n5 nan 1\n30 -10 2\n", FrfReadResult::BadPoint, 0},
           Case{"8000\n10\n2\n2\n5 -200 1e300\n30 -10 2\n", FrfReadResult::BadPoint, 0},
           Case{"8000\n10\n2\n2\n5 -200 1\n30 -10 2dB\n", FrfReadResult::BadPoint, 1},
           Case{"8000\n10\n2\n2\n5 -200 1\n30 -10 2\n40 -10 2\n", FrfReadResult::ExtraPoints, 0},
           Case{"8000\n10\n2\n2\n5 -200 1\n30 -10 2\nx\n", FrfReadResult::ExtraPoints, 0},
           Case{"8000\n10\n2\n2\n5 -200 1\n30 -10 0x2\n", FrfReadResult::BadPoint, 1},
           Case{"8000\n10\n2\n0x2\n5 -200 1\n30 -10 2\n", FrfReadResult::BadHeader, 0},
           Case{"8000\n10\n2\n1e1\n5 -200 1\n30 -10 2\n", FrfReadResult::BadHeader, 0},
           Case{"8000 10 1 2\n5 -200 1\n30 -10 2\n", FrfReadResult::Ok, 2},
           Case{"8000\r\n+10\r\n2\r\n2\r\n5\t-200\t+1\r\n30\t-10\t2\r\n\r\n", FrfReadResult::Ok, 2},
       }) {
    const std::string path = dir.File("c.frf");
    std::ofstream(path) << c.text;
    FrfFileHeader h{1, 2, 3, 4};
    std::vector<double> f(10, 7.0), p(10, 7.0), g(10, 7.0);
    FrfReadDetail detail;
    ASSERT_EQ(c.result, ReadFrfFile(path, h, f.data(), p.data(), g.data(), 10, &detail)) << c.text;
    if (c.result == FrfReadResult::Truncated) EXPECT_EQ(c.detail, detail.pointsRead) << c.text;
    if (c.result == FrfReadResult::BadPoint) EXPECT_EQ(c.detail, detail.badPoint) << c.text;
    if (c.result != FrfReadResult::Ok) {
      EXPECT_EQ(1, h.sampleFrequency) << "nothing taken from a refused file: " << c.text;
      EXPECT_EQ(4, h.count);
      EXPECT_EQ(7.0, f[0]);
      EXPECT_EQ(7.0, g[0]);
    } else {
      EXPECT_EQ(2, h.count);
      EXPECT_EQ(30.0, f[1]);
      EXPECT_EQ(-200.0, p[0]);
    }
  }
  FrfFileHeader h;
  double x[1];
  EXPECT_EQ(FrfReadResult::CannotOpen, ReadFrfFile(dir.File("missing.frf"), h, x, x, x, 1));
  EXPECT_EQ(FrfReadResult::CannotOpen, ReadFrfFile("", h, x, x, x, 1));
}

TEST(FrfTypes, ComparisonColoursByPosition) {
  const uint32_t expected[5][3] = {{255, 0, 0}, {117, 122, 138}, {210, 100, 78}, {26, 146, 178}, {46, 125, 187}};
  for (int i = 0; i < 5; ++i) {
    const uint32_t c = CompareColour(i);
    EXPECT_EQ(expected[i][0], c & 0xFF) << i;
    EXPECT_EQ(expected[i][1], (c >> 8) & 0xFF) << i;
    EXPECT_EQ(expected[i][2], (c >> 16) & 0xFF) << i;
  }
}
