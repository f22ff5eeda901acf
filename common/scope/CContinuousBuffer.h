// The continuous display buffer: appends stream frames to the live
// channels, repeating the last value for lost frames, and hands a full
// recording to the autosave before it starts again from sample 0.
#pragma once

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

  explicit CContinuousBuffer(SaveFunction save) : m_save(std::move(save)) {}

  ScopeLiveChannels& Channels() { return m_live; }
  const ScopeLiveChannels& Channels() const { return m_live; }

  // Appends one frame: (ok + lost) x 8 samples per channel whose code is not
  // 0, lost x 8 of them copies of the channel's last sample. Names and bit
  // selections come from the card's current choice.
  AppendResult Append(const StreamFrame& frame, const std::array<CChannelInfo, 4>& channels,
                      const CBitChannelSel& diSel, const CBitChannelSel& doSel);

 private:
  ScopeLiveChannels m_live;
  SaveFunction m_save;
};
