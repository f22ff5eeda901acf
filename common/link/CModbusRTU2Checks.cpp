// The checks a try makes beside its own request on a line that may hold
// replies owed to other requests: settling what is owed before a request,
// proving a held write, asking a fence behind a reply in doubt, the
// cross-check read in another shape, and learning whether the adapter
// echoes what is written.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>

#include "CCommunicationAgent.h"
#include "CModbusRTU2.h"
#include "CThread.h"
#include "DebugOutput.h"

int CModbusRTU2::Settle(const std::vector<uint8_t>& bare, uint32_t timeoutMs) {
  // A reply owed to another request could pass for this one's: first a
  // request whose answer nothing else on the books sends. Once it is
  // answered, the drive has answered (or dropped) everything sent before it.
  // A fence lost costs this request, not later ones: the next try takes
  // another kind, and what is owed ages out (ReplyMatcher). A fence refused
  // (a register the drive does not have) came back at once from a drive that
  // answers: the next kind still free is tried in the same try, so that a
  // drive that answers never loses a request to its own refusals.
  // When every kind has a copy lost in the way (a drive that stopped for a
  // while, its callers trying on), a fence is asked again: each answer
  // settles the books up to its next copy still owed, and the try goes on
  // with the next fence for as long as its reply time lasts. Nothing going
  // out instead would keep the line busy with asking, and the books open,
  // for good.
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::vector<uint8_t>> tried;
  const auto untried = [&](std::vector<std::vector<uint8_t>> fences) {
    std::erase_if(fences, [&](const std::vector<uint8_t>& f) {
      return std::find(tried.begin(), tried.end(), f) != tried.end();
    });
    return fences;
  };
  for (;;) {
    std::vector<std::vector<uint8_t>> fences;
    {
      std::lock_guard<std::mutex> guard(m_receiverLock);
      m_matcher.Expire();
      if (!m_matcher.NeedsFence(bare)) return 1;
      fences = untried(m_matcher.FenceCandidates(bare));
      if (fences.empty()) fences = untried(m_matcher.CatchUpFences(bare));
    }
    if (fences.empty()) return 0;
    // A peer that has left device queries unanswered or refused them more
    // often of late than reads is asked a read first. So is one that has
    // answered none since the port was opened, right after a try it left
    // unanswered: the query would tell no more than a read (a drive that
    // froze, or a line cut, fails both), and unanswered with the try after
    // it, it has the line quiet for a plain slave's byte time-out on top.
    if (m_queryFenceFailures > m_readFenceFailures || (!m_queryAnswered && !m_lastTryAnswered))
      std::stable_partition(fences.begin(), fences.end(), [](const std::vector<uint8_t>& f) { return f[1] != 0x45; });
    const std::vector<uint8_t> fence = fences.front();
    tried.push_back(fence);
    std::vector<uint8_t> frame(fence);
    AppendModbusCrc(frame);
    const int r = Exchange(frame, timeoutMs, Asker::kFence);
    if (r == -2 || r == -3 || r == -4 || r == -7) return 0;
    const bool answered = r == 0 && m_pendingStore.length > 0 &&
                          modbusframe::Intact(m_pendingStore.data, m_pendingStore.length) &&
                          !modbusframe::IsRefusal(m_pendingStore.data[1]);
    int& failures = fence[1] == 0x45 ? m_queryFenceFailures : m_readFenceFailures;
    failures = answered ? 0 : failures + 1;
    m_nLastError = 0;
    // A refusal is no answer to count on; the matcher keeps a refused fence
    // off this port. A fence whose every answer may be a repeat of its
    // earlier copies' came back at once too: the next kind is tried.
    if ((r == 0 && !answered) || r == -5) continue;
    if (!answered) return 0;
    {
      std::lock_guard<std::mutex> guard(m_receiverLock);
      if (!m_matcher.NeedsFence(bare)) return 1;
    }
    if (clock::now() >= until) return 0;
    // The books have moved: every kind may be asked again.
    tried.clear();
  }
}

