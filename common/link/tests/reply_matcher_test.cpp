// Which request a frame is taken for, over scripted sequences of requests
// and frames: late, lost, repeated and damaged replies, noise, and the
// fences that settle a line whose owed replies could pass for another's.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "CModbusRTU2.h"
#include "PtyDrive.h"
#include "ReplyMatcher.h"

using Bytes = std::vector<uint8_t>;
using V = ReplyMatcher::Verdict;

namespace {

Bytes Bare(Bytes framed) {
  framed.resize(framed.size() - 2);
  return framed;
}
Bytes Read(uint16_t reg, uint16_t count = 1) { return Bare(BuildRequest8(1, 0x03, reg, count)); }
Bytes Write(uint16_t reg, uint16_t value) { return Bare(BuildRequest8(1, 0x06, reg, value)); }
Bytes Write32(uint16_t reg, uint32_t value) { return Bare(BuildWrite32Request(1, reg, value, 0)); }
Bytes Block(uint16_t index) { return Bare(BuildBlockReadRequest(1, index)); }

Bytes WithCrc(Bytes f) { return PtyDrive::WithCrc(std::move(f)); }
Bytes Words(std::vector<uint16_t> words) { return PtyDrive::Reply03(1, std::move(words)); }
Bytes Echo(const Bytes& request) { return WithCrc(Bytes(request.begin(), request.begin() + 6)); }
Bytes Exception(uint8_t fc, uint8_t code) { return WithCrc({1, static_cast<uint8_t>(fc | 0x80), code}); }
Bytes BlockReply(uint8_t fill) { return PtyDrive::Frame7B(1, 0, fill); }
Bytes Damage(Bytes f) {
  f.back() ^= 0x5A;
  return f;
}
Bytes Label() {
  Bytes f{1, 0x45, 32};
  f.resize(35, 0x11);
  return WithCrc(f);
}
Bytes Status() { return WithCrc({1, 0x45, 2, 0x03, 0x00}); }

// One step of a script: a request goes out (and is answered or given up by
// the frames after it), or a frame arrives between requests.
struct Step {
  enum Kind { Send, Frame, Resend, End } kind;
  Bytes bytes;
  V expect = V::Ignore;  // for Frame
  bool early = false;    // the frame was all there sooner than a reply to the pending request can be
  bool unheard = false;  // ... and before the request itself could have reached the peer
  bool firstEarly = false;  // sooner than a reply to the try's first copy can be
};
Step Send(Bytes request) { return {Step::Send, std::move(request)}; }
Step Got(Bytes frame, V expect) { return {Step::Frame, std::move(frame), expect}; }
Step GotEarly(Bytes frame, V expect) { return {Step::Frame, std::move(frame), expect, true}; }
Step GotUnheard(Bytes frame, V expect) { return {Step::Frame, std::move(frame), expect, true, true}; }
Step GotEarlyForTheFirstCopy(Bytes frame, V expect) { return {Step::Frame, std::move(frame), expect, true, false, true}; }
Step Again() { return {Step::Resend, {}}; }
Step Done() { return {Step::End, {}}; }

// Two reads of other registers with values of their own: a copy of a reply
// before them can no longer reach the request after them on a clean line.
std::vector<Step> TwoOthers() {
  std::vector<Step> steps;
  for (uint16_t i = 0; i < ReplyMatcher::kHeldUpReach; ++i)
    for (Step step : {Send(Read(0x1200 + i)), Got(Words({static_cast<uint16_t>(0x5200 + i)}), V::Accept), Done()})
      steps.push_back(std::move(step));
  return steps;
}
std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b, const std::vector<Step>& c = {}) {
  a.insert(a.end(), b.begin(), b.end());
  a.insert(a.end(), c.begin(), c.end());
  return a;
}

struct Script {
  const char* what;
  std::vector<Step> steps;
  Bytes next;            // a request sent afterwards
  bool nextNeedsFence;   // whether it must wait for a fence first
};

}  // namespace

