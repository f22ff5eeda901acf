// A DI/DO bit channel of the plot: up to 16 signals of the drive's DI (or
// DO) set, one 32-bit word per sampling instant (bit n = signal n), with the
// selected signals' names and colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CChannel.h"

class CDIDOChannel {
 public:
  CDIDOChannel();
  virtual ~CDIDOChannel() = default;

  int AppendSamples(const std::vector<int32_t>& source, int n);
  void SetBitSelection(const int& selection, const std::vector<std::string>& names,
                       const std::vector<uint32_t>& colours);
  void Clear();
  int GetBitCount() const;
  std::string GetBitName(int k) const;
  int GetBitLevel(int index, int k) const;

  uint32_t m_selection = 0;
  std::vector<std::string> m_names;
  std::vector<uint32_t> m_colours;
  int m_count = 0;
  int m_visible = 1;
  std::vector<int32_t> m_samples;
};
