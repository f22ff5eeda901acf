// The resonance analysis: its transform against FFTW, the zero fill, the
// 2/N scaling of every shown bin, the peak search and the curve store.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "CFFTCurve.h"
#include "ResonanceAnalysis.h"
#include "ScopeFft.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

std::vector<std::complex<double>> Fftw(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<fftw_complex> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) in[static_cast<size_t>(i)][0] = x[static_cast<size_t>(i)], in[static_cast<size_t>(i)][1] = 0;
  fftw_plan plan = fftw_plan_dft_1d(n, in.data(), out.data(), FFTW_FORWARD, FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  std::vector<std::complex<double>> r;
  for (auto& v : out) r.emplace_back(v[0], v[1]);
  return r;
}

std::vector<FftComplex> Ours(const std::vector<double>& x) {
  int order = 0;
  while ((1 << order) < static_cast<int>(x.size())) ++order;
  FftContext c;
  FftInit(c, order);
  std::vector<FftComplex> in(x.size()), out(x.size());
  for (size_t i = 0; i < x.size(); ++i) in[i] = {x[i], 0};
  const auto copy = in;
  FftTransform(c, in.data(), out.data());
  for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(copy[i].re, in[i].re) << "input changed";
  return out;
}

struct Signal {
  const char* name;
  int n;
  std::function<double(int)> f;
};

}  // namespace

TEST(ScopeFft, AgreesWithFftw) {
  const std::vector<Signal> signals = {
      {"impulse", 64, [](int i) { return i == 0 ? 1.0 : 0.0; }},
      {"constant", 128, [](int) { return 2.5; }},
      {"cosine at bin 5", 256, [](int i) { return 3.0 * std::cos(2 * kPi * 5 * i / 256.0); }},
      {"random-ish", 1024, [](int i) { return std::sin(i * 0.37) * 100 + (i % 7) - std::cos(i * 1.3) * 20; }},
      {"two samples", 2, [](int i) { return i ? 4.0 : 1.0; }},
      {"one sample", 1, [](int) { return 7.0; }},
  };
  for (const auto& s : signals) {
    std::vector<double> x(static_cast<size_t>(s.n));
    for (int i = 0; i < s.n; ++i) x[static_cast<size_t>(i)] = s.f(i);
    const auto ref = Fftw(x);
    const auto ours = Ours(x);
    double scale = 1;
    for (double v : x) scale = std::max(scale, std::abs(v) * s.n);
    for (int k = 0; k < s.n; ++k) {
      EXPECT_NEAR(ours[static_cast<size_t>(k)].re, ref[static_cast<size_t>(k)].real(), 1e-9 * scale) << s.name << " bin " << k;
      EXPECT_NEAR(ours[static_cast<size_t>(k)].im, ref[static_cast<size_t>(k)].imag(), 1e-9 * scale) << s.name << " bin " << k;
    }
  }
}

TEST(ScopeFft, TwiddlesOfTheSmallSizes) {
  FftContext c;
  FftInit(c, 0);
  EXPECT_EQ(1, c.size);
  EXPECT_TRUE(c.twiddles.empty());
  FftInit(c, 1);
  ASSERT_EQ(1u, c.twiddles.size());
  EXPECT_EQ(1.0, c.twiddles[0].re);
  const auto out = Ours({1.0, 4.0});
  EXPECT_EQ(5.0, out[0].re);
  EXPECT_EQ(-3.0, out[1].re);
}

TEST(ResonanceAnalysis, ZeroFillToAPowerOfTwo) {
  std::vector<float> samples(2000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i < 1000 ? 1 : 2);
  std::vector<float> padded;
  EXPECT_EQ(1024, PadChannels(samples, 2, padded));
  ASSERT_EQ(2048u, padded.size());
  EXPECT_EQ(1.0f, padded[999]);
  EXPECT_EQ(0.0f, padded[1000]);
  EXPECT_EQ(0.0f, padded[1023]);
  EXPECT_EQ(2.0f, padded[1024]);
  EXPECT_EQ(0.0f, padded[2047]);
  EXPECT_EQ(1, PadChannels({5.0f}, 1, padded));
  EXPECT_EQ(1, PadChannels({}, 1, padded));
}

