#include "CDIDOChannel.h"

#include "ChannelStore.h"

using channelstore::AppendTo;
using channelstore::CheckIndex;

CDIDOChannel::CDIDOChannel() : m_samples(kChannelCapacity, 0) {}

int CDIDOChannel::AppendSamples(const std::vector<int32_t>& source, int n) {
  return AppendTo(m_samples, m_count, source, n);
}

void CDIDOChannel::SetBitSelection(const int& selection, const std::vector<std::string>& names,
                                   const std::vector<uint32_t>& colours) {
  m_selection = static_cast<uint32_t>(selection);
  m_names = names;
  m_colours = colours;
}

void CDIDOChannel::Clear() {
  m_samples.assign(kChannelCapacity, 0);
  m_count = 0;
  m_selection = 0;
  m_names.clear();
  m_colours.clear();
}

int CDIDOChannel::GetBitCount() const { return __builtin_popcount(m_selection & 0xFFFF); }

std::string CDIDOChannel::GetBitName(int k) const {
  CheckIndex(k, m_names.size());
  return m_names[static_cast<size_t>(k)];
}

int CDIDOChannel::GetBitLevel(int index, int k) const {
  CheckIndex(index, m_samples.size());
  int seen = 0;
  for (int bit = 0; bit < 16; ++bit) {
    if (!(m_selection & (1u << bit))) continue;
    if (seen++ == k) return (m_samples[static_cast<size_t>(index)] >> bit) & 1;
  }
  return 0;
}
