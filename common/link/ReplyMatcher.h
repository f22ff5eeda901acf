#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// Decides which request a received frame can be the reply of.
//
// The drive answers requests in the order they came, each with at most one
// reply and at most one repeat of that reply, after any delay; replies may
// also be lost, damaged or surrounded by noise. Only the frame itself tells
// what it answers: its station and function code, the byte count of a read,
// the address and value or count echoed by a write. So every request that
// may still cause a frame stays on the books:
// - a try that ended without its reply owes one, however long it comes late;
// - a try whose reply was taken may still see that reply repeated.
// An entry is closed only when a frame that no earlier request can have
// caused arrives (the drive has moved past it), when its one repeat came,
// or when it went out longer ago than kOwedHorizon (a reply comes within
// that time or never).
// A frame is taken for the pending request only when every request that
// could have caused it asks the same question (the very same request bytes).
// Two kinds of frame are taken in spite of a possible repeat: a refusal
// (taken as a refusal, a failure either way) and, on a port that has not
// shown a drive repeating a reply on its own, a block reply that came no
// sooner than a reply to the pending request can (a single-master line
// sends one reply per request sent; see OnFrame).
//
// Not thread-safe: the master calls it under its receiver lock.
class ReplyMatcher {
 public:
  enum class Verdict {
    Ignore,   // not the pending request's reply (noise, or owed to another try)
    Accept,   // the pending request's answer
    Damaged,  // looks like the pending request's reply but fails its CRC or sum
    Resend,   // could be a repeat of the previous reply: send the request again
  };

  static constexpr std::chrono::milliseconds kOwedHorizon{3000};

  // Whether `request` (without its CRC) needs a fence first: a reply owed to
  // a different request would look like its own.
  bool NeedsFence(const std::vector<uint8_t>& request) const;
  // The requests (without their CRC) that can fence `request`, best first:
  // the two device queries, then reads of one to four registers at the
  // request's own register and at the device type, each one whose answer
  // no entry in the way can send, so that it shows the drive has moved past
  // them all. Empty when none is free.
  std::vector<std::vector<uint8_t>> FenceCandidates(const std::vector<uint8_t>& request) const;
  // The first of them (for tests).
  std::optional<std::vector<uint8_t>> ChooseFence(const std::vector<uint8_t>& request) const;
  // Drops the entries whose last copy went out more than kOwedHorizon ago.
  void Expire(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

  // A request goes out (without its CRC); frames are matched against it
  // until End.
  void Begin(std::vector<uint8_t> request);
  // The pending request went out again: the earlier copy owes a reply too.
  void Resent();
  // One whole frame as the splitter cut it (CRC or sum included). `early`:
  // it was all there sooner than a reply to the pending request can be (its
  // line time after the request's own), so it is an earlier one's.
  Verdict OnFrame(const uint8_t* frame, size_t length, bool early = false);
  // The pending try is over, taken or not.
  void End();

  bool HasPending() const { return hasPending_; }
  // Requests that may still cause a frame (for tests).
  size_t Outstanding() const { return entries_.size(); }
  size_t OwedReplies() const;
  // Whether the drive has been seen sending a reply again on its own (then
  // every frame that may be a repeat is asked again).
  bool RepeatsShown() const { return repeatsShown_; }

  // Whether `frame` has the shape of a reply to `request`: same station and
  // function code (or its exception form); a read's byte count, a write's
  // echoed address and value or count.
  static bool Answers(const std::vector<uint8_t>& request, const uint8_t* frame, size_t length);
  // CRC (or, for block frames, sum and header) holds.
  static bool Intact(const uint8_t* frame, size_t length);

 private:
  // One request, or copies of one question sent one after the other.
  struct Entry {
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;  // empty: replies are owed; else only a repeat of these bytes may come
    int copies = 1;
    int frames = 2;  // frames it may still send: a reply and its repeat per copy
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();  // its last copy went out
    bool Matches(const uint8_t* frame, size_t length) const;
  };
  // Appends a request owing its reply; a copy of the question just before
  // it joins that entry.
  void AddOwed(const std::vector<uint8_t>& request);
  static bool ShapesOverlap(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
  // Whether `fence` settles everything in the way of `request`.
  bool Fits(const std::vector<uint8_t>& fence, const std::vector<uint8_t>& request) const;
  // A frame came from one of the entries at `origins` (ascending): the ones
  // before the first cannot send anything any more.
  void Discharge(const std::vector<size_t>& origins, const uint8_t* frame, size_t length);

  std::deque<Entry> entries_;
  std::vector<uint8_t> pending_;
  bool hasPending_ = false;
  bool accepted_ = false;
  bool acceptedAlone_ = false;  // no other request could have sent the taken reply
  std::vector<uint8_t> acceptedFrame_;
  bool repeatsShown_ = false;
  uint8_t station_ = 1;  // of the last request
};