TEST(ReplyMatcher, TakesAFrameOnlyWhenNoOtherQuestionCanHaveCausedIt) {
  const Bytes readA = Read(0x1003), readB = Read(0x1006);
  const Script scripts[] = {
      {"a reply on time is taken and closes the books",
       {Send(readA), Got(Words({0x1003}), V::Accept), Done()}, readB, false},
      {"a late reply to another read of the same size is never taken",
       {Send(readA), Done(), Send(readB), Got(Words({0x1003}), V::Ignore), Done()}, readB, true},
      {"a late reply after noise is still owed (noise throws nothing off the books)",
       {Send(readA), Got(Bytes{0xFF, 0x00, 0x01}, V::Ignore), Done(), Send(readB), Got(Words({0x1003}), V::Ignore),
        Done()},
       readB, true},
      {"the late answer to the same question is taken, and its own reply stays owed",
       {Send(readA), Done(), Send(readA), Got(Words({0x1003}), V::Accept), Done()}, readB, true},
      {"a reply of another size says the drive moved past the owed one",
       {Send(readA), Done(), Send(Read(0x0922, 2)), Got(Words({1, 2}), V::Accept), Done()}, readB, false},
      {"a repeat between requests uses up the repeat",
       {Send(readA), Got(Words({0x1003}), V::Accept), Done(), Got(Words({0x1003}), V::Ignore)}, readB, false},
      {"on a clean line an equal reply that came when a reply can, no copy able to reach it, is the request's own",
       Then({Send(readA), Got(Words({7}), V::Accept), Done()}, TwoOthers(),
            {Send(readB), Got(Words({7}), V::Accept), Done()}),
       readA, false},
      {"an equal reply that came sooner than a reply can is asked again, and taken when it comes once more",
       Then({Send(readA), Got(Words({7}), V::Accept), Done()}, TwoOthers(),
            {Send(readB), GotEarly(Words({7}), V::Resend), Again(), Got(Words({7}), V::Accept), Done()}),
       readA, true},
      // A port without line time (a pseudo-terminal) shows itself by a reply
      // of its own there before its request could have been heard; an
      // answer to a question asked twice may have been an earlier copy's.
      {"a reply there before its request could be heard: timing tells nothing on this port",
       Then({Send(Read(0x1100)), GotUnheard(Words({1}), V::Accept), Done()}, TwoOthers(),
            {Send(readA), GotEarly(Words({1}), V::Accept), Done()}),
       readB, false},
      {"an answer to a question asked twice says nothing of when its copy was heard",
       Then({Send(Read(0x1100)), Done(), Send(Read(0x1100)), GotUnheard(Words({1}), V::Accept),
             Got(Words({1}), V::Ignore), Done()},
            TwoOthers(), {Send(readA), GotEarly(Words({1}), V::Resend), Again(), Got(Words({1}), V::Accept), Done()}),
       readB, true},
      // Its first reply held up past line time (a busy machine), the port
      // did not show it; an unanswered query between keeps the question
      // from joining its earlier try.
      {"an equal reply there sooner than a reply can be, asked again and there again before the first copy could "
       "have been answered: the port has no line time, and each copy has its answer",
       {Send(readA), Got(Words({7}), V::Accept), Done(), Send(Bytes{1, 0x45, 0, 0x10, 0, 0x10}), Done(), Send(readA),
        GotUnheard(Words({7}), V::Resend), Again(), GotEarlyForTheFirstCopy(Words({7}), V::Accept), Done()},
       readB, false},
      {"the same, the second frame there only once the first copy could have been answered: the first may have been "
       "a repeat, and a copy stays owed",
       {Send(readA), Got(Words({7}), V::Accept), Done(), Send(Bytes{1, 0x45, 0, 0x10, 0, 0x10}), Done(), Send(readA),
        GotUnheard(Words({7}), V::Resend), Again(), GotEarly(Words({7}), V::Accept), Done()},
       readB, true},
      {"a second frame behind a trusted one: the trust is withdrawn and the other frame decides",
       Then({Send(readA), Got(Words({7}), V::Accept), Done()}, TwoOthers(),
            {Send(readB), Got(Words({7}), V::Accept), Got(Words({9}), V::Accept), Done(), Send(readA),
             Got(Words({7}), V::Accept), Done()}),
       readA, false},
      {"a repeat two requests later is never taken for the later request",
       {Send(Read(0x1100)), Got(Words({1}), V::Accept), Got(Words({1}), V::Ignore), Done(), Send(readA),
        Got(Words({7}), V::Accept), Done(), Send(readB), Got(Words({8}), V::Accept), Done(), Send(Read(0x1009)),
        Got(Words({7}), V::Resend), Got(Words({5}), V::Accept), Done(), Send(readA), Got(Words({8}), V::Resend),
        Got(Words({7}), V::Accept), Done()},
       readB, false},
      {"a different value after a reply closes its repeat",
       {Send(readA), Got(Words({7}), V::Accept), Done(), Send(readB), Got(Words({8}), V::Accept), Done()}, readA,
       false},
      {"a repeat that comes in the same pass as the reply is used up",
       {Send(readA), Got(Words({7}), V::Accept), Got(Words({7}), V::Ignore), Done(), Send(readB),
        Got(Words({7}), V::Accept), Done()},
       readA, false},
      {"a damaged reply ends the try, and its request stays owed",
       {Send(readA), Got(Damage(Words({0x1003})), V::Damaged), Done()}, readB, true},
      {"an exception that may be owed to another read of the same function ends the try as a refusal",
       {Send(readA), Done(), Send(Read(0x0922, 2)), Got(Exception(0x03, 2), V::Accept), Done()}, readB, true},
      {"a refusal equal to the one before is a refusal, not a repeat to ask again",
       {Send(Write(0x2004, 1)), Got(Exception(0x06, 4), V::Accept), Done(), Send(Write(0x2005, 1)),
        Got(Exception(0x06, 4), V::Accept), Done()},
       Write(0x2006, 1), false},
      // A 0x10 answer names only the address and count: the earlier write's
      // repeat has the very bytes of a success.
      {"after a refusal another write may have sent, an earlier write's repeat is not trusted",
       {Send(Write32(0x0960, 5)), Got(Echo(Write32(0x0960, 5)), V::Accept), Done(), Send(Write32(0x0962, 1)), Done(),
        Send(Write32(0x0960, 6)), Got(Exception(0x10, 4), V::Accept), Got(Echo(Write32(0x0960, 5)), V::Resend),
        Again(), Got(Exception(0x10, 4), V::Accept), Done()},
       Write32(0x0960, 7), true},
      {"a standard 5-byte refusal of a multiple write is taken",
       {Send(Write32(0x0960, 1)), Got(Exception(0x10, 4), V::Accept), Done()}, readA, false},
      {"a write echo names its register and value",
       {Send(Write(0x2003, 1)), Done(), Send(Write(0x2003, 2)), Got(Echo(Write(0x2003, 1)), V::Ignore),
        Got(Echo(Write(0x2003, 2)), V::Accept), Done()},
       readA, false},
      {"a late 32-bit write echo to the same register is not taken for a newer value",
       {Send(Write32(0x0960, 1)), Done(), Send(Write32(0x0960, 2)), Got(Echo(Write32(0x0960, 1)), V::Ignore), Done()},
       Write32(0x0960, 3), true},
      {"a late block reply is not taken for the next block",
       {Send(Block(4)), Done(), Send(Block(4)), Got(BlockReply(4), V::Accept), Done(), Send(Block(5)),
        Got(BlockReply(4), V::Ignore), Done()},
       Block(6), true},
      {"a question asked twice may still send a reply and a repeat for each copy (once the drive has repeated)",
       {Send(Block(3)), Got(BlockReply(3), V::Accept), Got(BlockReply(3), V::Ignore), Done(), Send(Block(4)),
        Got(BlockReply(4), V::Accept), Done(), Send(Block(5)), Got(BlockReply(4), V::Resend), Again(),
        Got(BlockReply(5), V::Accept), Done(), Got(BlockReply(5), V::Ignore), Got(BlockReply(5), V::Ignore)},
       Block(6), true},
      {"a block reply equal to one that no copy can reach is the block's own on a drive that has not repeated",
       Then({Send(Block(4)), Got(BlockReply(0), V::Accept), Done()}, TwoOthers(),
            {Send(Block(5)), Got(BlockReply(0), V::Accept), Done()}),
       Block(7), false},
      {"a block reply equal to the one before that came sooner than a reply can is asked again",
       {Send(Block(4)), Got(BlockReply(0), V::Accept), Done(), Send(Block(5)), GotEarly(BlockReply(0), V::Resend),
        Again(), Got(BlockReply(0), V::Accept), Done()},
       Block(6), true},
      {"a repeat between requests is remembered: later equal block replies are asked again",
       {Send(Block(4)), Got(BlockReply(0), V::Accept), Done(), Got(BlockReply(0), V::Ignore), Send(Block(5)),
        Got(BlockReply(0), V::Accept), Done(), Send(Block(6)), Got(BlockReply(0), V::Resend), Again(),
        Got(BlockReply(0), V::Accept), Done()},
       Block(7), true},
      // A read asked twice in its try, both answers there before it was
      // taken (the second copy stays owed until a fence's answer): each may
      // come again, and another read of the same length must outnumber all
      // of them.
      {"every copy of a read the count proof sent may send a repeat",
       {Send(Read(0x1009)), Got(Words({9}), V::Accept), Done(), Got(Words({9}), V::Ignore), Send(Read(0x1000)),
        Got(Words({7}), V::Accept), Done(), Send(readA), Got(Words({7}), V::Resend), Again(),
        Got(Words({7}), V::Accept), Done(), Send(Bytes{1, 0x45, 0, 0x10, 0, 0x10}), Got(Label(), V::Accept), Done(),
        Send(Read(0x1007)),
        Got(Words({7}), V::Resend), Again(), Got(Words({7}), V::Resend), Again(), Got(Words({7}), V::Resend),
        Again(), Got(Words({8}), V::Accept), Done()},
       Read(0x1008), true},
      {"late answers to two copies of a read are both theirs, not the next read's",
       {Send(readA), Again(), Done(), Send(readB), Done(), Got(Words({7}), V::Ignore), Got(Words({7}), V::Ignore)},
       Read(0x1007), true},
      {"a block reply with a bad sum is damaged",
       {Send(Block(4)), Got(Damage(BlockReply(4)), V::Damaged), Done()}, Block(5), true},
      {"the fence's answer closes everything sent before it",
       {Send(readA), Done(), Send(Bytes{1, 0x45, 0, 0x10, 0, 0x10}),
        Got(Words({0x1003}), V::Ignore), Got(Label(), V::Accept), Done()},
       readB, false},
      {"a late fence answer still closes what came before it",
       {Send(readA), Done(), Send(Bytes{1, 0x45, 0, 0x10, 0, 0x10}), Done(), Send(Bytes{1, 0x45, 0, 0x10, 0, 0x10}),
        Got(Label(), V::Accept), Done()},
       readB, false},
      {"the two device queries are told apart by their byte count",
       {Send(Bytes{1, 0x45, 0, 0x10, 0, 0x10}), Done(), Send(Bytes{1, 0x45, 0, 0x04, 0, 0x01}),
        Got(Label(), V::Ignore), Got(Status(), V::Accept), Done()},
       readB, false},
  };
  for (const auto& s : scripts) {
    ReplyMatcher m;
    size_t frameNo = 0;
    for (const auto& step : s.steps) {
      switch (step.kind) {
        case Step::Send: m.Begin(step.bytes); break;
        case Step::Resend: m.Resent(); break;
        case Step::End: m.End(); break;
        case Step::Frame:
          EXPECT_EQ(static_cast<int>(step.expect),
                    static_cast<int>(m.OnFrame(step.bytes.data(), step.bytes.size(), step.early,
                                               ReplyMatcher::Clock::now(), step.unheard, step.firstEarly)))
              << s.what << ", frame " << frameNo;
          ++frameNo;
          break;
      }
    }
    EXPECT_EQ(s.nextNeedsFence, m.NeedsFence(s.next)) << s.what;
  }
}

