#include "ReplyMatcher.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "DebugOutput.h"
#include "ModbusFrames.h"

namespace {

bool SameBytes(const std::vector<uint8_t>& a, const uint8_t* frame, size_t length) {
  return a.size() == length && std::equal(a.begin(), a.end(), frame);
}

bool Holds(const std::vector<std::vector<uint8_t>>& set, const uint8_t* frame, size_t length) {
  return std::any_of(set.begin(), set.end(), [&](const std::vector<uint8_t>& b) { return SameBytes(b, frame, length); });
}

// A few distinct frames at most: more say nothing a shape test does not.
void AddTo(std::vector<std::vector<uint8_t>>& set, const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || set.size() >= 16 || Holds(set, bytes.data(), bytes.size())) return;
  set.push_back(bytes);
}

// Repeats one request may still send. A read's are booked one for each copy
// the drive may have answered (copies of one question in a row share an
// entry): the count proof sends a read again, every answer to it may come
// again, and its data may be what another read of the same length carries.
// A write keeps one for a try answered in it and one a copy for a try
// settled later: every 0x10 write to the same registers has the same
// answer, and a write after copies booked one by one could never outnumber
// them.
constexpr int kMaxRepeats = 3;
constexpr int kMaxReadRepeats = 16;

bool RepeatsPerCopy(const std::vector<uint8_t>& request) {
  return request.size() >= 2 && request[1] != 0x06 && request[1] != 0x10;
}
int RepeatCap(const std::vector<uint8_t>& request) { return RepeatsPerCopy(request) ? kMaxReadRepeats : kMaxRepeats; }
// The repeat window grows no further than this many requests.
constexpr uint64_t kMaxRepeatLag = 32;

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


bool ReplyMatcher::Entry::MayReply(const uint8_t* frame, size_t length) const {
  return owed > 0 && Answers(request, frame, length);
}

bool ReplyMatcher::Entry::MayRepeat(const uint8_t* frame, size_t length) const {
  return repeats > 0 && Holds(replies, frame, length);
}

std::chrono::milliseconds ReplyMatcher::Horizon() const {
  const auto longest = std::chrono::duration_cast<std::chrono::milliseconds>(longestDelay_ * 3 / 2);
  return std::max(kMinHorizon, longest);
}

uint64_t ReplyMatcher::RepeatWindow() const { return std::max<uint64_t>(kMinRepeatWindow, 2 * longestLag_); }

void ReplyMatcher::Expire(Clock::time_point now) {
  if (now - lastActivity_ > Horizon() && !entries_.empty()) {
    // The line has been quiet for longer than anything it ever took to
    // answer: nothing on the books will come any more.
    entries_.clear();
    closedAt_ = lastActivity_;
  }
  const uint64_t window = RepeatWindow();
  for (Entry& e : entries_) {
    if (e.seq + window >= seq_ || e.repeats <= 0) continue;
    // Its repeats are taken not to come; should one come after all, its
    // bytes tell how far the window falls short.
    e.repeats = 0;
    if (e.owed <= 0 && !e.replies.empty()) {
      pastWindow_.push_back({e.replies, e.seq});
      if (pastWindow_.size() > kPastWindowKept) pastWindow_.pop_front();
    }
  }
  DropSpent();
}

void ReplyMatcher::DropSpent() {
  std::erase_if(entries_, [](const Entry& e) { return e.owed <= 0 && e.repeats <= 0; });
}

void ReplyMatcher::Reset() {
  openedSeq_ = seq_;
  entries_.clear();
  hasPending_ = false;
  taken_ = Taken::None;
  takenFrame_.clear();
  doubtful_.clear();
  longestDelay_ = Clock::duration{0};
  longestLag_ = 0;
  closedAt_ = {};
  repeatsShown_ = doubtShown_ = false;
  cleanRun_ = 0;
  deviceQueries_ = true;
  noLineTime_ = false;
  refusedFences_.clear();
  answeredReads_.clear();
  pastWindow_.clear();
  proof_ = HeldProof{};
  holdForProof_ = false;
  fenced_ = Fenced{};
  historyUnknown_ = true;
  framesInPass_ = 0;
}

void ReplyMatcher::NoteEcho() { Show(Sign::Echo); }

bool ReplyMatcher::MayRepeatHere(const Entry& e, const uint8_t* frame, size_t length) const {
  return RepeatsLikely() && e.MayRepeat(frame, length);
}

void ReplyMatcher::ShowIfLate(const Entry& e, Clock::time_point now) {
  if (now > e.due) Show(Sign::Late);
}

