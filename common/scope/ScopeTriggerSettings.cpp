#include "ScopeTriggerSettings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "CInterfaceModbusRtu.h"
#include "ScopeRegisters.h"

using namespace scopereg;

std::vector<TriggerSourceItem> BuildTriggerSources(bool catalogueHasCode0, const std::array<const CChannelInfo*, 4>& channels,
                                                   const std::vector<std::string>& diRows,
                                                   const std::vector<std::string>& doRows) {
  std::vector<TriggerSourceItem> items;
  if (catalogueHasCode0) items.push_back({"无触发", 0});
  for (int k = 0; k < 4; ++k) {
    const CChannelInfo* c = channels[static_cast<size_t>(k)];
    if (c && c->code != 0 && c->code != 1 && c->code != 2) items.push_back({c->name, k + 1});
  }
  for (size_t i = 0; i < diRows.size(); ++i) items.push_back({diRows[i], 16 + static_cast<int>(i)});
  for (size_t i = 0; i < doRows.size(); ++i) items.push_back({doRows[i], 32 + static_cast<int>(i)});
  return items;
}

bool IsTriggerAbsent(int logic, int sourceA, int sourceB) {
  switch (logic) {
    case 0: return sourceA == 0;
    case 1: return sourceA == 0 && sourceB == 0;
    case 2: return sourceA == 0 || sourceB == 0;
    default: return false;
  }
}

std::optional<int64_t> RawTriggerLevel(double level, int source, const std::array<const CChannelInfo*, 4>& channels) {
  if (source >= 1 && source <= 4) {
    const CChannelInfo* c = channels[static_cast<size_t>(source - 1)];
    if (!c || c->scale == 0) return std::nullopt;
    // The drive's level convention: half of the scale factor (not half a raw
    // unit) is added away from zero before the truncation. The levels stored
    // in drives were converted this way, so a level read back and armed again
    // gives the same raw value.
    const double half = c->scale / 2;
    const double raw = level / c->scale + (level >= 0 ? half : -half);
    if (!std::isfinite(raw) || std::fabs(raw) >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(std::trunc(raw));
  }
  if (source >= 5) {
    if (!std::isfinite(level) || std::fabs(level) >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(std::trunc(level));
  }
  return std::nullopt;
}

int PreTriggerDepth(int points, int percent, bool absent) {
  if (absent) return 0;
  return (((points / 4000) * percent * 1000) / 100) & 0xFFFF;
}

int PreTriggerPercent(int points, int depth) {
  const int per = (points / 4000) * 1000;
  return per > 0 ? (depth * 100) / per : 0;
}

bool BuildTriggerSetting(const TriggerInputs& in, CTriggerSetting& out) {
  if (in.prePercent < 0 || in.prePercent > 100) return false;
  out.logic = in.logic;
  out.sourceA = in.sourceA;
  out.conditionA = in.conditionA;
  out.sourceB = in.sourceB;
  out.conditionB = in.conditionB;
  // No source, or a channel without entry: the level is the caller's.
  if (const auto raw = RawTriggerLevel(in.levelA, in.sourceA, in.channels)) out.levelA = *raw;
  if (const auto raw = RawTriggerLevel(in.levelB, in.sourceB, in.channels)) out.levelB = *raw;
  out.depth = PreTriggerDepth(in.points, in.prePercent, IsTriggerAbsent(in.logic, in.sourceA, in.sourceB));
  return true;
}

std::string ChannelRangeText(const CChannelInfo& channel) {
  const int decimals = channel.scale > 0 ? static_cast<int>(std::fabs(std::trunc(std::log10(channel.scale)))) : 0;
  char a[64], b[64], out[160];
  std::snprintf(a, sizeof a, "%1.*lf", std::min(decimals, 15), channel.minimum * channel.scale);
  std::snprintf(b, sizeof b, "%1.*lf", std::min(decimals, 15), channel.maximum * channel.scale);
  std::snprintf(out, sizeof out, "[%s, %s]", a, b);
  return out;
}

namespace {

double LevelFromRaw(uint32_t raw, int word, const std::array<const CChannelInfo*, 4>& channels, bool& known) {
  const int source = static_cast<int>(word >> 8);
  known = true;
  if (word >= 0x500) return static_cast<double>(raw);
  if (source >= 1 && source <= 4 && channels[static_cast<size_t>(source - 1)]) {
    const CChannelInfo& c = *channels[static_cast<size_t>(source - 1)];
    return (c.isSigned ? static_cast<double>(static_cast<int32_t>(raw)) : static_cast<double>(raw)) * c.scale;
  }
  known = false;
  return 0;
}

}  // namespace

ScopeResult ReadTriggerSetting(const ScopeDrive& drive, const std::array<const CChannelInfo*, 4>& channels, int points,
                               TriggerReadBack& out) {
  const ScopeResult offline = ScopeResult::Fail("设备离线");
  if (!drive.access) return offline;
  CInterfaceModbusRtu& d = *drive.access;
  uint32_t v = 0;
  if (!d.ReadRegister16(kTriggerA, v, kTries)) return offline;
  const uint32_t wordA = v;
  out.sourceA = static_cast<int>(v >> 8), out.conditionA = static_cast<int>(v & 0xFF);
  if (!d.ReadRegister32(kLevelA, v, drive.wordOrder(), kTries)) return offline;
  out.levelA = LevelFromRaw(v, static_cast<int>(wordA), channels, out.levelAKnown);
  if (!d.ReadRegister16(kTriggerB, v, kTries)) return offline;
  const uint32_t wordB = v;
  out.sourceB = static_cast<int>(v >> 8), out.conditionB = static_cast<int>(v & 0xFF);
  if (!d.ReadRegister32(kLevelB, v, drive.wordOrder(), kTries)) return offline;
  out.levelB = LevelFromRaw(v, static_cast<int>(wordB), channels, out.levelBKnown);
  if (!d.ReadRegister16(kLogic, v, kTries)) return offline;
  out.logic = static_cast<int>(v);
  if (!d.ReadRegister16(kDepth, v, kTries)) return offline;
  out.prePercent = PreTriggerPercent(points, static_cast<int>(v));
  uint32_t hz = 8000;
  d.ReadRegister16(kBaseFrequency, hz, kTries);  // 8000 when it cannot be read
  out.baseHz = static_cast<int>(hz);
  return ScopeResult::Ok();
}
