// Which requests can fence another (their answers show that the drive has
// answered everything owed before them), and the other shapes a register
// read in doubt is asked in. The rest of the matcher is in ReplyMatcher.cpp.
#include "ReplyMatcher.h"

#include <algorithm>

bool ReplyMatcher::ShapesOverlap(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() < 6 || b.size() < 6 || a[0] != b[0] || a[1] != b[1]) return false;
  switch (a[1]) {
    case 0x03:
      return a[4] == b[4] && a[5] == b[5];
    case 0x06:
    case 0x10:
      return std::equal(a.begin() + 2, a.begin() + 6, b.begin() + 2);
    case 0x45:
      return (((a[4] << 8) | a[5]) == 1) == (((b[4] << 8) | b[5]) == 1);
    default:
      return true;
  }
}

size_t ReplyMatcher::BlockingEnd(const std::vector<uint8_t>& request) const {
  size_t end = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    // The copy just before of the same question joins the request: its
    // answer is the request's own.
    if (i + 1 == entries_.size() && e.request == request) continue;
    if (e.owed > 0 && ShapesOverlap(e.request, request)) end = i + 1;
  }
  return end;
}

bool ReplyMatcher::NeedsFence(const std::vector<uint8_t>& request) const { return BlockingEnd(request) > 0; }

bool ReplyMatcher::Fits(const std::vector<uint8_t>& fence, const std::vector<uint8_t>& request, bool catchUp) const {
  if (fence == request || fence.size() < 2) return false;
  if (std::find(refusedFences_.begin(), refusedFences_.end(), fence) != refusedFences_.end()) return false;
  if (fence[1] == 0x45 && !deviceQueries_) return false;
  const size_t blockingEnd = BlockingEnd(request);
  // The answer to the fence shows the drive has answered (or lost) every
  // request sent before its first copy still owed, so that copy must come
  // after the last entry in the way; and no other owed request may send a
  // frame that looks like its answer. (A repeat with the same bytes as its
  // answer is told apart as for any request: see OnPendingFrame.)
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.owed <= 0) continue;
    if (e.request == fence) {
      if (i < blockingEnd && !catchUp) return false;
    } else if (ShapesOverlap(e.request, fence)) {
      return false;
    }
  }
  return true;
}

std::vector<std::vector<uint8_t>> ReplyMatcher::FenceCandidates(const std::vector<uint8_t>& request) const {
  return Candidates(request, false);
}

std::vector<std::vector<uint8_t>> ReplyMatcher::CatchUpFences(const std::vector<uint8_t>& request) const {
  std::vector<std::vector<uint8_t>> out = Candidates(request, true);
  std::erase_if(out, [&](const std::vector<uint8_t>& f) { return Fits(f, request); });
  // Then the reads on the books themselves: another register's lost copies
  // of each length may stand in the way of every kind above, whose last
  // free one the drive may refuse (a length past its last register). Asked
  // again, such a read's answer settles the books up to its first copy
  // still owed, as the kinds' own do; only reads, which change nothing.
  if (request.size() >= 6)
    for (const Entry& e : entries_)
      if (e.owed > 0 && e.request.size() == 6 && e.request[0] == request[0] && e.request[1] == 0x03 &&
          std::find(out.begin(), out.end(), e.request) == out.end() && Fits(e.request, request, true))
        out.push_back(e.request);
  return out;
}

std::vector<std::vector<uint8_t>> ReplyMatcher::Candidates(const std::vector<uint8_t>& request, bool catchUp) const {
  std::vector<std::vector<uint8_t>> out;
  if (request.size() < 6) return out;
  const uint8_t station = request[0];
  // Two device queries (label, status word) whose replies nothing else sends.
  const std::vector<uint8_t> queries[] = {
      {station, 0x45, 0x00, 0x10, 0x00, 0x10},
      {station, 0x45, 0x00, 0x04, 0x00, 0x01},
  };
  for (const auto& q : queries)
    if (Fits(q, request, catchUp)) out.push_back(q);
  // For a peer that does not answer them: a read whose length no entry in
  // the way shares, of a register the peer is likely to have.
  std::vector<uint16_t> registers;
  const uint16_t own = static_cast<uint16_t>((request[2] << 8) | request[3]);
  if ((request[1] == 0x03 || request[1] == 0x06 || request[1] == 0x10) && own < 0xFF00) registers.push_back(own);
  if (registers.empty() || registers[0] != 0x0100) registers.push_back(0x0100);
  for (uint16_t reg : registers) {
    for (uint16_t count = 1; count <= 4; ++count) {
      const std::vector<uint8_t> read = {station, 0x03, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0x00,
                                         static_cast<uint8_t>(count)};
      if (Fits(read, request, catchUp)) out.push_back(read);
    }
  }
  // Reads the peer has answered with data of late: it has those registers.
  for (auto it = answeredReads_.rbegin(); it != answeredReads_.rend(); ++it)
    if ((*it)[0] == station && std::find(out.begin(), out.end(), *it) == out.end() && Fits(*it, request, catchUp))
      out.push_back(*it);
  return out;
}

std::optional<std::vector<uint8_t>> ReplyMatcher::ChooseFence(const std::vector<uint8_t>& request) const {
  auto all = FenceCandidates(request);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::optional<std::vector<uint8_t>> ReplyMatcher::CrossCheck(const std::vector<uint8_t>& request) const {
  if (request.size() != 6 || request[1] != 0x03) return std::nullopt;
  const int start = (request[2] << 8) | request[3];
  const int count = (request[4] << 8) | request[5];
  const auto read = [&](int first, int n) {
    return std::vector<uint8_t>{request[0], 0x03, static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first),
                                static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  };
  const auto refused = [&](const std::vector<uint8_t>& r) {
    return std::find(refusedFences_.begin(), refusedFences_.end(), r) != refusedFences_.end();
  };
  // Past a register the drive refused to read, every read that takes it in
  // is refused too: the registers after the read's, else the one before.
  std::vector<std::vector<uint8_t>> shapes;
  if (!refused(read(start, count + 1)))
    for (int more = 1; more <= 3; ++more) shapes.push_back(read(start, count + more));
  if (start > 0 && !refused(read(start - 1, count + 1)))
    for (int more = 1; more <= 2; ++more) shapes.push_back(read(start - 1, count + more));
  for (const auto& shape : shapes) {
    if (((shape[4] << 8) | shape[5]) > 125) continue;
    const bool owed =
        std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.owed > 0 && e.request == shape; });
    if (!owed && Fits(shape, request)) return shape;
  }
  return std::nullopt;
}