// A read in doubt is asked in another shape: its registers and one more,
// or two more when a copy of that read is owed (its answer could be an
// older one), or with the one before when the drive refused the one after
// (it has no register there).
TEST(ReplyMatcher, AReadInDoubtIsAskedWithItsRegistersAndOneMore) {
  const Bytes refusal = Exception(0x03, 2);
  struct Case {
    const char* what;
    std::vector<Step> before;
    Bytes request;
    std::optional<Bytes> check;
  } cases[] = {
      {"one register", {}, Read(0x1006), Read(0x1006, 2)},
      {"two registers", {}, Read(0x0922, 2), Read(0x0922, 3)},
      {"a copy of the read of one more owed", {Send(Read(0x1006, 2)), Done()}, Read(0x1006), Read(0x1006, 3)},
      {"the read of one more refused: one before",
       {Send(Read(0x1006, 2)), Got(refusal, V::Accept), Done()}, Read(0x1006), Read(0x1005, 2)},
      {"no register on either side",
       {Send(Read(0x1006, 2)), Got(refusal, V::Accept), Done(), Send(Read(0x1005, 2)), Got(refusal, V::Accept), Done()},
       Read(0x1006), std::nullopt},
      {"no register read", {}, Block(3), std::nullopt},
  };
  for (const Case& c : cases) {
    ReplyMatcher m;
    for (const Step& step : c.before) {
      if (step.kind == Step::Send) m.Begin(step.bytes, ReplyMatcher::Clock::now(), true);
      else if (step.kind == Step::End) m.End();
      else if (step.kind == Step::Frame) EXPECT_EQ(step.expect, m.OnFrame(step.bytes.data(), step.bytes.size())) << c.what;
    }
    EXPECT_EQ(c.check, m.CrossCheck(c.request)) << c.what;
  }
}