int CModbusRTU2::ProveHeld(const std::vector<uint8_t>& bare, uint32_t timeoutMs) {
  // The held request's answer is among the frames of its shape that come
  // while other requests go out (the drive answers in order, and a line
  // sends each reply again at most once, within its repeat window): once
  // more of them came with one set of bytes than earlier replies' repeats
  // can account for, those bytes are its answer. Fences of other shapes
  // keep the line moving meanwhile; nothing is taken when the reply time
  // runs out first.
  // A line that sends replies again does so within a few requests; after
  // kMaxResends answered fences the try gives up (its count goes on into
  // the next try of the same question, see ReplyMatcher::ParkProof).
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::vector<uint8_t>> tried;
  int fencesAnswered = 0;
  struct Park {
    CModbusRTU2* self;
    ~Park() {
      std::lock_guard<std::mutex> guard(self->m_receiverLock);
      self->m_matcher.ParkProof();
    }
  } park{this};
  for (;;) {
    std::vector<uint8_t> frame;
    std::vector<std::vector<uint8_t>> fences;
    {
      std::lock_guard<std::mutex> guard(m_receiverLock);
      const ReplyMatcher::Proof outcome = m_matcher.ProofOutcome(&frame);
      if (outcome == ReplyMatcher::Proof::Taken || outcome == ReplyMatcher::Proof::Refused) {
        const size_t n = std::min(frame.size(), sizeof m_pendingStore.data);
        std::memcpy(m_pendingStore.data, frame.data(), n);
        m_pendingStore.length = static_cast<uint32_t>(n);
        return 0;
      }
      if (outcome != ReplyMatcher::Proof::Open) return -1;
      fences = m_matcher.FenceCandidates(bare);
      if (fences.empty()) fences = m_matcher.CatchUpFences(bare);
    }
    // A device query only to a peer that has answered one: left unanswered
    // it would take the whole reply time, and the quiet gap after it more.
    if (!m_queryAnswered)
      std::erase_if(fences, [](const std::vector<uint8_t>& f) { return f[1] == 0x45; });
    // Each kind in turn: an answer that may be a repeat of the same
    // fence's last one would have to be proven itself.
    std::vector<std::vector<uint8_t>> fresh = fences;
    std::erase_if(fresh, [&](const std::vector<uint8_t>& f) {
      return std::find(tried.begin(), tried.end(), f) != tried.end();
    });
    if (fresh.empty()) {
      tried.clear();
      fresh = fences;
    }
    fences = fresh;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
    // A fence needs a reply time of its own.
    if (fences.empty() || left < static_cast<int64_t>(timeoutMs / 4) || fencesAnswered >= kMaxResends) return -1;
    // Device queries first, then reads of the device type: their answers'
    // repeats are no other request's, where a read of the write's register
    // or one the program reads would leave its repeats on the books of the
    // program's own reads.
    const auto rank = [](const std::vector<uint8_t>& f) {
      if (f[1] == 0x45) return 0;
      return f[2] == 0x01 && f[3] == 0x00 ? 1 : 2;
    };
    std::stable_sort(fences.begin(), fences.end(),
                     [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return rank(a) < rank(b); });
    std::vector<uint8_t> fence = fences.front();
    tried.push_back(fence);
    AppendModbusCrc(fence);
    const int r = Exchange(fence, static_cast<uint32_t>(left), Asker::kFence);
    m_nLastError = 0;
    if (r == -2 || r == -3 || r == -4 || r == -7) return r;
    const bool answered = r == 0 && m_pendingStore.length > 0 &&
                          modbusframe::Intact(m_pendingStore.data, m_pendingStore.length) &&
                          !modbusframe::IsRefusal(m_pendingStore.data[1]);
    // A refused fence is kept off the port by the matcher; it tells nothing
    // of whether the peer answers that kind.
    const bool refused = r == 0 && !answered && m_pendingStore.length > 1 &&
                         modbusframe::IsRefusal(m_pendingStore.data[1]);
    int& failures = fence[1] == 0x45 ? m_queryFenceFailures : m_readFenceFailures;
    if (!refused) failures = answered ? 0 : failures + 1;
    fencesAnswered += answered;
  }
}

int CModbusRTU2::FenceBehind(const std::vector<uint8_t>& bare, uint32_t timeoutMs) {
  // The drive answers in order: once the fence's answer is in, the
  // request's own has come (or was lost), and the frames of its shape since
  // tell which one it was. Of the kinds free (see Settle), a device query or
  // a read of the device type first (their answers' repeats are no other
  // request's, where a read the program makes would leave repeats on the
  // books of its own reads), not the one this took last time if another
  // fits (then neither answer is one a copy can reach, and each is taken at
  // once), of the fewest bytes on the line; a refused one, or one answered
  // only with what may be repeats, is followed by the next.
  // Each goes through the send gate: an emergency stop clicked meanwhile
  // goes first, and the request is tried afresh.
  std::vector<std::vector<uint8_t>> tried;
  bool answered = false;
  int r = -1;
  for (;;) {
    std::vector<std::vector<uint8_t>> fences;
    {
      std::lock_guard<std::mutex> guard(m_receiverLock);
      fences = m_matcher.FenceCandidates(bare);
      std::erase_if(fences, [&](const std::vector<uint8_t>& f) {
        return std::find(tried.begin(), tried.end(), f) != tried.end();
      });
      const auto rank = [&](const std::vector<uint8_t>& f) {
        const bool own = f[1] == 0x45 || (f[2] == 0x01 && f[3] == 0x00);
        const size_t reply = f[1] == 0x45 ? (f[4] == 0 && f[5] == 1 ? 2u : 32u) : 2u * f[5];
        return std::tuple<bool, bool, size_t>(!own, f == m_lastFenceBehind, reply);
      };
      std::stable_sort(fences.begin(), fences.end(),
                       [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return rank(a) < rank(b); });
    }
    // A device query only to a peer that answers them as often as reads:
    // left unanswered it takes the whole reply time, and the quiet gap after
    // it more.
    if (!m_queryAnswered || m_queryFenceFailures > m_readFenceFailures)
      std::stable_partition(fences.begin(), fences.end(), [](const std::vector<uint8_t>& f) { return f[1] != 0x45; });
    if (fences.empty()) break;
    std::vector<uint8_t> fence = fences.front();
    tried.push_back(fence);
    m_lastFenceBehind = fence;
    AppendModbusCrc(fence);
    r = Exchange(fence, timeoutMs, Asker::kFence);
    m_nLastError = 0;
    if (r == -2 || r == -3 || r == -4 || r == -7) break;
    answered = r == 0 && m_pendingStore.length > 0 && modbusframe::Intact(m_pendingStore.data, m_pendingStore.length) &&
               !modbusframe::IsRefusal(m_pendingStore.data[1]);
    const bool refused = r == 0 && !answered && m_pendingStore.length > 1 &&
                         modbusframe::IsRefusal(m_pendingStore.data[1]);
    int& failures = fence[1] == 0x45 ? m_queryFenceFailures : m_readFenceFailures;
    if (!refused) failures = answered ? 0 : failures + 1;
    if (!refused && r != -5) break;
  }
  std::optional<std::vector<uint8_t>> answer;
  {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    answer = m_matcher.FencedAnswer(answered);
  }
  if (r == -2 || r == -3 || r == -4 || r == -7) return r;
  if (!answer) return -1;
  const size_t n = std::min(answer->size(), sizeof m_pendingStore.data);
  std::memcpy(m_pendingStore.data, answer->data(), n);
  m_pendingStore.length = static_cast<uint32_t>(n);
  return 0;
}

