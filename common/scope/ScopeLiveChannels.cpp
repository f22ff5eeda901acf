#include "ScopeLiveChannels.h"

#include <algorithm>

int ScopeLiveChannels::Length() const {
  int n = std::max(di.m_count, dout.m_count);
  for (const auto& c : ch) n = std::max(n, c.m_count);
  return n;
}

void ScopeLiveChannels::Reset() {
  for (auto& c : ch) c.Reset();
  di.Clear();
  dout.Clear();
}

void LoadCapture(const CaptureSetup& setup, const SampleBuffers& samples, ScopeLiveChannels& live) {
  live.Reset();
  for (size_t c = 0; c < 4; ++c) {
    CChannel& ch = live.ch[c];
    ch.m_name = setup.channels[c].name;
    ch.m_precisionClass = setup.channels[c].precisionClass;
    ch.m_colour = kChannelColours[c];
    ch.AppendSamples(samples.values[c], kChannelCapacity);
    if (ch.m_count > 0) ch.AutoRange();
  }
  live.di.AppendSamples(samples.di, kChannelCapacity);
  live.dout.AppendSamples(samples.dout, kChannelCapacity);
}