// An equal reply to another register's read may be that read's first
// repeat, held up past the next read of its length: it is asked in another
// shape, whose answer settles the books. On a clean line only a reply that
// such a copy can reach (the last kHeldUpReach requests) is in doubt; on a
// line that has shown an echo or a late reply, any reply on the books. An
// equal answer to the same question is taken.
TEST(ReplyMatcher, AnEqualReplyToAnotherReadThatACopyCanReachIsAskedInAnotherShape) {
  const Bytes readA = Read(0x1003), readB = Read(0x1006);
  struct Case {
    const char* what;
    bool echo;        // the line has shown an echo
    uint16_t others;  // reads of other registers, with values of their own, between the two
    Bytes second;
    V verdict;
    bool anotherShape;
  } cases[] = {
      {"a line in doubt, another register", true, 0, readB, V::Resend, true},
      {"a line in doubt, the same question", true, 0, readA, V::Accept, false},
      {"a line in doubt, another register three requests back", true, 2, readB, V::Resend, true},
      {"a clean line, another register", false, 0, readB, V::Resend, true},
      {"a clean line, another register two requests back", false, 1, readB, V::Resend, true},
      {"a clean line, another register three requests back", false, 2, readB, V::Accept, false},
      {"a clean line, the same question", false, 0, readA, V::Accept, false},
  };
  for (const Case& c : cases) {
    ReplyMatcher m;
    if (c.echo) m.NoteEcho();
    const Bytes seven = Words({7});
    m.Begin(readA);
    ASSERT_EQ(V::Accept, m.OnFrame(seven.data(), seven.size())) << c.what;
    m.End();
    for (uint16_t i = 0; i < c.others; ++i) {
      const Bytes own = Words({static_cast<uint16_t>(0x5200 + i)});
      m.Begin(Read(0x1200 + i));
      ASSERT_EQ(V::Accept, m.OnFrame(own.data(), own.size())) << c.what;
      m.End();
    }
    m.Begin(c.second);
    EXPECT_EQ(c.verdict, m.OnFrame(seven.data(), seven.size())) << c.what;
    EXPECT_EQ(c.anotherShape, m.AskInAnotherShape()) << c.what;
    m.End();
    if (!c.anotherShape) continue;
    const auto check = m.CrossCheck(c.second);
    ASSERT_EQ(Read(0x1006, 2), check) << c.what;
    m.Begin(*check, ReplyMatcher::Clock::now(), true);
    const Bytes both = Words({7, 9});
    EXPECT_EQ(V::Accept, m.OnFrame(both.data(), both.size())) << c.what;
    m.End();
    EXPECT_FALSE(m.NeedsFence(readA)) << c.what << ": its answer settled the books";
  }
}

