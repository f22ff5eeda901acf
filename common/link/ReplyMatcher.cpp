#include "ReplyMatcher.h"

#include <algorithm>

#include "ModbusFrames.h"

namespace {

bool SameBytes(const std::vector<uint8_t>& a, const uint8_t* frame, size_t length) {
  return a.size() == length && std::equal(a.begin(), a.end(), frame);
}

}  // namespace

bool ReplyMatcher::Answers(const std::vector<uint8_t>& request, const uint8_t* frame, size_t length) {
  if (request.size() < 6 || length < 3 || frame[0] != request[0]) return false;
  const modbusframe::FrameKind* kind = modbusframe::KindOf(request[1]);
  if (!kind) return frame[1] == request[1] || frame[1] == (request[1] | 0x80);
  if (frame[1] == kind->exception) return true;
  if (frame[1] != kind->function) return false;
  switch (kind->body) {
    case modbusframe::ReplyBody::ByteCount:
      if (kind->function == 0x45) {
        // The one-word status query and the label query tell their replies
        // apart by the byte count.
        return (((request[4] << 8) | request[5]) == 1) == (frame[2] == 2);
      }
      // The byte count the request asks for.
      return frame[2] == static_cast<uint8_t>(2 * ((request[4] << 8) | request[5]));
    case modbusframe::ReplyBody::Echo:
      // The echo of the address and the value (0x06) or count (0x10).
      return length >= 6 && std::equal(frame + 2, frame + 6, request.begin() + 2);
    case modbusframe::ReplyBody::Block:
      return length == kind->replyLength;
  }
  return false;
}

bool ReplyMatcher::Intact(const uint8_t* frame, size_t length) { return modbusframe::Intact(frame, length); }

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

bool ReplyMatcher::Fits(const std::vector<uint8_t>& fence, const std::vector<uint8_t>& request) const {
  if (fence == request) return false;
  size_t blockingEnd = 0;  // one past the last entry in the way
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.reply.empty() && e.request != request && ShapesOverlap(e.request, request)) blockingEnd = i + 1;
  }
  // The answer to the fence closes everything sent before its first copy
  // still on the books, so it fits when that copy came after the last entry
  // in the way, and when nothing else on the books can send its answer.
  bool fits = true;
  for (size_t i = 0; i < entries_.size() && fits; ++i) {
    const Entry& e = entries_[i];
    if (e.request == fence) fits = i >= blockingEnd;
    else if (e.reply.empty()) fits = !ShapesOverlap(e.request, fence);
    else fits = !Answers(fence, e.reply.data(), e.reply.size());
  }
  return fits;
}

std::vector<std::vector<uint8_t>> ReplyMatcher::FenceCandidates(const std::vector<uint8_t>& request) const {
  std::vector<std::vector<uint8_t>> out;
  if (request.size() < 6) return out;
  const uint8_t station = request[0];
  // Two device queries (label, status word) whose replies nothing else sends.
  const std::vector<uint8_t> queries[] = {
      {station, 0x45, 0x00, 0x10, 0x00, 0x10},
      {station, 0x45, 0x00, 0x04, 0x00, 0x01},
  };
  for (const auto& q : queries)
    if (Fits(q, request)) out.push_back(q);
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
      if (Fits(read, request)) {
        out.push_back(read);
        break;
      }
    }
  }
  return out;
}

std::optional<std::vector<uint8_t>> ReplyMatcher::ChooseFence(const std::vector<uint8_t>& request) const {
  auto all = FenceCandidates(request);
  if (all.empty()) return std::nullopt;
  return all.front();
}

void ReplyMatcher::Expire(std::chrono::steady_clock::time_point now) {
  std::erase_if(entries_, [&](const Entry& e) { return now - e.last > kOwedHorizon; });
}

size_t ReplyMatcher::OwedReplies() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.reply.empty(); }));
}

