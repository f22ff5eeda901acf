// The positioning-time measurement on recordings built sample by sample.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "PositioningTime.h"

namespace {
// A recording: DO bit 2 rises at `edge` (and at `firstEdge` when given),
// the command is zero from `zeroFrom`, the deviation is 0.5 * sample.
struct Recording {
  int samples = 1000;
  int edge = 650;
  int firstEdge = -1;
  int zeroFrom = 400;
  std::map<int, std::vector<double>> channels;
  PositioningInputs in;

  PositioningInputs& Build() {
    in.dataPresent = true;
    in.doFunctionOptions = std::vector<std::pair<int, std::string>>{{10, "10-报警"}, {11, "11-定位完成"}};
    in.doBits = {{0, "DO1 伺服准备好"}, {2, "DO3 定位完成"}};
    in.doWords.assign(static_cast<size_t>(samples), 0);
    for (int k = 0; k < samples; ++k) {
      const bool on = k >= edge || (firstEdge >= 0 && k >= firstEdge && k < firstEdge + 20);
      in.doWords[static_cast<size_t>(k)] = (on ? 4 : 0) | 1;
    }
    auto& cmd = channels[kPositionCommandCode];
    auto& dev = channels[kPositionDeviationCode];
    for (int k = 0; k < samples; ++k) {
      cmd.push_back(zeroFrom >= 0 && k >= zeroFrom ? 0.0 : 12.0);
      dev.push_back(0.5 * k);
    }
    in.channelByCode = [this](int code) -> const std::vector<double>* {
      auto it = channels.find(code);
      return it == channels.end() ? nullptr : &it->second;
    };
    in.intervalMultiplier = 1;
    in.basePeriodMs = 0.125;
    return in;
  }
};

struct Measured {
  std::string settling = "--", deviation = "--";
};
Measured Measure(const PositioningInputs& in) {
  Measured m;
  MeasurePositioningTime(in, m.settling, m.deviation);
  return m;
}
}  // namespace

TEST(PositioningTime, SettlingAndDeviation) {
  using Fields = std::function<void(Recording&)>;
  using Inputs = std::function<void(Recording&)>;
  const Fields none = [](Recording&) {};
  struct Case {
    const char* name;
    Fields fields;  // before the recording is built
    Inputs inputs;  // after
    const char* settling;
    const char* deviation;
  } cases[] = {
      {"zero from 400, edge at 650", none, none, "31.250", "325.000"},
      {"two edges: the later one", [](Recording& r) { r.firstEdge = 100; }, none, "31.250", "325.000"},
      // (k + 1) samples: from the first sample to the edge.
      {"command non-zero at the edge", [](Recording& r) { r.zeroFrom = -1; }, none, "81.375", "325.000"},
      {"command zero only after the edge", [](Recording& r) { r.zeroFrom = 700; }, none, "81.375", "325.000"},
      {"output high from the start", [](Recording& r) { r.edge = 0; }, none, "--", "--"},
      {"interval multiplier 4", none, [](Recording& r) { r.in.intervalMultiplier = 4; }, "125.000", "325.000"},
      {"deviation not plotted", none, [](Recording& r) { r.channels.erase(kPositionDeviationCode); }, "31.250", "--"},
      {"command not plotted", none, [](Recording& r) { r.channels.erase(kPositionCommandCode); }, "--", "325.000"},
      // Without the function text the first selected bit is taken: here the
      // ready output, high throughout, so there is no edge.
      {"no DO function parameter", none, [](Recording& r) { r.in.doFunctionOptions.reset(); }, "--", "--"},
      {"no option 11", none, [](Recording& r) { r.in.doFunctionOptions->pop_back(); }, "--", "--"},
      {"no DO function parameter, positioning bit first", none,
       [](Recording& r) {
         r.in.doFunctionOptions.reset();
         std::swap(r.in.doBits[0], r.in.doBits[1]);
       },
       "31.250", "325.000"},
      {"no bits selected", none, [](Recording& r) { r.in.doBits.clear(); }, "--", "--"},
      {"no bit with that function", none, [](Recording& r) { r.in.doBits.pop_back(); }, "--", "--"},
      {"no data", none, [](Recording& r) { r.in.dataPresent = false; }, "--", "--"},
  };
  for (const auto& c : cases) {
    Recording r;
    c.fields(r);
    r.Build();
    c.inputs(r);
    const Measured m = Measure(r.in);
    EXPECT_EQ(c.settling, m.settling) << c.name;
    EXPECT_EQ(c.deviation, m.deviation) << c.name;
  }
}

TEST(PositioningTime, FunctionTextAfterTheDash) {
  PositioningInputs in;
  in.doFunctionOptions = std::vector<std::pair<int, std::string>>{{11, "11-COIN"}};
  EXPECT_EQ("COIN", PositioningCompleteText(in));
  in.doFunctionOptions = std::vector<std::pair<int, std::string>>{{11, "COIN"}};
  EXPECT_EQ("COIN", PositioningCompleteText(in));
}