// Where no other request shape carries the answer (a block, a 32-bit
// write, whose echo names only its registers, a read with no register
// beside it), a reply with the bytes of one a copy can reach is told by a
// fence asked behind it: the frames of the request's shape before the
// fence's answer. Its own answer behind a copy has bytes no other reply has;
// a frame behind it that may be a copy too, more frames, a damaged one or an
// unanswered fence leave it untold (a failure, never another's answer). The
// very same write answered before is taken as before; a question whose
// earlier copy still owes its reply is asked again (proven by count).
TEST(ReplyMatcher, AReplyInDoubtThatNoOtherShapeCarriesIsToldByWhatCameBeforeTheFenceBehindIt) {
  const Bytes write5 = Write32(0x0960, 5), write6 = Write32(0x0960, 6);
  const Bytes refusedOne = Exception(0x03, 2);
  const std::vector<Step> noRegisterBeside = {Send(Read(0x1006, 2)), Got(refusedOne, V::Accept), Done(),
                                              Send(Read(0x1005, 2)), Got(refusedOne, V::Accept), Done()};
  struct Case {
    const char* what;
    std::vector<Step> before;  // fences (their frames' verdicts checked)
    Bytes first, second;       // the two requests, both answered with `answer`
    Bytes answer;
    bool fenced;               // else taken, or asked again when `cutFirst`
    std::vector<Bytes> behind;  // frames after the second's try
    bool fenceAnswered;
    std::optional<Bytes> told;
    bool repeatShown;
    bool cutFirst = false;  // a try of the second request cut short right before it
  } cases[] = {
      {"a block, nothing behind it", {}, Block(3), Block(4), BlockReply(7), true, {}, true, BlockReply(7), false},
      {"a block, its own answer behind a copy", {}, Block(3), Block(4), BlockReply(7), true, {BlockReply(8)}, true,
       BlockReply(8), true},
      {"a block, the same bytes behind it", {}, Block(3), Block(4), BlockReply(7), true, {BlockReply(7)}, true,
       BlockReply(7), false},
      {"a block, behind it another block's reply", {}, Block(3), Block(4), BlockReply(7), true, {BlockReply(9)}, true,
       std::nullopt, true},
      {"a block, two frames behind it", {}, Block(3), Block(4), BlockReply(7), true, {BlockReply(8), BlockReply(8)},
       true, std::nullopt, true},
      {"a block, a damaged frame behind it", {}, Block(3), Block(4), BlockReply(7), true, {Damage(BlockReply(8))}, true,
       std::nullopt, false},
      {"a block, the fence unanswered", {}, Block(3), Block(4), BlockReply(7), true, {}, false, std::nullopt, false},
      {"a 32-bit write, its refusal behind an earlier write's echo", {}, write5, write6, Echo(write5), true,
       {Exception(0x10, 4)}, true, Exception(0x10, 4), true},
      {"a 32-bit write, nothing behind the echo", {}, write5, write6, Echo(write5), true, {}, true, Echo(write5),
       false},
      {"a read with no register beside it", noRegisterBeside, Read(0x1003), Read(0x1006), Words({7}), true,
       {Words({8})}, true, Words({8}), true},
      {"the very same write answered before", {}, write5, write5, Echo(write5), false, {}, true, std::nullopt, false},
      {"a block with an earlier copy owed", {}, Block(3), Block(4), BlockReply(7), false, {}, true, std::nullopt, false,
       true},
  };
  for (const Case& c : cases) {
    ReplyMatcher m;
    for (const Step& step : c.before) {
      if (step.kind == Step::Send) m.Begin(step.bytes, ReplyMatcher::Clock::now(), true);
      else if (step.kind == Step::End) m.End();
      else if (step.kind == Step::Frame) EXPECT_EQ(step.expect, m.OnFrame(step.bytes.data(), step.bytes.size())) << c.what;
    }
    // Another block's reply on the books, for the row whose frame behind
    // may be its copy.
    const Bytes other = BlockReply(9);
    m.Begin(Block(2));
    ASSERT_EQ(V::Accept, m.OnFrame(other.data(), other.size())) << c.what;
    m.End();
    m.Begin(c.first);
    ASSERT_EQ(V::Accept, m.OnFrame(c.answer.data(), c.answer.size())) << c.what;
    m.End();
    if (c.cutFirst) {
      m.Begin(c.second);
      m.End();
    }
    m.Begin(c.second);
    EXPECT_EQ(c.fenced || c.cutFirst ? V::Resend : V::Accept, m.OnFrame(c.answer.data(), c.answer.size())) << c.what;
    EXPECT_EQ(c.fenced, m.AskPastAFence()) << c.what;
    EXPECT_FALSE(m.AskInAnotherShape()) << c.what;
    m.End();
    if (!c.fenced) continue;
    for (const Bytes& b : c.behind) m.OnFrame(b.data(), b.size());
    const Bytes query = {1, 0x45, 0x00, 0x04, 0x00, 0x01};
    m.Begin(query, ReplyMatcher::Clock::now(), true);
    if (c.fenceAnswered) EXPECT_EQ(V::Accept, m.OnFrame(Status().data(), Status().size())) << c.what;
    m.End();
    EXPECT_EQ(c.told, m.FencedAnswer(c.fenceAnswered)) << c.what;
    EXPECT_EQ(c.repeatShown, m.RepeatsShown()) << c.what;
    if (c.fenceAnswered) EXPECT_FALSE(m.NeedsFence(c.second)) << c.what << ": the fence's answer settled the books";
  }
}

