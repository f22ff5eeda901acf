// The continuous display buffer: appends stream frames to the live
// channels, repeating the last value for lost frames, and hands a full
// recording to the autosave before it starts again from sample 0.
#pragma once

#include <algorithm>
#include <array>
#include <functional>

#include "ScopeLiveChannels.h"
#include "StreamDecoder.h"

class CContinuousBuffer {
 public:
  // Writes a full recording; false when the file could not be written.
  using SaveFunction = std::function<bool(const ScopeLiveChannels&)>;

  struct AppendResult {
    int lengthBefore = 0;  // L0: the plot's length before the frame
    int length = 0;        // after it
    bool saved = false;    // a full recording went to a file and recording restarted
    bool saveFailed = false;  // it could not be written: the samples are kept and the stream must stop
  };

  explicit CContinuousBuffer(SaveFunction save) : m_live(m_own), m_save(std::move(save)) {}
  // Appends to channels the caller owns (a plot's records), so they are
  // drawn where they are filled.
  CContinuousBuffer(ScopeLiveChannels& live, SaveFunction save) : m_live(live), m_save(std::move(save)) {}
  CContinuousBuffer(const CContinuousBuffer&) = delete;
  CContinuousBuffer& operator=(const CContinuousBuffer&) = delete;

  // Samples per channel after which a recording goes to a file and starts
  // again (the channel capacity unless set lower, 8 at least).
  void SetRollover(int samples) { m_rollover = std::clamp(samples, 8, kChannelCapacity); }
  int Rollover() const { return m_rollover; }

  ScopeLiveChannels& Channels() { return m_live; }
  const ScopeLiveChannels& Channels() const { return m_live; }

  // Appends one frame: (ok + lost) x 8 samples per channel whose code is not
  // 0, lost x 8 of them copies of the channel's last sample. Names and bit
  // selections come from the card's current choice.
  AppendResult Append(const StreamFrame& frame, const std::array<CChannelInfo, 4>& channels,
                      const CBitChannelSel& diSel, const CBitChannelSel& doSel);

 private:
  ScopeLiveChannels m_own;
  ScopeLiveChannels& m_live;
  SaveFunction m_save;
  int m_rollover = kChannelCapacity;
};
