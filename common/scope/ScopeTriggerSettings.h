// Trigger and interval settings of the scope settings card without its
// controls: trigger source lists, raw trigger levels, the pre-trigger depth
// and its read-back, level range texts, and the read-back of the drive's
// trigger registers.
#pragma once

#include <optional>

#include <array>
#include <string>
#include <vector>

#include "ScopeDrive.h"
#include "ScopeTypes.h"

// One item of a trigger source list: its text and source code (0 none,
// 1-4 channel, 16 + i DI row i, 32 + i DO row i).
struct TriggerSourceItem {
  std::string text;
  int code = 0;
};

// The card's choices that a trigger setting is built from. A channel that
// has no catalogue entry is null.
struct TriggerInputs {
  int logic = 0;
  int sourceA = 0, conditionA = 0;
  double levelA = 0;
  int sourceB = 0, conditionB = 0;
  double levelB = 0;
  int prePercent = 30;
  int points = 4096;
  std::array<const CChannelInfo*, 4> channels{};
};

std::vector<TriggerSourceItem> BuildTriggerSources(bool catalogueHasCode0, const std::array<const CChannelInfo*, 4>& channels,
                                                   const std::vector<std::string>& diRows,
                                                   const std::vector<std::string>& doRows);

// No trigger: logic 0 with source A 0, logic 1 with both sources 0, logic 2
// with either source 0.
bool IsTriggerAbsent(int logic, int sourceA, int sourceB);

// The raw level of a trigger: for a channel source the engineering level
// over the channel's scale with half of the scale added away from zero,
// truncated toward zero; for DI/DO sources the level truncated toward zero.
// None when there is no source, the channel has no entry (or a zero scale)
// or the value does not fit.
std::optional<int64_t> RawTriggerLevel(double level, int source, const std::array<const CChannelInfo*, 4>& channels);

// Pre-trigger depth from the percent: ((points div 4000) x percent x 1000)
// div 100, low 16 bits; 0 when the trigger is absent.
int PreTriggerDepth(int points, int percent, bool absent);
// The percent for a depth read back (0 when points is below 4000).
int PreTriggerPercent(int points, int depth);

// False (nothing filled) when the percent lies outside 0..100.
bool BuildTriggerSetting(const TriggerInputs& in, CTriggerSetting& out);

// "[min, max]" of a channel's raw limits in engineering units, with
// |log10(scale)| decimals.
std::string ChannelRangeText(const CChannelInfo& channel);

// The drive's trigger registers read back into engineering terms.
struct TriggerReadBack {
  int sourceA = 0, conditionA = 0;
  double levelA = 0;
  bool levelAKnown = false;
  int sourceB = 0, conditionB = 0;
  double levelB = 0;
  bool levelBKnown = false;
  int logic = 0;
  int prePercent = 0;
  int baseHz = 8000;
};
// Reads 0x310E, 0x310F, 0x3118, 0x3119, 0x3112, 0x3113 and 0x3109 in this
// order (10 tries each); stops at the first failure with "设备离线" and keeps
// what was read before it.
ScopeResult ReadTriggerSetting(const ScopeDrive& drive, const std::array<const CChannelInfo*, 4>& channels, int points,
                               TriggerReadBack& out);
