#include "ReplyMatcher.h"

#include <algorithm>

#include "CModbusRTU2.h"

namespace {

bool SameBytes(const std::vector<uint8_t>& a, const uint8_t* frame, size_t length) {
  return a.size() == length && std::equal(a.begin(), a.end(), frame);
}

}  // namespace

bool ReplyMatcher::Answers(const std::vector<uint8_t>& request, const uint8_t* frame, size_t length) {
  if (request.size() < 6 || length < 3 || frame[0] != request[0]) return false;
  const uint8_t fc = request[1];
  if (frame[1] == (fc | 0x80)) return true;
  if (frame[1] != fc) return false;
  switch (fc) {
    case 0x03:
      // The byte count the request asks for.
      return frame[2] == static_cast<uint8_t>(2 * ((request[4] << 8) | request[5]));
    case 0x06:
    case 0x10:
      // The echo of the address and the value (0x06) or count (0x10).
      return length >= 6 && std::equal(frame + 2, frame + 6, request.begin() + 2);
    case 0x7B:
      return length == 137;
    case 0x45:
      // The one-word status query and the label query tell their replies
      // apart by the byte count.
      return (((request[4] << 8) | request[5]) == 1) == (frame[2] == 2);
    default:
      return true;
  }
}

bool ReplyMatcher::Intact(const uint8_t* frame, size_t length) {
  if (length < 3) return false;
  if (frame[1] == 0x7B) {
    if (length != 137 || frame[2] != 0xAA || frame[3] != 0x0F || frame[4] != 0x55 || frame[5] != 0xF0) return false;
    uint16_t sum = 0;
    for (size_t i = 0; i < 135; ++i) sum = static_cast<uint16_t>(sum + frame[i]);
    return sum == static_cast<uint16_t>(frame[135] | (frame[136] << 8));
  }
  if (frame[1] == 0xFB) return length == 10;  // the error frame carries no check
  return length >= 4 && ModbusCrc16(frame, length) == 0;
}

bool ReplyMatcher::Entry::Matches(const uint8_t* frame, size_t length) const {
  return reply.empty() ? Answers(request, frame, length) : SameBytes(reply, frame, length);
}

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

bool ReplyMatcher::NeedsFence(const std::vector<uint8_t>& request) const {
  // A repeat can only look like the request's reply when it has the very
  // same bytes; that is settled by sending again (Verdict::Resend).
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.reply.empty() && e.request != request && ShapesOverlap(e.request, request);
  });
}

std::optional<std::vector<uint8_t>> ReplyMatcher::ChooseFence(const std::vector<uint8_t>& request) const {
  if (request.empty()) return std::nullopt;
  const uint8_t station = request[0];
  size_t blockingEnd = 0;  // one past the last entry in the way
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.reply.empty() && e.request != request && ShapesOverlap(e.request, request)) blockingEnd = i + 1;
  }
  // Two device queries (label, status word) whose replies nothing else
  // sends. The answer to one closes everything sent before its first copy
  // still on the books, so a kind fits when that copy came after the last
  // entry in the way.
  const std::vector<uint8_t> kinds[] = {
      {station, 0x45, 0x00, 0x10, 0x00, 0x10},
      {station, 0x45, 0x00, 0x04, 0x00, 0x01},
  };
  for (const auto& kind : kinds) {
    if (kind == request) continue;
    bool fits = true;
    for (size_t i = 0; i < entries_.size() && fits; ++i) {
      const Entry& e = entries_[i];
      if (e.request == kind) fits = i >= blockingEnd;
      else if (e.reply.empty() && ShapesOverlap(e.request, kind)) fits = false;
    }
    if (fits) return kind;
  }
  return std::nullopt;
}

size_t ReplyMatcher::OwedReplies() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.reply.empty(); }));
}

void ReplyMatcher::Begin(std::vector<uint8_t> request) {
  pending_ = std::move(request);
  hasPending_ = true;
  accepted_ = acceptedAlone_ = false;
  acceptedFrame_.clear();
}

