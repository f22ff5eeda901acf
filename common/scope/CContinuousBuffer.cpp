#include "CContinuousBuffer.h"

#include <algorithm>

namespace {

// T for one channel: lost x 8 copies of the last sample, then ok x 8 new ones.
template <typename V>
void BuildTail(std::vector<V>& t, const std::vector<V>& stored, int count, const std::vector<V>& fresh, int ok,
               int lost) {
  t.clear();
  if (lost >= 1) t.assign(static_cast<size_t>(lost) * 8, count > 0 ? stored[static_cast<size_t>(count - 1)] : V{});
  const size_t take = std::min(fresh.size(), static_cast<size_t>(ok) * 8);
  t.insert(t.end(), fresh.begin(), fresh.begin() + static_cast<long>(take));
}

}  // namespace

CContinuousBuffer::AppendResult CContinuousBuffer::Append(const StreamFrame& frame,
                                                          const std::array<CChannelInfo, 4>& channels,
                                                          const CBitChannelSel& diSel, const CBitChannelSel& doSel) {
  AppendResult r;
  const int ok = frame.ok ? 1 : 0;
  const int lost = std::max(frame.lost, 0);
  const int n = (ok + lost) * 8;
  const int L0 = m_live.Length();
  const int room = m_rollover - L0;
  r.lengthBefore = L0;

  std::array<std::vector<double>, 4> restValues;
  std::vector<int32_t> restDi, restDo;
  std::vector<double> t;
  std::vector<int32_t> tw;
  for (int c = 0; c < 4; ++c) {
    const CChannelInfo& info = channels[static_cast<size_t>(c)];
    if (info.code == 0) continue;
    if (IsStateChannel(c, info.code)) {
      CDIDOChannel& dst = c == 2 ? m_live.di : m_live.dout;
      const CBitChannelSel& sel = c == 2 ? diSel : doSel;
      BuildTail(tw, dst.m_samples, dst.m_count, c == 2 ? frame.samples.di : frame.samples.dout, ok, lost);
      const size_t fit = std::min(tw.size(), static_cast<size_t>(std::max(room, 0)));
      std::copy(tw.begin(), tw.begin() + static_cast<long>(fit), dst.m_samples.begin() + dst.m_count);
      dst.m_count += static_cast<int>(fit);
      (c == 2 ? restDi : restDo).assign(tw.begin() + static_cast<long>(fit), tw.end());
      dst.SetBitSelection(sel.bitset, sel.names, sel.colours);
      continue;
    }
    CChannel& dst = m_live.ch[static_cast<size_t>(c)];
    BuildTail(t, dst.m_samples, dst.m_count, frame.samples.values[static_cast<size_t>(c)], ok, lost);
    const size_t fit = std::min(t.size(), static_cast<size_t>(std::max(room, 0)));
    std::copy(t.begin(), t.begin() + static_cast<long>(fit), dst.m_samples.begin() + dst.m_count);
    dst.m_count += static_cast<int>(fit);
    restValues[static_cast<size_t>(c)].assign(t.begin() + static_cast<long>(fit), t.end());
    dst.m_name = info.name;
  }

  if (room < n) {
    // Full: the recording goes to a file and a new one starts with the rest.
    if (m_save && !m_save(m_live)) {
      r.saveFailed = true;
      r.length = m_live.Length();
      return r;
    }
    r.saved = true;
    std::array<CBitChannelSel, 2> sels = {diSel, doSel};
    m_live.Reset();
    for (int c = 0; c < 4; ++c) {
      const CChannelInfo& info = channels[static_cast<size_t>(c)];
      if (info.code == 0) continue;
      if (IsStateChannel(c, info.code)) {
        CDIDOChannel& dst = c == 2 ? m_live.di : m_live.dout;
        dst.AppendSamples(c == 2 ? restDi : restDo, kChannelCapacity);
        dst.SetBitSelection(sels[c - 2].bitset, sels[c - 2].names, sels[c - 2].colours);
      } else {
        m_live.ch[static_cast<size_t>(c)].AppendSamples(restValues[static_cast<size_t>(c)]);
      }
    }
  }
  r.length = m_live.Length();
  return r;
}
