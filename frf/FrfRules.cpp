#include "FrfRules.h"

#include <algorithm>
#include <cmath>

namespace frf {

namespace {

double Interpolate(double x0, double y0, double x1, double y1, double y) {
  if (y1 == y0) return x0;
  return x0 + (x1 - x0) * (y - y0) / (y1 - y0);
}

}  // namespace

std::vector<Resonance> FindResonances(const double* frequency, const double* gain, int count, double minFrequency,
                                      double minProminence) {
  std::vector<Resonance> found;
  if (!frequency || !gain || count < 3) return found;
  for (int i = 1; i + 1 < count; ++i) {
    if (frequency[i] < minFrequency) continue;
    if (!(gain[i] > gain[i - 1] && gain[i] >= gain[i + 1])) continue;
    // Walk out on each side until a higher point or the end, keeping the valley.
    double leftMin = gain[i], rightMin = gain[i];
    for (int j = i - 1; j >= 0 && gain[j] <= gain[i]; --j) leftMin = std::min(leftMin, gain[j]);
    for (int j = i + 1; j < count && gain[j] <= gain[i]; ++j) rightMin = std::min(rightMin, gain[j]);
    const double prominence = gain[i] - std::max(leftMin, rightMin);
    if (prominence >= minProminence) found.push_back({frequency[i], gain[i], prominence});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Resonance& a, const Resonance& b) { return a.prominence > b.prominence; });
  return found;
}

int FirstResonance(const double* frequency, const double* gain, int count) {
  const auto r = FindResonances(frequency, gain, count);
  return r.empty() ? 0 : static_cast<int>(std::lround(r[0].frequency));
}

int SecondResonance(const double* frequency, const double* gain, int count) {
  const auto r = FindResonances(frequency, gain, count);
  return r.size() < 2 ? 0 : static_cast<int>(std::lround(r[1].frequency));
}

double ClosedLoopBandwidth(const double* frequency, const double* gain, int count, double* level) {
  if (!frequency || !gain || count < 2) return 0.0;
  double sum = 0.0;
  int n = 0;
  for (int i = 0; i < count && frequency[i] < 10.0; ++i, ++n) sum += gain[i];
  const double base = n ? sum / n : gain[0];
  if (level) *level = base;
  const double target = base - 3.0;
  for (int i = 1; i < count; ++i)
    if (gain[i - 1] >= target && gain[i] < target)
      return Interpolate(frequency[i - 1], gain[i - 1], frequency[i], gain[i], target);
  return 0.0;
}

StabilityMargins FindMargins(const double* frequency, const double* gain, const double* phase, int count) {
  StabilityMargins m;
  if (!frequency || !gain || !phase || count < 2) return m;
  // The analysis wraps phases only above 90 degrees; bring them into
  // (-360, 0] and follow the curve through later jumps.
  std::vector<double> p(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    double v = phase[i] > 0.0 ? phase[i] - 360.0 : phase[i];
    if (i > 0) {
      // Whole turns at once: the curve may have wandered far from 0.
      const double prev = p[static_cast<size_t>(i - 1)], d = v - prev;
      if (d > 180.0) v -= 360.0 * std::ceil((d - 180.0) / 360.0);
      else if (d < -180.0) v += 360.0 * std::ceil((-180.0 - d) / 360.0);
    }
    p[static_cast<size_t>(i)] = v;
  }
  // Every crossing counts (a resonance may lift the gain through 0 dB
  // again); the margins are the smallest ones found.
  for (int i = 1; i < count; ++i) {
    const bool down = gain[i - 1] >= 0.0 && gain[i] < 0.0, up = gain[i - 1] < 0.0 && gain[i] >= 0.0;
    if (!down && !up) continue;
    const double f = Interpolate(frequency[i - 1], gain[i - 1], frequency[i], gain[i], 0.0);
    const double t = (f - frequency[i - 1]) / (frequency[i] - frequency[i - 1]);
    const double margin =
        180.0 + p[static_cast<size_t>(i - 1)] + t * (p[static_cast<size_t>(i)] - p[static_cast<size_t>(i - 1)]);
    // The phase may have turned several times: its distance to the nearest -180.
    const double folded = std::remainder(margin, 360.0);
    if (!m.hasGainCrossover || std::abs(folded) < std::abs(m.phaseMargin)) {
      m.hasGainCrossover = true;
      m.gainCrossover = f;
      m.phaseMargin = folded;
    }
  }
  for (int i = 1; i < count; ++i) {
    const double a = p[static_cast<size_t>(i - 1)], b = p[static_cast<size_t>(i)];
    // Crossings of -180 and of each further turn below it, starting at the
    // first such level the step can reach (consecutive points are at most
    // half a turn apart, so this visits one or two levels).
    const double first = std::max(0.0, std::ceil((-180.0 - std::max(a, b)) / 360.0));
    if (!std::isfinite(first)) continue;
    for (double level = -180.0 - 360.0 * first; level >= std::min(a, b) - 1e-9; level -= 360.0) {
      if (!((a > level && b <= level) || (a <= level && b > level))) continue;
      const double f = Interpolate(frequency[i - 1], a, frequency[i], b, level);
      const double t = (f - frequency[i - 1]) / (frequency[i] - frequency[i - 1]);
      const double margin = -(gain[i - 1] + t * (gain[i] - gain[i - 1]));
      if (!m.hasPhaseCrossover || margin < m.gainMargin) {
        m.hasPhaseCrossover = true;
        m.phaseCrossover = f;
        m.gainMargin = margin;
      }
    }
  }
  return m;
}

}  // namespace frf
