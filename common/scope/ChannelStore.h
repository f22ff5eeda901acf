// Sample storage shared by the channel records.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace channelstore {

// Appends the first n of source behind count; a full channel throws.
template <typename T>
int AppendTo(std::vector<T>& samples, int& count, const std::vector<T>& source, int n) {
  const int take = std::min<int>(n, static_cast<int>(source.size()));
  for (int i = 0; i < take; ++i) {
    if (count >= static_cast<int>(samples.size())) throw std::out_of_range("channel full");
    samples[static_cast<size_t>(count++)] = source[static_cast<size_t>(i)];
  }
  return count;
}

inline void CheckIndex(int i, size_t size) {
  if (i < 0 || static_cast<size_t>(i) >= size) throw std::out_of_range("channel sample index");
}


}  // namespace channelstore
