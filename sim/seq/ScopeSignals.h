// The signals the simulated drive records on its scope channels, as a
// function of the sample number counted from the start of an acquisition
// (capture arm or stream start). Tests compute the true values with the
// same functions.
//
// Channel codes below 0x80 on channel 3 give the DI state word and on
// channel 4 the DO state word; every other code gives an analog signal
// chosen by code % 4: 0 sine, 1 ramp, 2 step, 3 a move with its in-position
// edge on DO bit 0. A step rises to a level of its own on each channel, so
// two channels with step codes (the position template's first and fourth)
// draw two curves, as a drive's different quantities do.
#pragma once

#include <cstdint>

namespace sim {

enum class ScopeSignalKind { Sine, Ramp, Step, Move, DiWord, DoWord };

ScopeSignalKind ScopeSignalKindOf(int channelIndex, int code);

// Raw value of channel channelIndex (0-3) with `code` at sample k; 0 for k < 0.
int32_t ScopeSignalRaw(int channelIndex, int code, int64_t k);

// The positioning move's command increment per sample (0 from the sample
// its move ends) and its position deviation, which falls during the ten
// samples before the in-position edge and stays 10 at that edge.
int32_t MoveCommandRaw(int64_t k);
int32_t MoveDeviationRaw(int64_t k);

// Parameters of the signals.
constexpr int kSinePeriod = 256;
constexpr int kSineAmplitude = 10000;
constexpr int kStepAt = 300;
constexpr int kStepHigh = 5000;  // channel 1; each further channel 1000 higher
constexpr int StepHigh(int channelIndex) { return kStepHigh + 1000 * channelIndex; }
constexpr int kMoveCycle = 1000;
constexpr int kMoveDistance = 100000;
constexpr int kSettleSamples = 10;  // end of the move to its in-position edge

}  // namespace sim