void ReplyMatcher::Show(Sign sign) {
  signInTry_ = true;
  if (sign == Sign::Repeat) repeatsShown_ = true;
  const bool was = Doubtful();
  doubtShown_ = true;
  cleanRun_ = 0;
  if (!was) {
    const char* what = sign == Sign::Repeat ? "a reply sent again" : sign == Sign::Late ? "a late reply" : "a local echo";
    OutputDebugTrace(std::string("link: the line has shown ") + what +
                     "; every reply that could be another's is proven from now on\n");
  }
}

size_t ReplyMatcher::OwedReplies() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.owed > 0; }));
}

void ReplyMatcher::Begin(std::vector<uint8_t> request, Clock::time_point now, bool fence,
                         std::chrono::milliseconds replyTime) {
  Expire(now);
  lastActivity_ = now;
  // A request held for proof whose try gave up is counted on only while
  // fences and its own next try go out.
  if (proof_.active && ((!fence && request != proof_.request) || now - proof_.last > Horizon())) {
    proof_ = HeldProof{};
  }
  // A request in doubt is watched only while the fences behind it go out.
  if (fenced_.active && !fence) fenced_ = Fenced{};
  ++seq_;
  // Replies held since before the opening have come by now.
  if (seq_ - openedSeq_ > kNewPortRequests) historyUnknown_ = false;
  framesInPass_ = 0;
  if (!request.empty()) station_ = request[0];
  pending_ = Entry{};
  pending_.request = std::move(request);
  if (!entries_.empty() && entries_.back().request == pending_.request) {
    // The same question just before: its frames are this try's own.
    pending_ = std::move(entries_.back());
    entries_.pop_back();
    ++pending_.copies;
  }
  ++pending_.owed;
  pending_.last = now;
  replyTime_ = replyTime;
  pending_.due = now + replyTime_;
  pending_.seq = seq_;
  hasPending_ = true;
  taken_ = Taken::None;
  takenFrame_.clear();
  doubtful_.clear();
  signInTry_ = false;
  ownRepeats_ = 0;
  tryCopies_ = 1;
  holdForProof_ = false;
  suspects_.clear();
  fence_ = fence;
  settleEnd_ = 0;
  askInAnotherShape_ = false;
  fenceBehind_ = false;
}

void ReplyMatcher::Resent(Clock::time_point now) {
  if (!hasPending_) return;
  lastActivity_ = now;
  ++seq_;
  framesInPass_ = 0;
  askInAnotherShape_ = false;
  fenceBehind_ = false;
  ++pending_.copies;
  ++tryCopies_;
  ++pending_.owed;
  pending_.last = now;
  pending_.due = now + replyTime_;
  pending_.seq = seq_;
}

void ReplyMatcher::SettleOwedBefore(size_t end) {
  for (size_t j = 0; j < end && j < entries_.size(); ++j) {
    Entry& e = entries_[j];
    if (e.owed <= 0) continue;
    // Its reply came (as one of the frames of its shape seen meanwhile,
    // which it may still repeat) or was lost.
    e.owed = 0;
    for (const Bytes& s : e.seen) AddTo(e.replies, s);
    // Each copy of a read may have been answered, and each answer sent
    // again (the repeats booked before are of copies counted among them).
    if (!e.seen.empty())
      e.repeats = RepeatsPerCopy(e.request) ? std::min(kMaxReadRepeats, std::max(e.repeats, e.copies))
                                            : std::min(kMaxRepeats, e.repeats + e.copies);
    e.seen.clear();
  }
  DropSpent();
}

void ReplyMatcher::UseRepeats(const std::vector<uint8_t>& bytes, int count) {
  // Only when one entry can have sent them; else which one is unknown.
  size_t found = entries_.size(), n = 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].MayRepeat(bytes.data(), bytes.size()) && !entries_[i].MayReply(bytes.data(), bytes.size())) {
      found = i;
      ++n;
    }
  if (n != 1) return;
  entries_[found].repeats -= count;
  DropSpent();
}

void ReplyMatcher::UseRepeatsOldestFirst(const std::vector<uint8_t>& bytes, int count, size_t skip) {
  // The oldest are the first to leave the window: using theirs keeps the
  // books' allowance for the longest.
  for (size_t i = 0; i < entries_.size() && count > 0; ++i) {
    Entry& e = entries_[i];
    if (i == skip || !e.MayRepeat(bytes.data(), bytes.size())) continue;
    const int used = std::min(count, e.repeats);
    e.repeats -= used;
    count -= used;
  }
}

