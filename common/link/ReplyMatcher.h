#pragma once
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// Decides which request a received frame can be the reply of.
//
// The drive answers requests in the order they came, each with at most one
// reply, after any delay; a line (a buffering gateway, a radio link, a
// repeater) may send a reply once more, behind later requests; replies may
// also be lost, damaged or surrounded by noise. Only the frame itself tells
// what it answers: its station and function code, the byte count of a read,
// the address and value or count echoed by a write. So every request that
// may still cause a frame stays on the books, answered or not:
// - a try that ended without its reply owes one, however late it comes; a
//   later request's own reply shows that it came (one of the frames of its
//   shape seen meanwhile) or was lost. So does a try its caller cut short
//   once its request had gone out: the same question asked right after it
//   gets an answer for each copy, and the cut copy's comes first;
// - a request whose reply came may still see those bytes repeated (a read
//   once for each copy sent), within the repeat window: twice the longest
//   lag (in requests) a repeat has shown on the port, at least
//   kMinRepeatWindow. A lag is learned only from a frame with the bytes of
//   a reply whose repeats were given up, never guessed from a frame the
//   books cannot place.
// Everything is forgotten once the line has been quiet (nothing asked,
// nothing received) for the horizon: the longest delay the port has shown
// and half again, at least kMinHorizon.
//
// A frame is taken for the pending request only when no other request on
// the books can have sent it; when the only others are repeats of replies
// with the very same bytes, it is taken once more such frames came than
// those repeats can account for (the request is asked again meanwhile; a
// write that may be the very same write's repeat is not: it is held, and
// the frames that come while other requests go out decide, see
// HoldForProof).
// On a port that has shown no repeat, no late reply and no echo since it
// was opened, an equal reply that came no sooner than the request's own can
// is its own (a single-master line sends one reply per request): it reads
// at line speed. (On a port that has shown a reply of its own sooner than
// line time allows, a pseudo-terminal, timing tells nothing and is not
// asked.) A register read's answer with the bytes of a reply to one of the
// last kHeldUpReach other requests (once the port shows any of these, of
// any reply on the books) is asked in another shape where the drive has a
// register beside its own (see CrossCheck): the first repeat a line sends
// may be held up until the next request of the same shape has gone out, and
// then nothing in its bytes or its timing tells it from that request's
// answer. Where no other shape carries the answer (a block, a 32-bit write,
// a read with no register beside it), a fence is asked behind it and the
// frames before the fence's answer tell (see AskPastAFence). Once the port
// shows a repeat it proves every other such reply by count until it has
// been clean for kCleanExchanges exchanges; both turns are written to the
// debug output.
// A refusal is taken as one even when another request may have sent it (a
// failure either way); the request then stays owed.
//
// Not thread-safe: the master calls it under its receiver lock.
class ReplyMatcher {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Verdict {
    Ignore,   // not the pending request's reply (noise, or another request's)
    Accept,   // the pending request's answer
    Damaged,  // looks like the pending request's reply but fails its CRC or sum
    Resend,   // may be another request's repeat: drop what was taken and ask again
    Drop,     // what was taken on trust is not the answer after all: wait on
  };

  static constexpr std::chrono::milliseconds kMinHorizon{3000};
  static constexpr uint64_t kMinRepeatWindow = 8;
  static constexpr int kCleanExchanges = 200;
  static constexpr std::chrono::milliseconds kDefaultReplyTime{200};
  // Requests after opening during which a reply taken on trust waits for
  // the line's next chance to send another frame: a line that sends every
  // reply again (with the reply of a request a few later, ahead of it) shows
  // it within these, and until it has, its first repeat would pass for the
  // reply it comes ahead of.
  static constexpr uint64_t kNewPortRequests = 32;
  // Requests back that a reply's first copy can reach on a line that has
  // shown nothing: a copy held up on its way (a busy sender, an adapter's
  // latency timer) stays in the line's order, so it comes ahead of the next
  // request's reply or right behind it, never behind a later one.
  static constexpr uint64_t kHeldUpReach = 2;