// A try its caller cut short once its request had gone out (a JOG press
// overtaken by its release) leaves its reply owed, and the same question
// asked next gets two equal frames, one for each copy. Asked before as well,
// its earlier reply's repeat could send those bytes too. The first frame is
// taken on trust, and the second is the other copy's answer; or the first
// came sooner than the new copy's reply can, and is the cut copy's. Either
// way no sign of a line that sends replies again: later equal replies are
// still taken at line speed. So for a read whose value changed between the
// copies: the second answer, with other bytes, is the later copy's. With no
// copy owed, a second equal frame is such a sign.
TEST(ReplyMatcher, TheAnswersToACopyCutShortAndToTheNextAreNoSignOfRepeats) {
  const Bytes write = Write(0x093D, 0x1406), read = Read(0x093E);
  struct Case {
    const char* what;
    Bytes question, answer;
    bool cutShort, firstEarly;
    V first, second;
    Bytes later = {};  // the second frame, when not the answer's bytes
  } cases[] = {
      {"a write, a copy cut short", write, Echo(write), true, false, V::Accept, V::Ignore},
      {"a read, a copy cut short", read, Words({3}), true, false, V::Accept, V::Ignore},
      {"a read, a copy cut short, the value changed between the copies", read, Words({3}), true, false, V::Accept,
       V::Accept, Words({4})},
      {"a write, a copy cut short, its answer there before the next one's can be", write, Echo(write), true, true,
       V::Ignore, V::Accept},
      {"a write, no copy owed", write, Echo(write), false, false, V::Accept, V::Accept},
  };
  for (const Case& c : cases) {
    ReplyMatcher m;
    const Bytes other = Write(0x093E, 2), otherEcho = Echo(other);
    for (const Bytes* q : {&c.question, &other}) {
      m.Begin(*q);
      const Bytes& a = q == &other ? otherEcho : c.answer;
      ASSERT_EQ(V::Accept, m.OnFrame(a.data(), a.size())) << c.what;
      m.End();
    }
    if (c.cutShort) {
      m.Begin(c.question);
      m.End();
    }
    m.Begin(c.question);
    EXPECT_EQ(c.first, m.OnFrame(c.answer.data(), c.answer.size(), c.firstEarly)) << c.what;
    const Bytes& second = c.later.empty() ? c.answer : c.later;
    EXPECT_EQ(c.second, m.OnFrame(second.data(), second.size())) << c.what;
    m.End();
    EXPECT_EQ(!c.cutShort, m.RepeatsShown()) << c.what;
    EXPECT_EQ(0u, m.OwedReplies()) << c.what;
    m.Begin(other);
    EXPECT_EQ(c.cutShort ? V::Accept : V::Resend, m.OnFrame(otherEcho.data(), otherEcho.size())) << c.what;
    m.End();
  }
}