// The zero-filled spectrum equals FFTW's of the same zero-filled samples,
// scaled by 2/N, bin for bin; the axis follows the sampling interval.
TEST(ResonanceAnalysis, SpectrumOfAZeroFilledSelection) {
  ResonanceInput in;
  for (int i = 0; i < 1000; ++i) in.samples.push_back(static_cast<float>(std::sin(i * 0.3) * 5 + std::cos(i * 0.05)));
  in.names = {"speed"};
  in.colours = {255};
  in.intervalMs = 0.125f;
  const ResonanceResult r = AnalyseResonance(in);
  ASSERT_EQ(1024, r.n);
  ASSERT_EQ(1u, r.channels.size());
  const ChannelSpectrum& s = r.channels[0];
  EXPECT_FLOAT_EQ(7.8125f, s.df);
  ASSERT_EQ(509u, s.points.size());
  EXPECT_DOUBLE_EQ(23.4375, s.points.front().frequency);
  EXPECT_DOUBLE_EQ(3992.1875, s.points.back().frequency);
  EXPECT_DOUBLE_EQ(23.4375, s.xFirst);
  EXPECT_DOUBLE_EQ(4000.0, s.xLast);
  std::vector<double> x(r.padded[0].begin(), r.padded[0].end());
  const auto ref = Fftw(x);
  for (size_t j = 0; j < s.points.size(); ++j)
    EXPECT_NEAR(s.points[j].amplitude, std::abs(ref[j + 3]) * 2 / 1024, 1e-4) << "bin " << j + 3;
}

// A sine of amplitude A on a shown bin shows A, the last shown bin too.
TEST(ResonanceAnalysis, EveryShownBinCarriesTwoOverN) {
  for (int k : {7, 100, 127}) {
    ResonanceInput in;
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < 256; ++i) in.samples.push_back(static_cast<float>(4.0 * std::sin(2 * kPi * k * i / 256.0)));
    in.names = {"a", "b"};
    in.colours = {1, 2};
    const ResonanceResult r = AnalyseResonance(in);
    for (const auto& s : r.channels) {
      const auto& p = s.points[static_cast<size_t>(k - 3)];
      EXPECT_NEAR(4.0, p.amplitude, 1e-3) << "bin " << k;
      EXPECT_NEAR(k * s.df, p.frequency, 1e-9);
      if (k < 127) EXPECT_TRUE(p.marked) << "bin " << k;  // the last bin has no right neighbour
      // The rounding noise beside a pure sine is no second peak.
      int marks = 0;
      for (const auto& q : s.points) marks += q.marked;
      EXPECT_EQ(marks, k < 127 ? 1 : 0) << "bin " << k;
    }
  }
  // A silent channel has no peaks.
  ResonanceInput silent;
  silent.samples.assign(256, 0.0f);
  silent.names = {"zero"};
  for (const auto& p : AnalyseResonance(silent).channels[0].points) EXPECT_FALSE(p.marked) << p.frequency;
  ResonanceInput tiny;
  tiny.samples = {1, 2, 3, 4};
  tiny.names = {"x"};
  EXPECT_TRUE(AnalyseResonance(tiny).channels[0].points.empty());
  EXPECT_TRUE(AnalyseResonance(ResonanceInput{}).channels.empty());
}

TEST(ResonanceAnalysis, PeakSearch) {
  std::vector<float> result;
  FindPeaks({3, 1, 2}, result);
  EXPECT_EQ((std::vector<float>{1, 2, 3}), result);
  // Rising local maxima over more than ten levels: the deeper level keeps
  // its first value only.
  std::vector<float> rising;
  for (int i = 0; i < 12; ++i) rising.insert(rising.end(), {0.0f, static_cast<float>(i + 1)});
  rising.push_back(0);
  result.clear();
  FindPeaks(rising, result);
  EXPECT_EQ((std::vector<float>{1}), result);
  // Monotonic: no local maximum, nothing.
  std::vector<float> up(20);
  for (int i = 0; i < 20; ++i) up[static_cast<size_t>(i)] = static_cast<float>(i);
  result = {42};
  FindPeaks(up, result);
  EXPECT_EQ((std::vector<float>{42}), result);
  // A flat top counts as one maximum.
  result.clear();
  FindPeaks({0, 1, 5, 5, 2, 0, 0, 3, 1, 0, 0, 0, 0}, result);
  EXPECT_EQ((std::vector<float>{3, 5}), result);
}

