#include "FrfAnalysis.h"

#include <algorithm>
#include <cmath>

#include "orvane.h"

namespace frf {

namespace {

// The Bode routine gives phases within (-360, 90], a range wider than one
// turn, so one angle may come out as p at one point and p - 360 at the
// next. Cross-fades, smoothing and averages work on numbers: the phase is
// followed continuously first and folded back into (-360, 90] at the end.
void UnwrapPhase(double* phase, int count) {
  double offset = 0.0;
  for (int i = 1; i < count; ++i) {
    const double raw = phase[i] + offset;
    double step = raw - phase[i - 1];
    while (step > 180.0) {
      offset -= 360.0;
      step -= 360.0;
    }
    while (step < -180.0) {
      offset += 360.0;
      step += 360.0;
    }
    phase[i] = phase[i - 1] + step;
  }
}

void FoldPhase(double* phase, int count) {
  for (int i = 0; i < count; ++i) {
    // Whole turns at once, as many as the phase is away from the range.
    if (phase[i] > 90.0) phase[i] -= 360.0 * std::ceil((phase[i] - 90.0) / 360.0);
    else if (phase[i] <= -360.0) phase[i] += 360.0 * (std::floor((-360.0 - phase[i]) / 360.0) + 1.0);
  }
}

}  // namespace

void BodeData::Reset() {
  std::fill(frequency.begin(), frequency.end(), 0.0);
  std::fill(gain.begin(), gain.end(), 0.0);
  std::fill(phase.begin(), phase.end(), 0.0);
  count = 0;
}

void FrfCurve::Clear() {
  std::fill(frequency.begin(), frequency.end(), 0.0);
  std::fill(gain.begin(), gain.end(), 0.0);
  std::fill(phase.begin(), phase.end(), 0.0);
  count = 0;
}

int GetFrgmentDataByIndex(const double* samples, int segment, double fs, double amplitude, BodeData* out) {
  if (!samples || !out || segment < 0 || segment > 3) return kStatusBodeFailed;
  std::vector<double> values(samples + kSegmentSamples * segment, samples + kSegmentSamples * (segment + 1));
  out->Reset();
  orvane::setSpeedAmplitude(amplitude);
  int count = 0;
  const int rc = orvane::getNewBodeGraph(values.data(), kSegmentSamples, fs, out->frequency.data(), out->gain.data(),
                                         out->phase.data(), count);
  if (rc != orvane::kOk) return kStatusBodeFailed;
  out->count = std::clamp(count, 0, kBodeCapacity);
  UnwrapPhase(out->phase.data(), out->count);
  return kStatusDone;
}

void CalcJointRange(double fs, double centre, double halfWidth, int* low, int* high) {
  *low = static_cast<int>(std::floor((centre - halfWidth) * 4096.0 / fs + 0.5));
  *high = static_cast<int>(std::floor((centre + halfWidth) * 4096.0 / fs + 0.5));
}

bool SmoothJoint(const double* a, const double* b, int low, int high, double* out) {
  const int n = high - low;
  if (n <= 0) return false;
  for (int i = 0; i < n; ++i) out[i] = a[low + i] + (b[low + i] - a[low + i]) * i / n;
  return true;
}

int CalcDistortionHZ(double fs, bool limit4000) {
  if (!(fs > 0.0)) return -1;
  const double limit = limit4000 ? 4000.0 : 8000.0;
  return static_cast<int>(std::floor(std::min(fs / 2.0, limit) * 4096.0 / fs + 0.5));
}

void DoSmoothCurve(double percent, const double* frequency, const double* phase, const double* gain, double* gainOut,
                   double* phaseOut, int count) {
  if (percent < 1.0 || percent > 25.0 ||
      orvane::smooth(frequency, gain, phase, count, percent, gainOut, phaseOut) != orvane::kOk) {
    std::copy_n(gain, count, gainOut);
    std::copy_n(phase, count, phaseOut);
  }
}

FrfRunAnalysis AnalyseRun(const double* samples, double fs, bool limit4000, double amplitude,
                          const std::function<void(const std::string&)>& message) {
  FrfRunAnalysis result;
  orvane::setSampleWindow(orvane::kWindowRectangular);
  std::vector<BodeData> parts(4);
  for (int i = 0; i < 4; ++i) {
    if (GetFrgmentDataByIndex(samples, i, fs, amplitude, &parts[static_cast<size_t>(i)]) != kStatusDone) {
      result.status = kStatusBodeFailed;
      return result;
    }
  }
  // The joints need 2025 Hz within the 2048 points of a segment.
  if (!(fs >= 4050.0)) {
    result.status = kStatusInvalidData;
    return result;
  }
  int points = 2048;
  for (const BodeData& p : parts) points = std::min(points, p.count);
  int lo[3], hi[3];
  const double centres[3] = {80.0, 1000.0, 2000.0};
  for (int j = 0; j < 3; ++j) {
    CalcJointRange(fs, centres[j], 25.0, &lo[j], &hi[j]);
    lo[j] = std::clamp(lo[j], 0, points);
    hi[j] = std::clamp(hi[j], 0, points);
  }

  // Each segment's phase continues the one before it at their joint.
  for (int j = 0; j < 3; ++j) {
    if (lo[j] >= points) break;
    auto& next = parts[static_cast<size_t>(j + 1)].phase;
    const double turns = std::round((next[static_cast<size_t>(lo[j])] - parts[static_cast<size_t>(j)].phase[static_cast<size_t>(lo[j])]) / 360.0);
    if (turns != 0.0)
      for (int i = 0; i < points; ++i) next[static_cast<size_t>(i)] -= turns * 360.0;
  }

  auto join = [&](auto member, std::vector<double>& out) {
    out.assign(static_cast<size_t>(points), 0.0);
    auto src = [&](int part) { return (parts[static_cast<size_t>(part)].*member).data(); };
    int from = 0;
    for (int j = 0; j < 3; ++j) {
      for (int i = from; i < lo[j]; ++i) out[static_cast<size_t>(i)] = src(j)[i];
      if (!SmoothJoint(src(j), src(j + 1), lo[j], hi[j], out.data() + lo[j]) && message)
        message("采样点无效!");
      from = std::max(from, hi[j]);
    }
    for (int i = from; i < points; ++i) out[static_cast<size_t>(i)] = src(3)[i];
  };
  std::vector<double> gain, phase;
  join(&BodeData::gain, gain);
  join(&BodeData::phase, phase);
  result.frequency.assign(parts[0].frequency.begin(), parts[0].frequency.begin() + points);

  const int keep = CalcDistortionHZ(fs, limit4000);
  if (keep < 0) {
    result.status = kStatusInvalidData;
    return result;
  }
  const int n = std::min(keep, points);
  DoSmoothCurve(1.0, result.frequency.data(), phase.data(), gain.data(), result.item.gain.data(),
                result.item.phase.data(), n);
  FoldPhase(result.item.phase.data(), n);
  result.item.count = n;
  result.status = kStatusDone;
  return result;
}

void AverageResults(const std::vector<const FltResultItem*>& items, FrfCurve& out) {
  std::fill(out.gain.begin(), out.gain.end(), 0.0);
  std::fill(out.phase.begin(), out.phase.end(), 0.0);
  out.count = 0;
  if (items.empty()) return;
  int n = kCurvePoints;
  for (const FltResultItem* item : items) n = std::min(n, std::clamp(item->count, 0, kCurvePoints));
  constexpr double kRadians = 3.14159265358979323846 / 180.0;
  for (int i = 0; i < n; ++i) {
    // Phases average as angles: each run's phase is folded into
    // (-360, 90], so one angle may be 89 in one run and -271 in the next.
    double g = 0.0, c = 0.0, s = 0.0;
    for (const FltResultItem* item : items) {
      g += item->gain[static_cast<size_t>(i)];
      c += std::cos(item->phase[static_cast<size_t>(i)] * kRadians);
      s += std::sin(item->phase[static_cast<size_t>(i)] * kRadians);
    }
    out.gain[static_cast<size_t>(i)] = g / static_cast<double>(items.size());
    double mean = std::atan2(s, c) / kRadians;
    // Rounding may leave a mean of 90 a hair above it; it is not a turn.
    if (mean > 90.0 && mean < 90.0 + 1e-9) mean = 90.0;
    out.phase[static_cast<size_t>(i)] = mean;
  }
  FoldPhase(out.phase.data(), n);
  out.count = n;
}

}  // namespace frf