void ReplyMatcher::CountHeld(const uint8_t* frame, size_t length, int seen) {
  auto it = std::find_if(proof_.counts.begin(), proof_.counts.end(),
                         [&](const HeldCount& c) { return SameBytes(c.bytes, frame, length); });
  if (it == proof_.counts.end()) {
    // The held request's own entries carry no reply yet: the budget is the
    // earlier replies' repeats alone.
    it = proof_.counts.insert(proof_.counts.end(), HeldCount{Bytes(frame, frame + length), 0, RepeatBudget(frame, length)});
  }
  it->frames += seen;
}

ReplyMatcher::Proof ReplyMatcher::ProofOutcome(std::vector<uint8_t>* frame) {
  if (!proof_.active) return Proof::None;
  auto it = std::find_if(proof_.counts.begin(), proof_.counts.end(),
                         [](const HeldCount& c) { return c.frames > c.budget; });
  if (it == proof_.counts.end()) return Proof::Open;
  const HeldCount taken = *it;
  if (frame) *frame = taken.bytes;
  // Its last try's entry takes the answer; the tries before it are settled.
  size_t own = entries_.size();
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].seq >= proof_.seq && entries_[i].request == proof_.request) own = i;
  if (own < entries_.size()) {
    Entry& e = entries_[own];
    if (e.owed > 0) --e.owed;
    AddTo(e.replies, taken.bytes);
    e.repeats = std::min(RepeatCap(e.request), std::max(e.repeats, 1));
    // Of the frames counted, two a try at most were its own (an answer and
    // that answer's repeat); the others were repeats of earlier replies.
    UseRepeatsOldestFirst(taken.bytes, taken.frames - 2 * proof_.tries, own);
    SettleOwedBefore(own);
  }
  const bool refused = modbusframe::IsRefusal(taken.bytes[1]);
  proof_ = HeldProof{};
  return refused ? Proof::Refused : Proof::Taken;
}

int ReplyMatcher::RepeatBudget(const uint8_t* frame, size_t length) const {
  int budget = 0;
  for (const Entry& e : entries_)
    if (e.MayRepeat(frame, length)) budget += e.repeats;
  for (const Bytes& b : suspects_)
    if (SameBytes(b, frame, length)) ++budget;
  return budget;
}