TEST(FftCurve, StoreAndWrap) {
  auto curve = std::make_unique<CFFTCurve>();
  EXPECT_EQ(nullptr, curve->GetSeries());
  EXPECT_EQ(2, curve->GetDecimals());
  for (int i = 0; i < 1024; ++i) curve->AddValue(static_cast<float>(i + 1));
  EXPECT_EQ(1024, curve->GetCount());
  EXPECT_EQ(1024.0f, curve->GetData()[1023]);
  EXPECT_EQ(0.0f, curve->GetData()[1024]);
  for (int i = 1024; i < CFFTCurve::kCapacity + 1; ++i) curve->AddValue(-1.0f);
  EXPECT_EQ(1, curve->GetCount());
  EXPECT_EQ(-1.0f, curve->GetData()[0]);
  curve->SetName("A");
  curve->SetLabel("B");
  EXPECT_EQ("B", curve->GetLabel());
}

// The screen points of the curve's store: a click near a recorded point or
// along the line between two is on the curve; the bounds are the store's.
TEST(FftCurve, HitTestAndInvalidateOnItsOwnStore) {
  auto curve = std::make_unique<CFFTCurve>();
  CCurveBase& c = *curve;
  CFFTCurve::Point* p = c.GetPoints();
  ASSERT_NE(nullptr, p);
  const int end = CFFTCurve::kCapacity - 1;
  p[end - 1] = {100, 50, 1};
  p[end] = {140, 90, 1};
  const CCurveBase::Pixel onLine{120, 70}, nearPoint{103, 54}, off{120, 40};
  EXPECT_TRUE(c.HitTest(end - 1, end, &onLine));
  EXPECT_TRUE(c.HitTest(end - 1, end, &nearPoint));
  EXPECT_FALSE(c.HitTest(end - 1, end, &off));
  EXPECT_FALSE(c.HitTest(end - 1, CFFTCurve::kCapacity, &onLine));
  EXPECT_FALSE(c.HitTest(end, end, &onLine));
  const CCurveBase::Pixel a{0, 0}, b{3, 4};
  EXPECT_EQ(5.0f, c.GetPointDistance(&a, &b));
  c.InvalidatePoints(end - 1, CFFTCurve::kCapacity);
  c.InvalidatePoints(-1, end);
  EXPECT_EQ(1, p[end].valid);
  c.InvalidatePoints(end - 1, end);
  EXPECT_EQ(0, p[end - 1].valid);
  EXPECT_EQ(0, p[end].valid);
}

// A compare curve mirrors style, name, label and ranges; hiding always
// reaches it, showing only while the link is active.
TEST(FftCurve, TheCompareCurveFollowsItsSource) {
  auto source = std::make_unique<CFFTCurve>();
  auto compare = std::make_unique<CFFTCurve>();
  source->SetLinkActive(1);
  EXPECT_EQ(0, source->GetLinkActive()) << "no link, nothing stored";
  source->SetLinkCurve(compare.get());
  EXPECT_EQ(compare.get(), source->GetLinkCurve());
  compare->SetShow(0);
  source->SetShow(1);
  EXPECT_EQ(0, compare->IsShow()) << "shown only while the link is active";
  source->SetLinkActive(1);
  EXPECT_EQ(1, compare->IsShow());
  source->SetLinkActive(0);
  EXPECT_EQ(0, compare->IsShow());
  compare->SetShow(1);
  source->SetShow(0);
  EXPECT_EQ(0, compare->IsShow()) << "hiding reaches it while the link is inactive";
  source->SetStyle(3);
  source->SetName("Ch1");
  source->SetLabel("Ch1 label");
  source->SetOrgYRange(10.0f, -10.0f);
  source->SetYRange(5.0f, -5.0f);
  source->SetColor(0x00FF00);
  source->SetDecimals(4);
  EXPECT_EQ(3, compare->GetStyle());
  EXPECT_EQ("Ch1", compare->GetName());
  EXPECT_EQ("Ch1 label", compare->GetLabel());
  EXPECT_EQ((std::pair<float, float>{10.0f, -10.0f}), compare->GetOrgYRange());
  EXPECT_EQ((std::pair<float, float>{5.0f, -5.0f}), compare->GetYRange());
  EXPECT_EQ(255u, compare->GetColor()) << "the colour is the curve's own";
  EXPECT_EQ(2, compare->GetDecimals());
}