TEST(ReplyMatcher, AFenceIsChosenThatCanSettleTheBooks) {
  const Bytes label{1, 0x45, 0, 0x10, 0, 0x10}, status{1, 0x45, 0, 0x04, 0, 0x01};
  ReplyMatcher m;
  m.Begin(Read(0x1003));
  m.End();
  ASSERT_TRUE(m.ChooseFence(Read(0x1006)));
  EXPECT_EQ(label, *m.ChooseFence(Read(0x1006)));

  // A label query owed from before the read cannot settle it (its answer
  // may be the old one); the status query can.
  ReplyMatcher n;
  n.Begin(label);
  n.End();
  n.Begin(Read(0x1003));
  n.End();
  ASSERT_TRUE(n.ChooseFence(Read(0x1006)));
  EXPECT_EQ(status, *n.ChooseFence(Read(0x1006)));
  // A status query owed from after the read still settles it.
  n.Begin(status);
  n.End();
  ASSERT_TRUE(n.ChooseFence(Read(0x1006)));
  EXPECT_EQ(status, *n.ChooseFence(Read(0x1006)));
  // The late label answer closes only what came before the label query; the
  // late status answer closes the read.
  Bytes lb = Label(), st = Status();
  EXPECT_EQ(V::Ignore, n.OnFrame(lb.data(), lb.size()));
  EXPECT_TRUE(n.NeedsFence(Read(0x1006)));
  EXPECT_EQ(V::Ignore, n.OnFrame(st.data(), st.size()));
  EXPECT_FALSE(n.NeedsFence(Read(0x1006)));
}