void ReplyMatcher::End() {
  if (!hasPending_) return;
  hasPending_ = false;
  Entry e = std::move(pending_);
  pending_ = Entry{};
  const bool answered = taken_ == Taken::Proven || taken_ == Taken::Trusted || taken_ == Taken::Refusal;
  // Its answer alone in its pass, the line's next chance passed: the line
  // holds nothing from before the opening.
  if (historyUnknown_ && (taken_ == Taken::Proven || taken_ == Taken::Trusted) && framesInPass_ == 1)
    historyUnknown_ = false;
  if (taken_ == Taken::Fence) {
    // Taken as the answer to the earliest copy still owed: what came before
    // that copy is settled; this copy stays owed.
    if (settleEnd_ < entries_.size()) {
      Entry& first = entries_[settleEnd_];
      --first.owed;
      AddTo(first.replies, takenFrame_);
      first.repeats = std::min(RepeatCap(first.request), first.repeats + 1);
    }
    SettleOwedBefore(settleEnd_);
  } else if (answered) {
    // One reply placed; every request before it has had its own or lost it.
    SettleOwedBefore(entries_.size());
    if (e.request.size() == 6 && e.request[1] == 0x03 && takenFrame_.size() > 1 && takenFrame_[1] == 0x03 &&
        std::find(answeredReads_.begin(), answeredReads_.end(), e.request) == answeredReads_.end()) {
      answeredReads_.push_back(e.request);
      if (answeredReads_.size() > 8) answeredReads_.erase(answeredReads_.begin());
    }
    --e.owed;
    AddTo(e.replies, takenFrame_);
    // Every copy of a read sent in this try may have been answered, and
    // each answer may come again.
    e.repeats = RepeatsPerCopy(e.request) ? std::min(kMaxReadRepeats, e.repeats + tryCopies_)
                                          : std::min(kMaxRepeats, e.repeats + 1);
    e.repeats = std::max(0, e.repeats - ownRepeats_);
    if (taken_ == Taken::Trusted)
      for (const auto& d : doubtful_) AddTo(e.replies, d.first);
  } else {
    // Still owed: what came of its shape may have been its reply. Of a
    // read's frames with one set of bytes, no more than its copies still
    // owed were answers, and no more than its own repeats booked were
    // those: the others were repeats of earlier replies, not to come again.
    for (const auto& d : doubtful_) {
      AddTo(e.seen, d.first);
      if (RepeatsPerCopy(e.request)) UseRepeatsOldestFirst(d.first, d.second - e.owed - e.repeats);
    }
    DropSpent();
    if (taken_ == Taken::RefusalShared) AddTo(e.seen, takenFrame_);
    if (holdForProof_ && taken_ == Taken::None) {
      // A try of the same question held before (and not told) goes on
      // counting: its frames and this try's are answers of either.
      if (!proof_.active || proof_.request != e.request) {
        proof_ = HeldProof{};
        proof_.active = true;
        proof_.request = e.request;
        proof_.seq = e.seq;
      }
      for (const auto& d : doubtful_) CountHeld(d.first.data(), d.first.size(), d.second);
      ++proof_.tries;
      proof_.last = Clock::now();
    }
  }
  holdForProof_ = false;
  if (fenceBehind_ && taken_ == Taken::None) {
    // Its answer in doubt: the frames of its shape from now until the fence
    // behind it is answered tell which was its own.
    fenced_ = Fenced{true, e.request, fenceCandidate_, {}};
  }
  fenceBehind_ = false;
  if (answered && !signInTry_ && doubtShown_ && cleanRun_ < kCleanExchanges && ++cleanRun_ == kCleanExchanges)
    OutputDebugTrace("link: the line has been clean for a while; equal replies are taken at line speed again\n");
  if (fence_ && (taken_ == Taken::Refusal || taken_ == Taken::RefusalShared)) {
    // A fence the peer refuses (a register it does not have): no fence on
    // this port, and its refusal comes again rather than an answer.
    if (std::find(refusedFences_.begin(), refusedFences_.end(), e.request) == refusedFences_.end())
      refusedFences_.push_back(e.request);
  } else if (e.owed > 0 || e.repeats > 0) {
    entries_.push_back(std::move(e));
  }
  takenFrame_.clear();
  doubtful_.clear();
  taken_ = Taken::None;
}

void ReplyMatcher::OnOtherFrame(const uint8_t* frame, size_t length, Clock::time_point now) {
  std::vector<size_t> origins;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].MayReply(frame, length) || MayRepeatHere(entries_[i], frame, length)) origins.push_back(i);
  if (origins.empty()) {
    for (Entry& e : entries_) {
      if (!e.MayRepeat(frame, length)) continue;
      // The very bytes of an earlier reply: the line sends replies again.
      Show(Sign::Repeat);
      longestLag_ = std::min(std::max<uint64_t>(longestLag_, seq_ - e.seq), kMaxRepeatLag);
      --e.repeats;
      DropSpent();
      return;
    }
    // A frame of this station that nothing on the books can have sent: a
    // repeat out of the window (the bytes of a reply whose repeats were
    // given up: the window grows to the lag it showed), or a reply later
    // than the books were kept. A frame that is neither tells no lag: the
    // window is never widened on a guess, which would keep every repeat
    // booked that a line shows no sign of sending.
    // (A drive that streams samples sends block frames unasked.)
    if (length >= 2 && frame[0] == station_ && frame[1] != 0x7B && modbusframe::KindOfReply(frame[1])) {
      Show(Sign::Repeat);
      auto past = std::find_if(pastWindow_.rbegin(), pastWindow_.rend(),
                               [&](const PastWindow& p) { return Holds(p.replies, frame, length); });
      if (past != pastWindow_.rend()) longestLag_ = std::min(std::max<uint64_t>(longestLag_, seq_ - past->seq), kMaxRepeatLag);
      else if (closedAt_ != Clock::time_point{}) longestDelay_ = std::max(longestDelay_, now - closedAt_);
    }
    return;
  }
  if (origins.size() == 1 && entries_[origins.front()].MayReply(frame, length) &&
      MayRepeatHere(entries_[origins.front()], frame, length)) {
    // Its late reply or its repeat: nothing to take off the books.
    ShowIfLate(entries_[origins.front()], now);
    return;
  }
  if (origins.size() == 1) {
    Entry& e = entries_[origins.front()];
    if (e.MayReply(frame, length)) {
      // Its reply, after its try ended.
      ShowIfLate(e, now);
      longestDelay_ = std::max(longestDelay_, now - e.last);
      --e.owed;
      AddTo(e.replies, Bytes(frame, frame + length));
      e.repeats = std::min(RepeatCap(e.request), e.repeats + 1);
      SettleOwedBefore(origins.front());
    } else {
      Show(Sign::Repeat);
      longestLag_ = std::min(std::max<uint64_t>(longestLag_, seq_ - e.seq), kMaxRepeatLag);
      --e.repeats;
      DropSpent();
    }
    return;
  }
  // Copies of one question: the owed one's reply is taken to have come
  // (their answers differ only by when they were asked), so that the books
  // do not keep a question owed that has been answered.
  const Bytes& question = entries_[origins.front()].request;
  if (std::all_of(origins.begin(), origins.end(), [&](size_t i) { return entries_[i].request == question; })) {
    for (size_t i : origins) {
      Entry& e = entries_[i];
      if (!e.MayReply(frame, length)) continue;
      ShowIfLate(e, now);
      longestDelay_ = std::max(longestDelay_, now - e.last);
      --e.owed;
      AddTo(e.replies, Bytes(frame, frame + length));
      e.repeats = std::min(RepeatCap(e.request), e.repeats + 1);
      SettleOwedBefore(i);
      return;
    }
  }
  bool allReplies = true, anyReply = false, anyLate = false;
  for (size_t i : origins) {
    Entry& e = entries_[i];
    const bool reply = e.MayReply(frame, length);
    anyReply |= reply;
    anyLate |= reply && now > e.due;
    allReplies &= reply && !MayRepeatHere(e, frame, length);
    if (reply) AddTo(e.seen, Bytes(frame, frame + length));
  }
  if (!anyReply) Show(Sign::Repeat);
  else if (anyLate) Show(Sign::Late);
  // The reply of one of them: the first of them has had its own (this one,
  // or one before it) or lost it, and so have the ones before it. Of copies
  // of one question sent one after the other, that is the first copy only:
  // the others' answers may still come.
  if (allReplies) {
    const size_t first = origins.front();
    if (entries_[first].owed > 1) {
      --entries_[first].owed;
      SettleOwedBefore(first);
    } else {
      SettleOwedBefore(first + 1);
    }
  }
}