  // Whether `request` (without its CRC) needs a fence first: a reply owed to
  // a different request, or to an earlier copy of it with others between,
  // would look like its own.
  bool NeedsFence(const std::vector<uint8_t>& request) const;
  // The requests (without their CRC) that can fence `request`, best first:
  // the two device queries (while the port answers them), then reads of one
  // to four registers at the request's own register and at the device
  // type, and the last reads the peer answered with data, each one whose
  // answer no owed request can send, so that it shows the drive has moved
  // past every owed request. Empty when none is free.
  std::vector<std::vector<uint8_t>> FenceCandidates(const std::vector<uint8_t>& request) const;
  // When none is free: the same kinds of fence whose only obstacle is their
  // own earlier copies still owed (a drive that stopped for a while lost every
  // fence sent meanwhile), then the reads on the books whose only obstacle
  // is their own copies. An answer is taken for the first copy still owed
  // and settles what was sent before it; asked again, each answer settles
  // the books up to the next copy, until the way is clear.
  std::vector<std::vector<uint8_t>> CatchUpFences(const std::vector<uint8_t>& request) const;
  // The first of them (for tests).
  std::optional<std::vector<uint8_t>> ChooseFence(const std::vector<uint8_t>& request) const;
  // A register read whose answer an earlier reply's repeat may have sent is
  // asked in another shape that holds its registers: with one to three more
  // after them, or else with one or two more before them (the drive refused
  // a read of the one after), the first such read that fits as a fence and
  // has no copy owed (an answer to an earlier copy would hold older
  // values). None when the drive has no register on either side, or none
  // fits.
  std::optional<std::vector<uint8_t>> CrossCheck(const std::vector<uint8_t>& request) const;
  // Closes the books once the line has been quiet for the horizon.
  void Expire(Clock::time_point now = Clock::now());
  // Something went out or came in: the line is not quiet.
  void Touch(Clock::time_point now = Clock::now()) { lastActivity_ = now; }
  std::chrono::milliseconds Horizon() const;
  // The port was opened: nothing learned of the line before holds.
  void Reset();
  // The port hands back what is sent.
  void NoteEcho();
  // The peer does not answer device queries: they are no fences.
  void SetDeviceQueries(bool on) { deviceQueries_ = on; }

  // A request goes out (without its CRC); frames are matched against it
  // until End.
  // `fence`: only the order its answer proves matters, not its data (an
  // answer to an earlier copy of it still proves what came before that).
  // `replyTime`: how long its reply may take; one that comes later (its
  // try over) is late.
  void Begin(std::vector<uint8_t> request, Clock::time_point now = Clock::now(), bool fence = false,
             std::chrono::milliseconds replyTime = kDefaultReplyTime);
  // The pending request went out again.
  void Resent(Clock::time_point now = Clock::now());
  // One whole frame as the splitter cut it (CRC or sum included). `early`:
  // it was all there sooner than a reply to the pending request can be (its
  // line time after the request's own). `unheard`: it was all there before
  // the request itself could have reached the peer, which only a port
  // without line time (a pseudo-terminal) can do. `firstEarly`: it was all
  // there sooner than a reply to the try's first copy can be (as `early`
  // until the request is asked again).
  Verdict OnFrame(const uint8_t* frame, size_t length, bool early = false, Clock::time_point now = Clock::now(),
                  bool unheard = false, bool firstEarly = false);
  // The pending try is over, taken or not.
  void End();