void ReplyMatcher::Begin(std::vector<uint8_t> request) {
  Expire();
  pending_ = std::move(request);
  if (!pending_.empty()) station_ = pending_[0];
  hasPending_ = true;
  accepted_ = acceptedAlone_ = false;
  acceptedFrame_.clear();
}

void ReplyMatcher::AddOwed(const std::vector<uint8_t>& request) {
  // Copies of one question sent one after the other share one entry: each
  // frame it sends answers that question, and it may send a reply and a
  // repeat per copy. Copies with other requests between them stay apart,
  // so that the place of the later one still counts.
  const auto now = std::chrono::steady_clock::now();
  if (!entries_.empty() && entries_.back().request == request) {
    Entry& e = entries_.back();
    e.reply.clear();
    ++e.copies;
    e.frames += 2;
    e.last = now;
    return;
  }
  entries_.push_back({request, {}, 1, 2, now});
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
    if (!acceptedFrame_.empty()) entries_.push_back({pending_, acceptedFrame_, 1, 1, std::chrono::steady_clock::now()});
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

ReplyMatcher::Verdict ReplyMatcher::OnFrame(const uint8_t* frame, size_t length, bool early) {
  const bool forPending = hasPending_ && Answers(pending_, frame, length);
  if (!Intact(frame, length)) {
    // Damaged frames say nothing about who sent them.
    return forPending && !accepted_ ? Verdict::Damaged : Verdict::Ignore;
  }
  std::vector<size_t> origins;
  auto collect = [&] {
    origins.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].Matches(frame, length)) origins.push_back(i);
  };
  collect();
  auto eraseBefore = [&](size_t first) {
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(std::min(first, entries_.size())));
  };

  if (forPending && accepted_) {
    // After its reply was taken: its repeat, or something that makes its
    // taken reply doubtful enough to keep it on the books as owing. Either
    // way the drive has shown that it sends more than one frame a request.
    if (acceptedAlone_ && SameBytes(acceptedFrame_, frame, length)) {
      repeatsShown_ = true;
    } else {
      if (acceptedAlone_ && origins.empty()) repeatsShown_ = true;
      acceptedAlone_ = false;
    }
    acceptedFrame_.clear();
    if (!origins.empty()) eraseBefore(origins.front());
    return Verdict::Ignore;
  }
  if (!forPending) {
    if (origins.empty()) {
      // A frame of this station that no request on the books can have sent.
      if (frame[0] == station_ && modbusframe::KindOfReply(frame[1])) repeatsShown_ = true;
      return Verdict::Ignore;
    }
    if (std::all_of(origins.begin(), origins.end(), [&](size_t i) { return !entries_[i].reply.empty(); }))
      repeatsShown_ = true;  // the repeat of a reply taken before
    Discharge(origins, frame, length);
    return Verdict::Ignore;
  }

  const bool refusal = modbusframe::IsRefusal(frame[1]);
  const modbusframe::FrameKind* kind = modbusframe::KindOf(pending_[1]);
  const bool block = kind && kind->body == modbusframe::ReplyBody::Block && frame[1] == kind->function;
  if (block && !repeatsShown_ && !early) {
    // On a single-master line a reply comes once per request sent: a block
    // reply equal to the one before (steady signals, an empty memory) is
    // this block's, since it came no sooner than this request's reply can.
    // Only a port whose drive has repeated a reply on its own asks again.
    bool dropped = false;
    for (size_t k = origins.size(); k-- > 0;)
      if (!entries_[origins[k]].reply.empty()) {
        entries_.erase(entries_.begin() + static_cast<long>(origins[k]));
        dropped = true;
      }
    if (dropped) collect();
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
    eraseBefore(origins.front());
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
    eraseBefore(first);
    if (!refusal) return Verdict::Resend;
  } else {
    eraseBefore(first);
    if (!refusal) return Verdict::Ignore;
  }
  // A refusal ends the try as one, also when it equals an earlier one or an
  // owed request of the same function may have sent it: a failure either
  // way. The pending request stays owing, as its own answer may follow.
  accepted_ = true;
  acceptedAlone_ = false;
  return Verdict::Accept;
}