ReplyMatcher::Verdict ReplyMatcher::OnPendingFrame(const uint8_t* frame, size_t length, bool early,
                                                   Clock::time_point now, bool unheard, bool firstEarly) {
  const bool trusted = taken_ == Taken::Trusted;
  const Verdict verdict = MatchPendingFrame(frame, length, early, now, unheard, firstEarly);
  // A frame behind the one taken on trust withdrew the trust and was not
  // taken either: nothing is the answer yet.
  if (trusted && verdict == Verdict::Ignore && taken_ == Taken::None) return Verdict::Drop;
  return verdict;
}

ReplyMatcher::Verdict ReplyMatcher::MatchPendingFrame(const uint8_t* frame, size_t length, bool early,
                                                      Clock::time_point now, bool unheard, bool firstEarly) {
  std::vector<size_t> others;
  bool othersOwe = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const bool reply = entries_[i].MayReply(frame, length);
    if (reply || entries_[i].MayRepeat(frame, length)) others.push_back(i);
    othersOwe |= reply;
  }
  const Bytes bytes(frame, frame + length);
  // Behind a refusal that may have been another request's, a frame of its
  // shape may be another's too: either may be the request's own answer.
  bool afterSharedRefusal = false;
  if (taken_ == Taken::RefusalShared) {
    // A refusal that may have been another request's, and now another
    // frame of its shape: that one decides if it can, never on trust.
    afterSharedRefusal = true;
    AddTo(pending_.seen, takenFrame_);
    taken_ = Taken::None;
    takenFrame_.clear();
  }
  if (taken_ == Taken::Proven || taken_ == Taken::Refusal || taken_ == Taken::Fence) {
    // After its answer was taken: a repeat, or another request's frame.
    if (others.empty() && taken_ == Taken::Proven && historyUnknown_ && !SameBytes(takenFrame_, frame, length)) {
      // Two different frames of its shape, and the line may hold replies
      // from before the opening, ahead of an answer or behind it: neither
      // is taken, and it is asked again until a pass shows its answer
      // alone.
      Show(Sign::Repeat);
      doubtful_.clear();
      taken_ = Taken::None;
      takenFrame_.clear();
      return Verdict::Resend;
    } else if (others.empty() && taken_ == Taken::Proven && pending_.owed > 1) {
      // The reply to another copy of the question (a read's repeats are
      // booked with the try's copies at its end).
      --pending_.owed;
      AddTo(pending_.replies, bytes);
      if (!RepeatsPerCopy(pending_.request)) pending_.repeats = std::min(kMaxRepeats, pending_.repeats + 1);
    } else if (others.empty() && taken_ == Taken::Proven && !SameBytes(takenFrame_, frame, length)) {
      // Two different frames that only this request can have sent: one of
      // them is a frame the books do not know of (a repeat held by the line
      // since before the port was opened). Neither is taken; whichever comes
      // again proves itself.
      Show(Sign::Repeat);
      for (const Bytes* b : std::initializer_list<const Bytes*>{&takenFrame_, &bytes}) {
        suspects_.push_back(*b);
        auto it = std::find_if(doubtful_.begin(), doubtful_.end(), [&](const auto& d) { return d.first == *b; });
        if (it == doubtful_.end()) doubtful_.push_back({*b, 1});
        else ++it->second;
      }
      taken_ = Taken::None;
      takenFrame_.clear();
      return Verdict::Resend;
    } else if (others.empty()) {
      // Its own repeat.
      Show(Sign::Repeat);
      ++ownRepeats_;
    } else if (SameBytes(takenFrame_, frame, length)) {
      Show(Sign::Repeat);
    } else {
      OnOtherFrame(frame, length, now);
    }
    return Verdict::Ignore;
  }
  if (taken_ == Taken::Trusted && pending_.owed > 1 && SameBytes(takenFrame_, frame, length)) {
    // The same bytes again while an earlier copy of the question still owes
    // its reply (a try its caller cut short after the request had gone
    // out): the drive has answered both copies, each once. No sign of a
    // line that sends replies again, and what was taken stands.
    --pending_.owed;
    AddTo(pending_.replies, bytes);
    pending_.repeats = std::min(RepeatCap(pending_.request), pending_.repeats + 1);
    return Verdict::Ignore;
  }
  if (taken_ == Taken::Trusted && pending_.owed > 1) {
    // Other bytes behind it while an earlier copy of the question still owes
    // its reply: the drive has answered both copies, the value having
    // changed between them (a position read of a moving axis). The one taken
    // was the earlier copy's, and this one is judged as this copy's own; no
    // sign of a line that sends replies again.
    --pending_.owed;
    AddTo(pending_.replies, takenFrame_);
    pending_.repeats = std::min(RepeatCap(pending_.request), pending_.repeats + 1);
    auto d = std::find_if(doubtful_.begin(), doubtful_.end(), [&](const auto& x) { return x.first == takenFrame_; });
    if (d != doubtful_.end() && --d->second == 0) doubtful_.erase(d);
    taken_ = Taken::None;
    takenFrame_.clear();
  } else if (taken_ == Taken::Trusted) {
    // Taken on trust, and now a second frame of its shape: the line sends
    // more than one frame a request. What was taken is proven or dropped.
    Show(Sign::Repeat);
    taken_ = Taken::None;
    takenFrame_.clear();
  }
  if (modbusframe::IsRefusal(frame[1])) {
    // A failure either way; the request stays owed unless only it can have
    // sent the refusal.
    taken_ = others.empty() ? Taken::Refusal : Taken::RefusalShared;
    takenFrame_ = bytes;
    for (size_t i : others)
      if (entries_[i].MayReply(frame, length)) AddTo(entries_[i].seen, bytes);
    return Verdict::Accept;
  }
  if (fence_ && !others.empty() && std::all_of(others.begin(), others.end(), [&](size_t i) {
        return entries_[i].request == pending_.request;
      })) {
    // A fence's answer, perhaps to an earlier copy of it, or a repeat of an
    // earlier copy's answer. Once more such frames came than those repeats
    // can account for, one is the answer of a copy still owed (or of this
    // one): the drive has moved past everything sent before that copy.
    // On a line that has shown no repeat, one of them at most is a copy
    // (the line's first), and on a clean one only of an answer a copy can
    // reach (see below).
    int budget = 0;
    size_t firstOwed = entries_.size();
    for (size_t i : others) {
      if (entries_[i].MayReply(frame, length)) firstOwed = std::min(firstOwed, i);
      else if (Doubtful() || seq_ - entries_[i].seq <= kHeldUpReach) budget += entries_[i].repeats;
    }
    if (!RepeatsLikely()) budget = std::min(budget, 1);
    auto it = std::find_if(doubtful_.begin(), doubtful_.end(), [&](const auto& d) { return d.first == bytes; });
    if (it == doubtful_.end()) it = doubtful_.insert(doubtful_.end(), {bytes, 0});
    if (++it->second <= budget) return Verdict::Resend;
    taken_ = firstOwed == entries_.size() ? Taken::Proven : Taken::Fence;
    takenFrame_ = bytes;
    settleEnd_ = firstOwed;
    return Verdict::Accept;
  }
  if (others.empty() && RepeatBudget(frame, length) == 0) {
    // Only this request can have sent it. Frames held in doubt before it
    // were repeats after all.
    if (!doubtful_.empty()) Show(Sign::Repeat);
    for (const auto& d : doubtful_) UseRepeats(d.first, d.second);
    doubtful_.clear();
    // There before its request could have been heard, and yet its own: the
    // port carries bytes without line time, so the timing of a frame tells
    // nothing. (A reply merely sooner than line time allows may be a paced
    // line's bytes handed over in a burst; it proves nothing of the sort.)
    // Only the reply of a question asked once says so: with copies sent, it
    // may be the answer to an earlier one.
    if (unheard && pending_.copies == 1) noLineTime_ = true;
    taken_ = Taken::Proven;
    takenFrame_ = bytes;
    return Verdict::Accept;
  }
  if (othersOwe && !others.empty()) {
    // An earlier request's reply, perhaps (the fences settle these first).
    for (size_t i : others)
      if (entries_[i].MayReply(frame, length)) AddTo(entries_[i].seen, bytes);
    return Verdict::Ignore;
  }
  // A reply that another question's repeat may have sent is never taken on
  // trust: the line's first repeat, held up past the next request of its
  // shape, would pass for that request's answer however it is timed. On a
  // line that has shown a late reply, an echo or a repeat, that is any
  // reply on the books; on a clean one, a reply to one of the last
  // kHeldUpReach requests (a copy held up is still ahead of every reply
  // behind the next one). (An earlier copy's answer to the same question
  // differs only by when it was asked.)
  // A register read is asked in another shape (see CrossCheck), which costs
  // one exchange and books nothing that later reads must outnumber. Where no
  // other shape carries the answer, a fence is asked behind it (see
  // AskPastAFence); on a line that has shown no repeat a copy is the line's
  // first, one at most, so a second frame with these bytes in the try is
  // its answer. (The very same write answered before is not sent again in
  // its try, see HoldForProof: its answer is taken as before.)
  const bool inDoubt = Doubtful();
  const bool copyCanReach = std::any_of(others.begin(), others.end(), [&](size_t i) {
    return entries_[i].request != pending_.request && (inDoubt || seq_ - entries_[i].seq <= kHeldUpReach);
  });
  const bool crossChecked = copyCanReach && CrossCheck(pending_.request).has_value();
  const bool sameWriteAnswered = !RepeatsPerCopy(pending_.request) && AnsweredOnTheBooks(pending_.request);
  const bool noShape = copyCanReach && !crossChecked && !RepeatsLikely() && !sameWriteAnswered;
  // Only repeats of earlier replies with the very same bytes can have sent
  // it besides this request. Once more of them came than those repeats can
  // account for, one is this request's.
  auto it = std::find_if(doubtful_.begin(), doubtful_.end(), [&](const auto& d) { return d.first == bytes; });
  if (it == doubtful_.end()) it = doubtful_.insert(doubtful_.end(), {bytes, 0});
  if (++it->second > RepeatBudget(frame, length) || (noShape && it->second > 1)) {
    if (firstEarly && pending_.copies == tryCopies_ && !RepeatsLikely() && !historyUnknown_ &&
        !afterSharedRefusal &&
        std::all_of(others.begin(), others.end(), [&](size_t i) { return entries_[i].request == pending_.request; })) {
      // All there sooner than a reply to the try's first copy can be (the
      // first of them is why it was asked again), and more of them than the
      // earlier replies' repeats can account for: on a line with line time
      // none could be an answer, so the port carries bytes without it (a
      // pseudo-terminal whose first replies a busy machine held up past
      // line time, so that their timing did not tell). On a line that has
      // shown no repeat each of them answered a copy sent in this try, as
      // they would have been taken at once had that been known: none of
      // those copies is left owed to stand in the way of the next read of
      // its length.
      noLineTime_ = true;
      pending_.owed -= std::min(it->second, pending_.owed) - 1;
      taken_ = Taken::Proven;
      takenFrame_ = bytes;
      return Verdict::Accept;
    }
    // At most one of them for each copy still owed was an answer to this
    // question, and some may be the repeats of its own earlier answers; the
    // others were repeats of earlier replies.
    if (RepeatsPerCopy(pending_.request)) {
      UseRepeatsOldestFirst(bytes, it->second - pending_.owed - pending_.repeats);
      DropSpent();
    }
    taken_ = Taken::Proven;
    takenFrame_ = bytes;
    return Verdict::Accept;
  }
  if (!crossChecked && !noShape && !RepeatsLikely() && (!early || noLineTime_) && !afterSharedRefusal) {
    // A clean single-master line sends one reply per request, and this one
    // came no sooner than the request's own can.
    taken_ = Taken::Trusted;
    takenFrame_ = bytes;
    return Verdict::Accept;
  }
  if (!crossChecked && !RepeatsLikely() && early && pending_.owed > 1 && !afterSharedRefusal) {
    // Sooner than this copy's reply can be, while an earlier copy of the
    // question (a try cut short once its request had gone out) still owes
    // its reply: that copy's answer, on a line that has shown no repeat. The
    // try waits on for its own, which is judged as if this one had come
    // between the requests.
    if (--it->second == 0) doubtful_.erase(it);
    --pending_.owed;
    AddTo(pending_.replies, bytes);
    pending_.repeats = std::min(RepeatCap(pending_.request), pending_.repeats + 1);
    return Verdict::Ignore;
  }
  // Where no other shape carries its answer, a fence goes behind it; a
  // frame sooner than a reply can be is not its answer, and it is asked
  // again instead, as is a question with an earlier copy still owed (two
  // frames behind may then be the copies' answers).
  fenceBehind_ = noShape && pending_.owed == 1 && (!early || noLineTime_) && !afterSharedRefusal;
  if (fenceBehind_) fenceCandidate_ = bytes;
  askInAnotherShape_ = crossChecked;
  return Verdict::Resend;
}

