// The set-up collection (checks that sampling can start and turns the
// card's choices into a set-up block, a channel set-up and a sampling
// period; writes nothing) and the read-back of the drive's set-up.
#pragma once

#include <array>
#include <vector>

#include "ScopeDrive.h"
#include "ScopeTriggerSettings.h"
#include "ScopeTypes.h"

// What the settings card holds when sampling starts.
struct ScopeCardState {
  std::array<CChannelInfo, 4> channels;  // the current item of each channel list
  int interval = 60;
  double basePeriodMs = 0.125;
  TriggerInputs trigger;  // its channels are filled from `channels`
};

enum class SetupRefusal { None, NotConnected, NotReady, BadInterval, BadPercent };

struct CollectedSetup {
  SetupBlock block{};
  CaptureSetup setup;
  double samplePeriodMs = 0;
  // Why the collection refused (the rest is then left as it was).
  SetupRefusal refusal = SetupRefusal::None;
};

// Refusals come back with their message (none for BadPercent: the card
// shows its own range prompt) and the reason in `refusal`.
ScopeResult CollectSetup(const ScopeDrive& drive, const ScopeCardState& card, CollectedSetup& out,
                         SetupRefusal* refusal = nullptr);

// The drive's set-up as the card takes it back.
struct DriveSetupReadBack {
  int mode = 0;
  int interval = 0;
  std::array<int, 4> codes{};
  std::array<CChannelInfo, 4> channels;
  TriggerReadBack trigger;
  bool triggerRead = false;  // false: the trigger part failed ("设备离线" in triggerResult)
  ScopeResult triggerResult;
};
// Reads 0x310A, 0x310B, 0x310C, 0x310D, then the trigger registers. Fails
// when not connected or a read of the channel part fails; a failed trigger
// part still counts as success (triggerRead false).
// `current` is the card's selection; a channel whose code has a catalogue
// entry takes that entry (out.channels), the others stay as they were.
ScopeResult ReadBackDriveConfig(const ScopeDrive& drive, const std::vector<CChannelInfo>& catalogue,
                                const std::array<CChannelInfo, 4>& current, int points, DriveSetupReadBack& out);
