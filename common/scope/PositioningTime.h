// Settling time and position deviation of a recorded positioning move: the
// time from the end of the position command (the start of its last run of
// zero samples) to the last rising edge of the positioning-complete output,
// and the deviation at that edge.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct PositioningInputs {
  bool dataPresent = false;
  // The option list of the DO function parameter P0320; empty optional when
  // the catalogue has no such parameter.
  std::optional<std::vector<std::pair<int, std::string>>> doFunctionOptions;
  // The selected DO bits in their order: bit number and name.
  std::vector<std::pair<int, std::string>> doBits;
  std::vector<int32_t> doWords;
  // The plotted channel with a catalogue code, or null.
  std::function<const std::vector<double>*(int code)> channelByCode;
  uint32_t intervalMultiplier = 1;
  double basePeriodMs = 0.125;
};

constexpr int kPositioningCompleteFunction = 11;
constexpr int kPositionCommandCode = 130;
constexpr int kPositionDeviationCode = 133;

// The function text of the positioning-complete output: option 11's text
// after its first '-'; empty when there is no such option.
std::string PositioningCompleteText(const PositioningInputs& in);

// Changes each text only when its value can be computed ("%0.3f"). The
// positioning-complete output is the first selected DO bit whose name holds
// the function text (the first selected bit when there is no such text);
// when the position command is not zero at the edge the settling time runs
// from the first sample.
void MeasurePositioningTime(const PositioningInputs& in, std::string& settlingMs, std::string& deviation);
