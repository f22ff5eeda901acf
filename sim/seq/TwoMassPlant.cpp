#include "TwoMassPlant.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace sim {

namespace {

constexpr double kPi = 3.141592653589793238462643383279;
constexpr int kPoints = 4096;
using Complex = std::complex<double>;

// In-place radix-2 transform; inverse when sign is +1.
void Transform(std::vector<Complex>& a, int sign) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = sign * 2.0 * kPi / static_cast<double>(len);
    const Complex step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      Complex w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const Complex u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// Second-order factor s^2/w0^2 + 2 zeta s/w0 + 1 at s = jw.
Complex SecondOrder(double w, double w0, double zeta) {
  const double r = w / w0;
  return Complex(1.0 - r * r, 2.0 * zeta * r);
}

std::vector<uint8_t> ToBytes(const std::vector<double>& samples) {
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (double v : samples) {
    const auto s = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    const auto u = static_cast<uint16_t>(s);
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

}  // namespace

Complex TwoMassPlant::Response(int testType, double f) const {
  const double w = 2.0 * kPi * f;
  const Complex s(0.0, w);
  const Complex mech = gain / s * SecondOrder(w, 2.0 * kPi * antiResonanceHz, antiResonanceDamping) /
                       SecondOrder(w, 2.0 * kPi * resonanceHz, resonanceDamping) * std::exp(-s * delay);
  if (testType != 1 && testType != 2) return mech;
  const Complex open = loopGain * (1.0 + 2.0 * kPi * integratorHz / s) * mech;
  return testType == 2 ? open : open / (1.0 + open);
}

double TwoMassPlant::GainDb(int testType, double f) const { return 20.0 * std::log10(std::abs(Response(testType, f))); }

FrfRecording RecordSegment(const TwoMassPlant& plant, int testType, int segment, double fs, uint32_t seed) {
  static const double kBands[4][2] = {{0.0, 110.0}, {50.0, 1030.0}, {970.0, 2030.0}, {1970.0, 1e9}};
  std::mt19937 random(seed * 4u + static_cast<uint32_t>(segment));
  std::uniform_real_distribution<double> phase(0.0, 2.0 * kPi);
  std::vector<Complex> x(kPoints), y(kPoints);
  const int s = std::clamp(segment, 0, 3);
  for (int k = 1; k <= kPoints / 2; ++k) {
    const double f = k * fs / kPoints;
    const double level = (f >= kBands[s][0] && f <= kBands[s][1]) ? 1.0 : 0.1;
    Complex xk = std::polar(level, phase(random));
    Complex yk = plant.Response(testType, f) * xk;
    if (k == kPoints / 2) {
      // The Nyquist bin holds a real value (the model's gain, with the sign
      // of its real part), and its transform is a sum of integer samples
      // that sensor noise alone could leave at exactly zero: it is always
      // excited in full.
      xk = Complex(1.0, 0.0);
      const Complex g = plant.Response(testType, f);
      yk = Complex(g.real() < 0.0 ? -std::abs(g) : std::abs(g), 0.0);
    }
    x[k] = xk;
    y[k] = yk;
    if (k < kPoints / 2) {
      x[kPoints - k] = std::conj(xk);
      y[kPoints - k] = std::conj(yk);
    }
  }
  Transform(x, +1);
  Transform(y, +1);
  double xPeak = 0.0, yPeak = 0.0;
  for (int i = 0; i < kPoints; ++i) {
    xPeak = std::max(xPeak, std::abs(x[i].real()));
    yPeak = std::max(yPeak, std::abs(y[i].real()));
  }
  // The drive lowers its excitation until neither recording clips.
  const double scale = std::min(12000.0 / std::max(xPeak, 1e-12), 30000.0 / std::max(yPeak, 1e-12));
  std::normal_distribution<double> noise(0.0, 0.35);
  std::vector<double> response(kPoints), reference(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    reference[static_cast<size_t>(i)] = x[i].real() * scale + noise(random);
    response[static_cast<size_t>(i)] = y[i].real() * scale + noise(random);
  }
  return {ToBytes(response), ToBytes(reference)};
}

}  // namespace sim
