#pragma once

// Built-in multisine excitations, one per supported sample rate, that
// getBodeGraph compares a recorded response with. Not exported.

namespace orvane {

struct ReferenceExcitation {
    int sampleRate;         // Hz
    int points;             // P harmonics
    const double* phases;   // P phases in radians, [0, 2*pi)
    const double* sequence; // 2P samples
};

// The excitation of a rate (Hz), or nullptr for an unsupported rate.
const ReferenceExcitation* FindReferenceExcitation(int sampleRate);

} // namespace orvane
