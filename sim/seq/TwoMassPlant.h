// The mechanics behind the simulated drive's frequency-response test: a motor
// coupled to a load through a spring (a two-mass system), its speed loop, and
// the recordings the drive makes while it excites them.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace sim {

struct TwoMassPlant {
  // Resonance and anti-resonance of the motor-side response, and their damping.
  double resonanceHz = 600.0;
  double antiResonanceHz = 380.0;
  double resonanceDamping = 0.05;
  double antiResonanceDamping = 0.05;
  // Rigid-body gain: |G| = gain / w well below the anti-resonance.
  double gain = 628.0;
  // Speed loop of the open- and closed-loop tests: kv (1 + wi / s).
  double loopGain = 1.0;
  double integratorHz = 15.0;
  // Dead time of current loop and sampling, seconds.
  double delay = 125e-6;

  // Response at f Hz from excitation current to motor speed for the test
  // type of register 0x3038: 1 closed speed loop, 2 open speed loop,
  // 3 mechanics alone (any other value: 3).
  std::complex<double> Response(int testType, double f) const;
  double GainDb(int testType, double f) const;
};

// One recorded segment of a test: the response (page 0) and the excitation
// (page 1), 4096 signed 16-bit samples each, low byte first.
struct FrfRecording {
  std::vector<uint8_t> response;
  std::vector<uint8_t> reference;
};

// Segment s (0..3) of a test at sample frequency fs: a multisine on every bin
// of a 4096-sample period, strongest in the segment's band (up to 80 Hz,
// 80-1000 Hz, 1000-2000 Hz, above 2000 Hz), so that the response stays
// within the sample range while every bin carries signal. `seed` varies the
// phases and the sensor noise between runs.
FrfRecording RecordSegment(const TwoMassPlant& plant, int testType, int segment, double fs, uint32_t seed);

}  // namespace sim