std::optional<std::vector<uint8_t>> ReplyMatcher::FencedAnswer(bool fenceAnswered) {
  const Fenced f = std::move(fenced_);
  fenced_ = Fenced{};
  if (!f.active || !fenceAnswered) return std::nullopt;
  if (f.behind.empty()) return f.candidate;
  if (std::any_of(f.behind.begin(), f.behind.end(), [](const Bytes& b) { return b.empty(); })) return std::nullopt;
  if (f.behind.size() == 1) {
    const Bytes& behind = f.behind.front();
    if (behind == f.candidate) return behind;
    const bool mayBeCopy = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return e.request != f.request && Holds(e.replies, behind.data(), behind.size());
    });
    if (!mayBeCopy) {
      // The frame in doubt was a copy held up ahead of its answer.
      Show(Sign::Repeat);
      return behind;
    }
  }
  Show(Sign::Repeat);
  return std::nullopt;
}

ReplyMatcher::Verdict ReplyMatcher::OnFrame(const uint8_t* frame, size_t length, bool early, Clock::time_point now,
                                            bool unheard, bool firstEarly) {
  lastActivity_ = now;
  ++framesInPass_;
  if (fenced_.active && length >= 2 && Answers(fenced_.request, frame, length) &&
      !(hasPending_ && Answers(pending_.request, frame, length)) && fenced_.behind.size() < 4) {
    // A damaged one is kept as nothing: it tells nothing, and leaves the
    // answer untold.
    if (Intact(frame, length)) fenced_.behind.emplace_back(frame, frame + length);
    else fenced_.behind.emplace_back();
  }
  if (proof_.active && length >= 2 && Intact(frame, length) && Answers(proof_.request, frame, length) &&
      !(hasPending_ && Answers(pending_.request, frame, length))) {
    // Its answer, its repeat or an earlier reply's: counted, and nothing
    // taken off the books meanwhile (the count stands for these frames).
    CountHeld(frame, length);
    for (Entry& e : entries_)
      if (e.seq == proof_.seq && e.owed > 0) AddTo(e.seen, Bytes(frame, frame + length));
    return Verdict::Ignore;
  }
  const bool forPending = hasPending_ && Answers(pending_.request, frame, length);
  if (!Intact(frame, length)) {
    // Damaged frames say nothing about who sent them.
    return forPending && taken_ == Taken::None ? Verdict::Damaged : Verdict::Ignore;
  }
  if (forPending) return OnPendingFrame(frame, length, early, now, unheard, firstEarly);
  OnOtherFrame(frame, length, now);
  return Verdict::Ignore;
}