TEST(ReplyMatcher, WithoutAFreeDeviceQueryAReadOfAnotherLengthFences) {
  const Bytes label{1, 0x45, 0, 0x10, 0, 0x10}, status{1, 0x45, 0, 0x04, 0, 0x01};
  struct Case {
    const char* what;
    std::vector<Bytes> owed;  // sent in this order, none answered
    Bytes request;
    Bytes fence;  // the first read among the candidates
  } cases[] = {
      {"a 32-bit read is fenced by a one-register read of its register", {Read(0x4000, 2)}, Read(0x4002, 2),
       Read(0x4002, 1)},
      {"a one-register read by a two-register read", {Read(0x0011)}, Read(0x0012), Read(0x0012, 2)},
      {"reads of one and two registers owed: three", {Read(0x0011), Read(0x0020, 2)}, Read(0x0012), Read(0x0012, 3)},
      {"a block read by a read of the device type", {Block(3)}, Block(4), Read(0x0100)},
  };
  for (const auto& c : cases) {
    ReplyMatcher m;
    for (const Bytes& q : {label, status}) {
      m.Begin(q);
      m.End();
    }
    for (const Bytes& r : c.owed) {
      m.Begin(r);
      m.End();
    }
    ASSERT_TRUE(m.NeedsFence(c.request)) << c.what;
    Bytes firstRead;
    for (const Bytes& f : m.FenceCandidates(c.request)) {
      EXPECT_NE(0x45, f[1]) << c.what << ": the queries owed from before cannot settle it";
      if (firstRead.empty() && f[1] == 0x03) firstRead = f;
    }
    EXPECT_EQ(c.fence, firstRead) << c.what;
    // Its answer closes the books.
    m.Begin(firstRead);
    std::vector<uint16_t> words(firstRead[5], 0x0101);
    const Bytes answer = Words(words);
    EXPECT_EQ(V::Accept, m.OnFrame(answer.data(), answer.size())) << c.what;
    m.End();
    EXPECT_FALSE(m.NeedsFence(c.request)) << c.what;
  }
}

TEST(ReplyMatcher, TheBooksCloseOnlyAfterTheLineWasQuietForTheLongestDelayShown) {
  using std::chrono::milliseconds;
  const auto t0 = std::chrono::steady_clock::now();
  ReplyMatcher m;
  m.Begin(Read(0x4000, 2), t0);
  m.End();
  ASSERT_TRUE(m.NeedsFence(Read(0x4002, 2)));
  m.Expire(t0 + ReplyMatcher::kMinHorizon - milliseconds(100));
  EXPECT_TRUE(m.NeedsFence(Read(0x4002, 2)));
  // Asking keeps the line from being quiet.
  m.Touch(t0 + ReplyMatcher::kMinHorizon - milliseconds(50));
  m.Expire(t0 + ReplyMatcher::kMinHorizon + milliseconds(100));
  EXPECT_TRUE(m.NeedsFence(Read(0x4002, 2)));
  m.Expire(t0 + 2 * ReplyMatcher::kMinHorizon);
  EXPECT_FALSE(m.NeedsFence(Read(0x4002, 2))) << "no kind is locked out for good";

  // A reply 5 s late (another request pending meanwhile) makes the horizon
  // longer: the next owed request is kept through 6 s of quiet.
  ReplyMatcher n;
  n.Begin(Read(0x4000, 2), t0);
  n.End();
  n.Begin(Bytes{1, 0x45, 0, 0x10, 0, 0x10}, t0 + milliseconds(4900));
  const Bytes late = Words({1, 2});
  EXPECT_EQ(V::Ignore, n.OnFrame(late.data(), late.size(), false, t0 + milliseconds(5000)));
  n.End();
  EXPECT_GE(n.Horizon(), milliseconds(7500));
  n.Begin(Read(0x4000, 2), t0 + milliseconds(5100));
  n.End();
  n.Expire(t0 + milliseconds(5100 + 6000));
  EXPECT_TRUE(n.NeedsFence(Read(0x4002, 2)));
}

TEST(ReplyMatcher, CopiesOfOneQuestionDoNotPileUp) {
  // Polling one register whose value does not change: every reply equals
  // the one before, and the books stay one entry long.
  ReplyMatcher m;
  const Bytes r = Words({0x0519});
  for (int i = 0; i < 100; ++i) {
    m.Begin(Read(0x0100));
    EXPECT_EQ(V::Accept, m.OnFrame(r.data(), r.size())) << i;
    m.End();
  }
  EXPECT_LE(m.Outstanding(), 1u);
}