void ReplyMatcher::AddOwed(const std::vector<uint8_t>& request) {
  // Copies of one question sent one after the other share one entry: each
  // frame it sends answers that question, and it may send a reply and a
  // repeat per copy. Copies with other requests between them stay apart,
  // so that the place of the later one still counts.
  if (!entries_.empty() && entries_.back().request == request) {
    Entry& e = entries_.back();
    e.reply.clear();
    ++e.copies;
    e.frames += 2;
    return;
  }
  entries_.push_back({request, {}, 1, 2});
}

void ReplyMatcher::Resent() {
  if (hasPending_) AddOwed(pending_);
}

void ReplyMatcher::End() {
  if (!hasPending_) return;
  hasPending_ = false;
  if (accepted_ && acceptedAlone_) {
    // Taken as its one reply: only a repeat of it may follow (or nothing,
    // when the repeat came already).
    if (!acceptedFrame_.empty()) entries_.push_back({pending_, acceptedFrame_, 1, 1});
  } else {
    AddOwed(pending_);
  }
  pending_.clear();
  acceptedFrame_.clear();
}

void ReplyMatcher::Discharge(const std::vector<size_t>& origins, const uint8_t* frame, size_t length) {
  const size_t first = origins.front();
  if (origins.size() == 1) {
    Entry& e = entries_[first];
    if (--e.frames <= 0) {
      entries_.erase(entries_.begin() + static_cast<long>(first));
    } else if (e.copies == 1 && e.reply.empty()) {
      // One request's reply (or its repeat): only these bytes may follow.
      e.reply.assign(frame, frame + length);
      e.frames = 1;
    }
  }
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(first));
}

ReplyMatcher::Verdict ReplyMatcher::OnFrame(const uint8_t* frame, size_t length) {
  const bool forPending = hasPending_ && Answers(pending_, frame, length);
  if (!Intact(frame, length)) {
    // Damaged frames say nothing about who sent them.
    return forPending && !accepted_ ? Verdict::Damaged : Verdict::Ignore;
  }
  std::vector<size_t> origins;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Matches(frame, length)) origins.push_back(i);

  if (forPending && accepted_) {
    // After its reply was taken: its repeat, or something that makes its
    // taken reply doubtful enough to keep it on the books as owing.
    if (!(acceptedAlone_ && SameBytes(acceptedFrame_, frame, length))) acceptedAlone_ = false;
    acceptedFrame_.clear();
    if (!origins.empty()) entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(origins.front()));
    return Verdict::Ignore;
  }
  if (!forPending) {
    if (!origins.empty()) Discharge(origins, frame, length);
    return Verdict::Ignore;
  }
  if (origins.empty()) {
    // Only the pending request can have sent it: the drive has moved past
    // every earlier request.
    entries_.clear();
    accepted_ = acceptedAlone_ = true;
    acceptedFrame_.assign(frame, frame + length);
    return Verdict::Accept;
  }
  const bool sameQuestion =
      std::all_of(origins.begin(), origins.end(), [&](size_t i) { return entries_[i].request == pending_; });
  if (sameQuestion) {
    // An answer to the very same question, perhaps to an earlier copy of it.
    // A copy that was already answered can send nothing more: this was its
    // repeat, or the pending reply came after the place of that repeat.
    // The pending request stays owing (End), as its own reply may follow.
    for (size_t k = origins.size(); k-- > 0;)
      if (!entries_[origins[k]].reply.empty()) entries_.erase(entries_.begin() + static_cast<long>(origins[k]));
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(std::min(origins.front(), entries_.size())));
    accepted_ = true;
    acceptedAlone_ = false;
    return Verdict::Accept;
  }
  const bool otherRepeatsOnly = std::all_of(origins.begin(), origins.end(), [&](size_t i) {
    return entries_[i].request == pending_ || !entries_[i].reply.empty();
  });
  const size_t first = origins.front();
  if (otherRepeatsOnly) {
    // The repeat of an earlier reply, or the pending reply with the same
    // bytes. Either way that repeat can no longer come; asking again tells.
    for (size_t k = origins.size(); k-- > 0;)
      if (entries_[origins[k]].request != pending_) entries_.erase(entries_.begin() + static_cast<long>(origins[k]));
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(std::min(first, entries_.size())));
    return Verdict::Resend;
  }
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(first));
  return Verdict::Ignore;
}