int CModbusRTU2::CrossCheckRead(const std::vector<uint8_t>& request, std::vector<uint8_t> check, uint32_t timeoutMs) {
  const size_t words = static_cast<size_t>((request[4] << 8) | request[5]);
  // A shape the drive refuses (it has no register there) is followed by the
  // other side's.
  // Each goes through the send gate as a fence does: an emergency stop
  // clicked meanwhile goes first, and the read is tried afresh.
  for (int shape = 0; shape < 2 && !check.empty(); ++shape) {
    const size_t checkBytes = 2 * static_cast<size_t>((check[4] << 8) | check[5]);
    // Registers it asks for ahead of the read's own.
    const size_t ahead = static_cast<size_t>(((request[2] << 8) | request[3]) - ((check[2] << 8) | check[3]));
    AppendModbusCrc(check);
    const int r = Exchange(check, timeoutMs, Asker::kFence);
    m_nLastError = 0;
    if (r != 0) return r;
    const uint8_t* f = m_pendingStore.data;
    const uint32_t n = m_pendingStore.length;
    if (n == checkBytes + 5 && f[1] == 0x03 && f[2] == checkBytes && ModbusCrc16(f, n) == 0) {
      // The read's own registers within it are its answer.
      std::vector<uint8_t> reply = {request[0], 0x03, static_cast<uint8_t>(2 * words)};
      reply.insert(reply.end(), f + 3 + 2 * ahead, f + 3 + 2 * (ahead + words));
      AppendModbusCrc(reply);
      std::memcpy(m_pendingStore.data, reply.data(), reply.size());
      m_pendingStore.length = static_cast<uint32_t>(reply.size());
      return 0;
    }
    if (n < 2 || !modbusframe::IsRefusal(f[1])) break;
    std::lock_guard<std::mutex> guard(m_receiverLock);
    check = m_matcher.CrossCheck(std::vector<uint8_t>(request.begin(), request.end() - 2)).value_or(std::vector<uint8_t>{});
  }
  // Damaged, or the drive has no register on either side: the read itself is
  // asked again, its answer proven by count.
  return Exchange(request, timeoutMs, Asker::kCaller);
}

void CModbusRTU2::LearnEcho(const std::vector<uint8_t>& write, uint32_t timeoutMs) {
  // A 0x06 write's reply has the bytes of its echo: whether the port hands
  // back what is sent is learned first from a read of the register to be
  // written, whose reply cannot be its echo. An adapter that echoes hands
  // back the read whether or not anything answers it; a reply, a refusal or
  // nothing at all without that copy shows a port without echo. The read is
  // fenced like any other (a reply owed to an earlier read could pass for
  // its own and then be missed by the request it belongs to); a fence
  // answered may tell already.
  const std::vector<uint8_t> read =
      BuildRequest8(write[0], 0x03, static_cast<uint16_t>((write[2] << 8) | write[3]), 1);
  const bool settled = Settle(std::vector<uint8_t>(read.begin(), read.end() - 2), timeoutMs) == 1;
  if (settled && m_pAgent->EchoState() == CCommunicationAgent::Echo::Unknown) {
    const int r = Exchange(read, timeoutMs, Asker::kEchoRead);
    if (r == -1 && m_pAgent->EchoState() == CCommunicationAgent::Echo::Unknown)
      m_pAgent->SetEchoState(CCommunicationAgent::Echo::No);
  }
  m_nLastError = 0;
}
