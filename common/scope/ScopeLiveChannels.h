// The live channels of one recording: channels 1-4 and the DI and DO bit
// channels.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "CChannel.h"
#include "CDIDOChannel.h"
#include "ScopeTypes.h"

struct ScopeLiveChannels {
  std::array<CChannel, 4> ch;
  CDIDOChannel di, dout;
  // The largest fill count of the six channels.
  int Length() const;
  void Reset();
};

// Puts a decoded capture into emptied live channels (at most 60,000
// samples a channel), auto-ranging each analog channel that got samples.
void LoadCapture(const CaptureSetup& setup, const SampleBuffers& samples, ScopeLiveChannels& live);
