// Records shared by the oscilloscope engine: catalogue channels, the channel
// set-up of an acquisition, the set-up block written to the drive, the
// trigger record, DI/DO bit selections and the decoded sample buffers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class COscChanel;

// One channel of the drive's scope-channel catalogue.
struct CChannelInfo {
  int code = 0;       // written to the drive; 0 = channel off
  int isSigned = 0;   // raw samples are two's complement when non-zero
  int minimum = 0;    // raw
  int maximum = 0;    // raw
  double scale = 1.0; // engineering value = raw x scale
  int precisionClass = 0;
  std::string name;
};

// Builds the record of one catalogue row: scale 10^-Precision, precision
// class 0-2 or 3, limits truncated toward zero.
CChannelInfo ChannelInfoFromCatalogue(const COscChanel& row);

// The four channels and the sampling mode an acquisition was started with.
struct CaptureSetup {
  std::array<CChannelInfo, 4> channels;
  int mode = 10;
};

// Sampling modes the program configures.
constexpr int kCaptureMode = 10;
constexpr int kStreamMode = 11;

// Eleven words for 0x310A..0x3114: mode, interval, channel words, trigger A
// word and level, trigger B word and level, logic, pre-trigger depth, start.
using SetupBlock = std::array<int32_t, 11>;

// Trigger part of a set-up.
struct CTriggerSetting {
  int logic = 0;  // 0 "A", 1 "A and B", 2 "A or B"
  int sourceA = 0;
  int conditionA = 0;
  int64_t levelA = 0;  // raw
  int sourceB = 0;
  int conditionB = 0;
  int64_t levelB = 0;
  int depth = 0;  // pre-trigger depth in samples
};

// A DI or DO bit selection: bit i set while row i is chosen, with the names
// and colours (0x00BBGGRR) of the chosen rows in row order.
struct CBitChannelSel {
  int bitset = 0;
  std::vector<std::string> names;
  std::vector<uint32_t> colours;
};

// Samples of one capture or one stream frame: channel values in engineering
// units and the raw DI and DO words. Each acquisition owns its own set.
struct SampleBuffers {
  std::array<std::vector<double>, 4> values;
  std::vector<int32_t> di;
  std::vector<int32_t> dout;
  void Clear() {
    for (auto& v : values) v.clear();
    di.clear();
    dout.clear();
  }
};

// Channel 3 (DI) or 4 (DO) with a code 1..127 carries a state word.
inline bool IsStateChannel(int channelIndex, int code) {
  return (channelIndex == 2 || channelIndex == 3) && code > 0 && code < 0x80;
}

// Outcome of an engine operation that the window reports: on failure the
// message and caption to show (already in the current language).
struct ScopeResult {
  bool ok = true;
  std::string message;
  std::string caption;
  static ScopeResult Ok() { return {}; }
  static ScopeResult Fail(std::string message, std::string caption = {}) {
    return {false, std::move(message), std::move(caption)};
  }
};

// RGB colours as 0x00BBGGRR.
constexpr uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}
// Colours of the channels 1-4 and of the DI and DO bit rows 0-15.
extern const std::array<uint32_t, 4> kChannelColours;
extern const std::array<uint32_t, 16> kDiBitColours;
extern const std::array<uint32_t, 16> kDoBitColours;