  // The pending try's answer may be an earlier reply's repeat, and its
  // request must not go out again (a write sent twice is done twice): at
  // its end it stays owed, and the frames of its shape that come while
  // other requests go out decide (see ProofOutcome).
  void HoldForProof() { holdForProof_ = true; }
  // Whether this very request (without its CRC) may still cause a frame.
  bool OnTheBooks(const std::vector<uint8_t>& request) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.request == request; }) ||
           (proof_.active && proof_.request == request);
  }
  // Whether this very request was answered and may still be repeated, or
  // is held for proof.
  bool AnsweredOnTheBooks(const std::vector<uint8_t>& request) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.request == request && e.owed == 0 && e.repeats > 0; }) ||
           (proof_.active && proof_.request == request);
  }
  enum class Proof {
    None,    // nothing held
    Open,    // not told yet
    Taken,   // more frames with its answer's bytes came than repeats can account for: its answer
    Refused, // the same for a refusal
  };
  // Where the held request stands; with Taken or Refused the frame, and the
  // books are settled as for an answer taken in its try.
  Proof ProofOutcome(std::vector<uint8_t>* frame);
  // The held request's try is over, not told: it stays owed. Its count
  // goes on while only fences and tries of the same question go out (a try
  // of it again adds its frames), and ends when another request goes out or
  // the line has been quiet for the horizon.
  void ParkProof(Clock::time_point now = Clock::now()) {
    if (proof_.active) proof_.last = now;
  }

  bool HasPending() const { return hasPending_; }
  // The pending register read's answer is in doubt and is to be asked in
  // another shape (CrossCheck) rather than by sending it again.
  bool AskInAnotherShape() const { return hasPending_ && askInAnotherShape_; }
  // The pending try's answer is in doubt and no other request shape carries
  // it (a block; a 32-bit write, whose echo names only its registers; a
  // read with no register beside it): a fence is asked behind it rather
  // than the request again (a write sent twice is done twice, a block costs
  // its whole frame), and FencedAnswer tells its answer.
  bool AskPastAFence() const { return hasPending_ && fenceBehind_; }
  // Once the fence asked behind such a try has been answered (or given up
  // on: call it anyway, it closes the watch): its answer. The drive answers
  // in order, so the request's own answer came before the fence's; a copy
  // held up comes ahead of it or right behind it, and a line that has shown
  // no repeat sends one at most. Of the frame in doubt and a frame of the
  // request's shape behind it, that is the one no other request's reply has
  // the bytes of (either, when they are equal). None when the frames do not
  // tell (both may be copies, or more came) or the fence went unanswered.
  // (A copy in the place of an answer the drive never sent, the line's
  // first repeat and a lost request at once, is beyond what they tell.)
  std::optional<std::vector<uint8_t>> FencedAnswer(bool fenceAnswered);
  // The pending try's answer was taken on trust on a port opened a short
  // while ago: the requester listens for the line's next chance before it
  // takes it (a frame of its shape behind it withdraws the trust).
  // So is an answer the books alone prove while the line's history is
  // unknown (see historyUnknown_).
  bool TrustNeedsQuiet() const {
    return hasPending_ && seq_ - openedSeq_ <= kNewPortRequests &&
           (taken_ == Taken::Trusted || (historyUnknown_ && taken_ == Taken::Proven));
  }
  // The line may still hold frames from before the port was opened (see
  // historyUnknown_).
  bool HistoryUnknown() const { return historyUnknown_; }
  // Requests that may still cause a frame, and of them those that owe
  // their reply (for tests).
  size_t Outstanding() const { return entries_.size(); }
  size_t OwedReplies() const;
  // Whether the line has sent a reply again since the port was opened.
  bool RepeatsShown() const { return repeatsShown_; }
  // Whether equal replies are proven rather than trusted.
  bool Doubtful() const { return doubtShown_ && cleanRun_ < kCleanExchanges; }
  // Whether a frame with an earlier reply's bytes may be its repeat: the
  // line has sent replies again and has not been clean since. (Late replies
  // alone are settled by fences; they send no frame twice.)
  bool RepeatsLikely() const { return repeatsShown_ && Doubtful(); }

  // Whether `frame` has the shape of a reply to `request`: same station and
  // function code (or its exception form); a read's byte count, a write's
  // echoed address and value or count.
  static bool Answers(const std::vector<uint8_t>& request, const uint8_t* frame, size_t length);
  // CRC (or, for block frames, sum and header) holds.
  static bool Intact(const uint8_t* frame, size_t length);

 private:
  using Bytes = std::vector<uint8_t>;
  // One request, or copies of one question sent one after the other.
  struct Entry {
    Bytes request;
    int copies = 1;
    int owed = 0;               // replies not yet placed
    std::vector<Bytes> replies; // bytes its repeats may carry
    int repeats = 0;            // repeats that may still come
    std::vector<Bytes> seen;    // frames of its shape that came while it was owed
    Clock::time_point last{};   // its last copy went out
    Clock::time_point due{};    // a reply later than this is late
    uint64_t seq = 0;           // request number of its last copy
    bool MayReply(const uint8_t* frame, size_t length) const;
    bool MayRepeat(const uint8_t* frame, size_t length) const;
  };
  enum class Sign { Repeat, Late, Echo };

  static bool ShapesOverlap(const Bytes& a, const Bytes& b);
  // Index one past the last owed entry that stands in the way of `request`.
  size_t BlockingEnd(const Bytes& request) const;
  // `catchUp`: its own owed copies may stand anywhere (see CatchUpFences).
  bool Fits(const Bytes& fence, const Bytes& request, bool catchUp = false) const;
  std::vector<Bytes> Candidates(const Bytes& request, bool catchUp) const;
  // Every owed entry before `end` has had its reply or lost it.
  void SettleOwedBefore(size_t end);
  void DropSpent();
  void Show(Sign sign);
  // A reply of `e` came after its try: late only when past its reply time
  // (a try cut short by its caller is no sign of the line).
  void ShowIfLate(const Entry& e, Clock::time_point now);
  bool MayRepeatHere(const Entry& e, const uint8_t* frame, size_t length) const;
  uint64_t RepeatWindow() const;
  Verdict OnPendingFrame(const uint8_t* frame, size_t length, bool early, Clock::time_point now, bool unheard,
                         bool firstEarly);
  Verdict MatchPendingFrame(const uint8_t* frame, size_t length, bool early, Clock::time_point now, bool unheard,
                            bool firstEarly);
  void OnOtherFrame(const uint8_t* frame, size_t length, Clock::time_point now);
  // Repeats of earlier replies that may carry these bytes.
  int RepeatBudget(const uint8_t* frame, size_t length) const;
  // `count` repeats with these bytes came: off the books of the one entry
  // that can have sent them.
  void UseRepeats(const std::vector<uint8_t>& bytes, int count);
  // `count` frames with these bytes were repeats, of whichever entries (but
  // the one at `skip`); DropSpent is the caller's.
  void UseRepeatsOldestFirst(const std::vector<uint8_t>& bytes, int count, size_t skip = SIZE_MAX);

  std::deque<Entry> entries_;
  // Answered requests whose repeats were given up when the window passed,
  // the last few: a frame with their bytes shows how late a repeat can come.
  struct PastWindow {
    std::vector<Bytes> replies;
    uint64_t seq = 0;
  };
  static constexpr size_t kPastWindowKept = 32;
  std::deque<PastWindow> pastWindow_;

  // A request held for proof: every frame of its shape since it went out,
  // by bytes, and the repeats of earlier replies that could have sent them
  // when the first came. A request never answered sees no more of them than
  // those repeats; one more shows it was answered (its own repeat, if it
  // comes, only adds to that).
  struct HeldCount {
    Bytes bytes;
    int frames = 0;
    int budget = 0;
  };
  struct HeldProof {
    bool active = false;
    Bytes request;
    uint64_t seq = 0;
    std::vector<HeldCount> counts;
    int tries = 0;             // tries of it held
    Clock::time_point last{};  // its last try ended
  };
  HeldProof proof_;
  bool holdForProof_ = false;
  void CountHeld(const uint8_t* frame, size_t length, int seen = 1);

  // The pending try.
  Entry pending_;
  bool hasPending_ = false;
  enum class Taken { None, Proven, Trusted, Refusal, RefusalShared, Fence } taken_ = Taken::None;
  Bytes takenFrame_;
  std::vector<std::pair<Bytes, int>> doubtful_;  // frames of its shape another's repeat may have sent
  bool signInTry_ = false;
  int ownRepeats_ = 0;  // repeats of its taken reply seen
  int tryCopies_ = 0;   // copies sent in this try
  std::vector<Bytes> suspects_;  // frames of its shape that the books cannot account for
  bool fence_ = false;
  size_t settleEnd_ = 0;  // a fence's answer settles the books up to here
  bool askInAnotherShape_ = false;
  bool fenceBehind_ = false;
  Bytes fenceCandidate_;  // the frame in doubt when fenceBehind_ was set
  // A request whose answer is in doubt, watched until the fence behind it
  // is answered: the frames of its shape that came after its try.
  struct Fenced {
    bool active = false;
    Bytes request;
    Bytes candidate;
    std::vector<Bytes> behind;
  };
  Fenced fenced_;
  Clock::duration replyTime_{kDefaultReplyTime};

  // The port.
  uint64_t seq_ = 0;
  uint64_t openedSeq_ = 0;  // seq_ when the port was opened
  Clock::time_point lastActivity_ = Clock::now();
  Clock::time_point closedAt_{};  // activity before the books were last closed by quiet
  Clock::duration longestDelay_{0};
  uint64_t longestLag_ = 0;
  bool repeatsShown_ = false;
  bool doubtShown_ = false;
  int cleanRun_ = 0;
  bool deviceQueries_ = true;
  bool noLineTime_ = false;
  std::vector<Bytes> answeredReads_;  // the last reads the peer answered with data
  std::vector<Bytes> refusedFences_;  // fences the peer refused since the port was opened  // a reply proven its own came sooner than line time allows
  uint8_t station_ = 1;
  // A port opened afresh: the line may still hold replies to requests asked
  // before (by this link or another master), which the books never saw, and
  // it sends them with the first requests, with their replies' shape. Until
  // a try has seen nothing but its own answer, or kNewPortRequests have gone
  // out, an answer that only the books prove waits for the line's next
  // chance, and two frames of its shape in one pass are neither taken.
  bool historyUnknown_ = true;
  int framesInPass_ = 0;  // frames since the pending request (or its last copy) went out
};
