#include "CChannel.h"

#include "ChannelStore.h"

using channelstore::AppendTo;
using channelstore::CheckIndex;

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

const char* const kScaleTable[34] = {
    "0.010",       "0.020",       "0.050",        "0.100",        "0.200",        "0.500",        "1.000",
    "2.000",       "5.000",       "10.000",       "20.000",       "50.000",       "100.000",      "200.000",
    "500.000",     "1000.000",    "2000.000",     "5000.000",     "10000.000",    "20000.000",    "50000.000",
    "100000.000",  "200000.000",  "500000.000",   "1000000.000",  "2000000.000",  "5000000.000",  "10000000.000",
    "20000000.000", "50000000.000", "100000000.000", "200000000.000", "500000000.000", "1000000000.000"};

}  // namespace

void AlignRangeToZero(double range[2]) {
  const double lo = range[0], hi = range[1];
  if (lo > 0 || !(lo < hi)) return;
  const double d = (hi - lo) / 10;
  int k = -1;
  for (int i = 0; i <= 10; ++i) {
    const double g = lo + i * d;
    if (g == 0) return;
    if (g < 0) k = i;
  }
  if (k < 0) return;
  range[0] = -k * d;
  range[1] = (10 - k) * d;
}

CChannel::CChannel() : m_samples(kChannelCapacity, 0.0) {}

int CChannel::AppendSamples(const std::vector<double>& source) {
  return AppendSamples(source, static_cast<int>(source.size()));
}

int CChannel::AppendSamples(const std::vector<double>& source, int n) { return AppendTo(m_samples, m_count, source, n); }

void CChannel::AutoRange() {
  double M = m_samples.empty() ? 0 : m_samples[0], m = M;
  for (int i = 0; i < m_count; ++i) {
    M = std::max(M, m_samples[static_cast<size_t>(i)]);
    m = std::min(m, m_samples[static_cast<size_t>(i)]);
  }
  const double g = 2 * (M - m) / 10;
  double d = 1;
  if (g > 0 && g <= 1e9) {
    static const double steps[3] = {1, 2, 5};
    for (int e = -2; e <= 9; ++e) {
      bool found = false;
      for (double s : steps) {
        const double v = s * std::pow(10.0, e);
        if (v > 1e9 * 1.0000001) break;
        if (v >= g * (1 - 1e-12)) {
          d = v;
          found = true;
          break;
        }
      }
      if (found) break;
    }
  }
  const double u = std::floor(((M + m) / 2) / d);
  m_range[0] = (u - 5) * d;
  m_range[1] = (u + 5) * d;
  if (m_range[1] >= 0) AlignRangeToZero(m_range);
}

void CChannel::SetRange(double minimum, double maximum) {
  m_range[0] = minimum;
  m_range[1] = maximum;
  if (maximum >= 0) AlignRangeToZero(m_range);
}

double CChannel::Extreme(int first, int last, bool largest) const {
  CheckIndex(first, m_samples.size());
  if (last < first) return m_samples[static_cast<size_t>(first)];
  CheckIndex(last, m_samples.size());
  double v = m_samples[static_cast<size_t>(first)];
  for (int i = first; i <= last; ++i) {
    const double x = m_samples[static_cast<size_t>(i)];
    v = largest ? std::max(v, x) : std::min(v, x);
  }
  return v;
}

double CChannel::GetMaxValue(int first, int last) const { return Extreme(first, last, true); }

double CChannel::GetMinValue(int first, int last) const { return Extreme(first, last, false); }

double CChannel::GetRms(int first, int end) const {
  if (end <= first) return 0;
  CheckIndex(first, m_samples.size());
  CheckIndex(end - 1, m_samples.size());
  double sum = 0;
  for (int i = first; i < end; ++i) sum += m_samples[static_cast<size_t>(i)] * m_samples[static_cast<size_t>(i)] / (end - first);
  return std::sqrt(sum);
}

std::vector<std::string> CChannel::GetScaleList(bool plainLarge) const {
  double s = std::min(m_range[1] - m_range[0], 1e9);
  char text[64];
  // A span that is a table value computes a hair under it now and then
  // (0.1 as 0.09999999999999998): the count of hundredths is taken with a
  // tolerance before it is cut to a whole number.
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::floor(s / 0.01 * (1 + 1e-9) + 1e-9)));
  const int L = static_cast<int>(std::string(text).size());
  int n = 0;
  switch (text[0]) {
    case '1': n = 3 * L - 2; break;
    case '2': n = 3 * L - 1; break;
    case '5': n = 3 * L; break;
    default: n = 0; break;
  }
  n = std::clamp(n, 0, 34);
  std::vector<std::string> list(kScaleTable, kScaleTable + n);
  if (plainLarge)
    for (size_t i = 18; i < list.size(); ++i) list[i].resize(list[i].size() - 4);  // "10000.000" -> "10000"
  return list;
}

void CChannel::Reset() {
  std::fill(m_samples.begin(), m_samples.end(), 0.0);
  m_samples.resize(kChannelCapacity, 0.0);
  m_count = 0;
}
