#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A writer's good file cut at every byte offset and read back: each cut is
// refused, or taken with exactly the written values, or (only a cut at a
// line end, where the format allows fewer rows) taken with fewer rows, each
// as written. A cut inside a line that a listing reader takes in part must
// name the cut row. Never a value other than the written one.
struct CutRead {
  bool refused = false;
  // What the reader took, in file order, each as one comparable text
  // ("P0017=9876", "row 3: 100.000000 5.000000").
  std::vector<std::string> taken;
  // Rows the reader names as not taken (a listing reader's cut row).
  std::vector<std::string> named;
};

struct CutCounts {
  int refused = 0, equal = 0, fewerRows = 0, named = 0;
};

inline CutCounts ExpectEveryCutSafe(const std::string& whole, const std::function<CutRead(const std::string&)>& read,
                                    bool fewerRowsAtLineEnd) {
  CutCounts counts;
  const CutRead full = read(whole);
  EXPECT_FALSE(full.refused) << "the writer's own file is taken";
  EXPECT_TRUE(full.named.empty()) << "the writer's own file names no row";
  if (full.refused) return counts;
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::string cut = whole.substr(0, n);
    SCOPED_TRACE("cut after " + std::to_string(n) + " of " + std::to_string(whole.size()) + " bytes");
    const CutRead got = read(cut);
    if (got.refused) {
      ++counts.refused;
      continue;
    }
    // The first wrong cut is enough to see the fault.
    if (got.taken.size() > full.taken.size()) {
      ADD_FAILURE() << "more values than written: " << got.taken.size();
      return counts;
    }
    for (size_t i = 0; i < got.taken.size(); ++i)
      if (full.taken[i] != got.taken[i]) {
        ADD_FAILURE() << "value " << i << " written " << full.taken[i] << ", taken " << got.taken[i];
        return counts;
      }
    if (got.taken.size() == full.taken.size()) {
      ++counts.equal;
      continue;
    }
    // An empty file has no line cut in two.
    const bool atLineEnd = cut.empty() || cut.back() == '\n' || cut.back() == '\r';
    if (!got.named.empty()) {
      ++counts.named;
    } else {
      EXPECT_TRUE(atLineEnd && fewerRowsAtLineEnd) << "fewer rows taken from a cut inside a line, none named";
      ++counts.fewerRows;
    }
  }
  return counts;
}
