#include "PositioningTime.h"

#include <cstdio>

namespace {
std::string Fixed3(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.3f", v);
  return text;
}
}  // namespace

std::string PositioningCompleteText(const PositioningInputs& in) {
  if (!in.doFunctionOptions) return {};
  for (const auto& [value, text] : *in.doFunctionOptions) {
    if (value != kPositioningCompleteFunction) continue;
    const auto dash = text.find('-');
    return dash == std::string::npos ? text : text.substr(dash + 1);
  }
  return {};
}

void MeasurePositioningTime(const PositioningInputs& in, std::string& settlingMs, std::string& deviation) {
  if (!in.dataPresent) return;
  // Without a positioning-complete option the function text is empty and is
  // found in every name: the first selected bit is taken.
  const std::string function = PositioningCompleteText(in);
  int bit = -1;
  for (const auto& [number, name] : in.doBits)
    if (name.find(function) != std::string::npos) {
      bit = number;
      break;
    }
  if (bit < 0 || bit > 31) return;

  const auto level = [&](size_t k) { return (static_cast<uint32_t>(in.doWords[k]) >> bit) & 1u; };
  size_t edge = 0;
  for (size_t k = in.doWords.size(); k-- > 1;)
    if (level(k) == 1 && level(k - 1) == 0) {
      edge = k;
      break;
    }
  if (edge == 0) return;

  if (in.channelByCode) {
    if (const auto* dev = in.channelByCode(kPositionDeviationCode); dev && edge < dev->size())
      deviation = Fixed3((*dev)[edge]);
    if (const auto* cmd = in.channelByCode(kPositionCommandCode); cmd && edge < cmd->size()) {
      long m = -1;
      for (long i = static_cast<long>(edge); i >= 0 && (*cmd)[static_cast<size_t>(i)] == 0.0; --i) m = i;
      // m stays -1 when the command has not ended at the edge: the time then
      // runs from the start of the recording.
      settlingMs = Fixed3(static_cast<double>(static_cast<long>(edge) - m) * in.intervalMultiplier * in.basePeriodMs);
    }
  }
}
