#include "CModbusRTU2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <tuple>

#include "CDriveAccessLock.h"
#include "CThread.h"
#include "DebugOutput.h"
#include "RequestSentNotice.h"

std::vector<uint8_t> BuildRequest8(uint8_t address, uint8_t function, uint16_t word1, uint16_t word2) {
  std::vector<uint8_t> f = {address, function, static_cast<uint8_t>(word1 >> 8), static_cast<uint8_t>(word1),
                            static_cast<uint8_t>(word2 >> 8), static_cast<uint8_t>(word2)};
  AppendModbusCrc(f);
  return f;
}

std::vector<uint8_t> BuildWrite32Request(uint8_t address, uint16_t reg, uint32_t value, int wordOrder) {
  uint16_t high = static_cast<uint16_t>(value >> 16), low = static_cast<uint16_t>(value);
  uint16_t first = wordOrder == 0 ? high : low, second = wordOrder == 0 ? low : high;
  std::vector<uint8_t> f = {address, 0x10, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg), 0x00, 0x02, 0x04,
                            static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first),
                            static_cast<uint8_t>(second >> 8), static_cast<uint8_t>(second)};
  AppendModbusCrc(f);
  return f;
}

std::vector<uint8_t> BuildWriteRegistersRequest(uint8_t address, uint16_t start, const uint16_t* words, int count) {
  std::vector<uint8_t> f = {address, 0x10, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start),
                            static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count),
                            static_cast<uint8_t>(2 * count)};
  for (int i = 0; i < count; ++i) {
    f.push_back(static_cast<uint8_t>(words[i] & 0xFF));
    f.push_back(static_cast<uint8_t>(words[i] >> 8));
  }
  AppendModbusCrc(f);
  return f;
}

std::vector<uint8_t> BuildWriteBlockRequest(uint8_t address, const uint8_t* bytes, int length) {
  std::vector<uint8_t> f = {address, 0x10, 0xFF, 0xC0, static_cast<uint8_t>((length / 2) >> 8),
                            static_cast<uint8_t>(length / 2), static_cast<uint8_t>(length)};
  f.insert(f.end(), bytes, bytes + length);
  AppendModbusCrc(f);
  return f;
}

std::vector<uint8_t> BuildBlockReadRequest(uint8_t address, uint16_t blockIndex) {
  std::vector<uint8_t> f = {address, 0x7B, 0xAD, static_cast<uint8_t>(blockIndex & 0xFF),
                            static_cast<uint8_t>(blockIndex >> 8), 0x40};
  AppendModbusCrc(f);
  return f;
}

namespace {
thread_local CDriveAccessLock* t_stepAside = nullptr;
thread_local CModbusRTU2::BeforeWrite* t_beforeWrite = nullptr;
}  // namespace

CModbusRTU2::StepAside::StepAside(CDriveAccessLock& line) : m_outer(t_stepAside) { t_stepAside = &line; }
CModbusRTU2::StepAside::~StepAside() { t_stepAside = m_outer; }
CDriveAccessLock* CModbusRTU2::StepAside::Line() { return t_stepAside; }

CModbusRTU2::BeforeWrite::BeforeWrite(Hold hold) : m_hold(std::move(hold)), m_outer(t_beforeWrite) {
  t_beforeWrite = this;
}
CModbusRTU2::BeforeWrite::~BeforeWrite() { t_beforeWrite = m_outer; }
void CModbusRTU2::BeforeWrite::Run(const std::vector<uint8_t>& request) {
  if (t_beforeWrite && t_beforeWrite->m_hold) t_beforeWrite->m_hold(request);
}

uint32_t DecodeRegister32(uint16_t first, uint16_t second, int wordOrder) {
  return wordOrder == 0 ? (static_cast<uint32_t>(first) << 16) | second
                        : (static_cast<uint32_t>(second) << 16) | first;
}

CModbusRTU2::CModbusRTU2()
    : m_pDispatch(std::make_unique<CEventDispatch>(this)), m_pAgent(std::make_unique<CCommunicationAgent>(this)) {}

CModbusRTU2::~CModbusRTU2() {
  // Wake every waiting requester and let it leave before anything it uses
  // goes away; then end the link threads.
  m_closing = true;
  m_pDispatch->Set(1);
  {
    std::unique_lock<std::mutex> guard(m_activeLock);
    m_activeCv.wait(guard, [this] { return m_active == 0; });
  }
  m_pAgent.reset();
  m_pDispatch.reset();
}

size_t CModbusRTU2::OutstandingReplies() {
  std::lock_guard<std::mutex> guard(m_receiverLock);
  return m_matcher.Outstanding();
}

size_t CModbusRTU2::OwedReplies() {
  std::lock_guard<std::mutex> guard(m_receiverLock);
  return m_matcher.OwedReplies();
}

void CModbusRTU2::PortOpened() {
  std::lock_guard<std::mutex> guard(m_receiverLock);
  m_matcher.Reset();
  m_queryFenceFailures = m_readFenceFailures = 0;
  m_queryUnanswered = m_queryAnswered = m_lastTryAnswered = m_queryAmidAnswers = false;
  m_queriesUnanswered = m_triesSinceQuery = 0;
  m_noDeviceQueries = false;
  m_quietUntil = {};
}

void CModbusRTU2::NoteDeviceQuery(uint8_t function, bool answered) {
  // A plain Modbus slave frames a request by its function's length: it cannot
  // size the device query and reads on into the next request until its byte
  // time-out. Only a port that has never answered a device query since it
  // was opened can be one; a drive that answered them costs no time here.
  const auto quiet = [this] {
    m_quietUntil = std::chrono::steady_clock::now() +
                   std::max<std::chrono::microseconds>(std::chrono::microseconds(m_pAgent->FrameGapUs()),
                                                       kQueryQuietGap);
  };
  if (function == 0x45) {
    if (answered) {
      m_queryAnswered = true;
      m_queriesUnanswered = 0;
      m_queryUnanswered = false;
      return;
    }
    if (m_queryAnswered) return;
    m_queryUnanswered = true;
    m_triesSinceQuery = 0;
    // The peer answered the try before: it is there, and did not know the
    // query. Without that, the query tells nothing of the peer: a drive
    // that froze, or a line cut, fails the tries before it too, and then
    // answers again.
    m_queryAmidAnswers = m_lastTryAnswered;
    if (m_lastTryAnswered) quiet();
    return;
  }
  m_lastTryAnswered = answered;
  if (!m_queryUnanswered) return;
  if (!answered) {
    // The try after an unanswered query failed too: the peer may still be
    // reading the query, or be silent. The line is quiet once, then the
    // next try tells.
    if (++m_triesSinceQuery == 1) quiet();
    return;
  }
  m_queryUnanswered = false;
  if (!m_queryAmidAnswers) {
    m_queriesUnanswered = 0;
    return;
  }
  // It answers right after the query it left unanswered (a drive gone
  // silent fails many tries in between).
  if (m_triesSinceQuery > 1 || ++m_queriesUnanswered < 2 || m_noDeviceQueries) return;
  // The peer answers other requests, not the device query: a plain Modbus
  // slave. The query is not sent on this port again until it is reopened.
  m_noDeviceQueries = true;
  {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    m_matcher.SetDeviceQueries(false);
  }
  OutputDebugTrace("link: the peer does not answer device queries; none is sent on this port until it is opened again\n");
}

bool CModbusRTU2::DeviceQueriesOff() const { return m_noDeviceQueries.load(); }

bool CModbusRTU2::Doubtful() {
  std::lock_guard<std::mutex> guard(m_receiverLock);
  return m_matcher.Doubtful();
}

bool CModbusRTU2::RepeatsShown() {
  std::lock_guard<std::mutex> guard(m_receiverLock);
  return m_matcher.RepeatsShown();
}

int CModbusRTU2::Exchange(const std::vector<uint8_t>& request, uint32_t timeoutMs, Asker asker, bool hold,
                          std::vector<uint8_t>* crossCheck) {
  // After a device query the peer left unanswered, a peer that frames
  // requests by their function's length may still be reading one: the line
  // stays quiet for its byte time-out first.
  if (m_quietUntil > std::chrono::steady_clock::now()) std::this_thread::sleep_until(m_quietUntil);
  // The send gate, from the last look for a waiting emergency stop until
  // the request's first bytes are in the port's hands; a request that
  // steps aside leaves nothing on the books.
  std::optional<CDriveAccessLock::SendGate> gate;
  if (CDriveAccessLock* line = StepAside::Line()) {
    gate.emplace(*line);
    if (gate->StopWaiting()) {
      m_steppedAside = true;
      return -7;
    }
  }
  m_pDispatch->Reset(0);
  PendingReply* pending = &m_pendingStore;
  pending->length = 0;
  pending->resend = false;
  {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    m_matcher.Begin(std::vector<uint8_t>(request.begin(), request.end() - 2), std::chrono::steady_clock::now(),
                    asker == Asker::kFence, std::chrono::milliseconds(timeoutMs));
    m_pPending = pending;
    m_requestLineUs = m_pAgent->LineTimeUs(request.size());
  }
  // The port's local echo of the request is dropped as it comes back. A
  // 0x06 write's echo has the very bytes of its reply, so it is looked for
  // only on a port known to echo; other echoes are never a valid reply and
  // show that the port echoes.
  const CCommunicationAgent::Echo echo = m_pAgent->EchoState();
  const bool echoPassesForReply = request.size() >= 2 && request[1] == 0x06;
  const bool watchEcho = echo == CCommunicationAgent::Echo::Yes || !echoPassesForReply;
  // A 0x06 write on a port whose echo is still unknown (Transact asks a read
  // first, so only when that could not tell): the copy that comes back is
  // held back and is never its reply; a reply or refusal behind it within
  // the reply time shows it was the echo.
  const bool tentative = !watchEcho && echo == CCommunicationAgent::Echo::Unknown && request[0] != 0;
  struct Detach {
    CModbusRTU2* self;
    bool watched;
    uint8_t function;
    bool inDoubt = false;  // answered with a frame of its shape, asked in another shape next
    ~Detach() {
      const bool seen = self->m_pAgent->EndEchoWatch();
      bool answered;
      {
        std::lock_guard<std::mutex> guard(self->m_receiverLock);
        answered = inDoubt || (self->m_pPending && self->m_pPending->length > 0 &&
                               modbusframe::Intact(self->m_pPending->data, self->m_pPending->length));
        self->m_pPending = nullptr;
        self->m_matcher.End();
      }
      self->NoteDeviceQuery(function, answered);
      if (seen) {
        self->m_pAgent->SetEchoState(CCommunicationAgent::Echo::Yes);
        std::lock_guard<std::mutex> guard(self->m_receiverLock);
        self->m_matcher.NoteEcho();
      }
      else if (watched && answered) self->m_pAgent->SetEchoState(CCommunicationAgent::Echo::No);
    }
  } detach{this, watchEcho, request.size() > 1 ? request[1] : uint8_t{0}};

  using clock = std::chrono::steady_clock;
  int resends = 0;
  for (;;) {
    if (watchEcho || tentative)
      m_pAgent->WatchEcho(request.data(), request.size(), echo == CCommunicationAgent::Echo::Yes, tentative);
    {
      std::lock_guard<std::mutex> guard(m_receiverLock);
      m_sentAt = clock::now();
      if (resends == 0) m_firstSentAt = m_sentAt;
    }
    BeforeWrite::Run(request);
    // Under the gate only what the port takes at once: a request frame fits
    // its buffer; the rest of one it did not take whole (a buffer full, a
    // line held by flow control) goes once the gate is open.
    size_t written = 0;
    uint32_t error = m_pAgent->WriteStart(request.data(), request.size(), &written);
    gate.reset();
    if (error == 0 && written < request.size()) {
      size_t rest = 0;
      error = m_pAgent->Write(request.data() + written, request.size() - written, &rest);
    }
    if (error != 0) return -4;
    // The reply time runs from the moment the request has left whole.
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    // The caller's request has left whole: a stop over a lost link need not
    // wait for a silent drive's reply time-out to say so.
    if (asker == Asker::kCaller) RequestSentNotice::Sent();
    int event = -1;
    bool woken = false;
    bool lastLook = false;  // the port looked at once more as the reply time ran out
    clock::time_point quietUntil{};
    uint64_t behindEnd = 0;  // receive progress once the frame behind a trusted reply has left the buffer
    for (;;) {
      event = m_pDispatch->TryTake();
      if (event > 0) break;
      woken |= event == 0;
      int64_t listenMs = -1;
      if (woken) {
        // A reply taken on trust on a port opened a short while ago: a line
        // that sends replies again would send the one it came ahead of at
        // its next chance, and that frame decides. A reply whose trust was
        // withdrawn (nothing taken) is waited for as before.
        bool listen, dropped, historyUnknown;
        clock::time_point sentAt;
        size_t takenLength;
        {
          std::lock_guard<std::mutex> guard(m_receiverLock);
          listen = pending->length > 0 && !pending->resend && m_matcher.TrustNeedsQuiet();
          dropped = pending->length == 0 && !pending->resend;
          historyUnknown = m_matcher.HistoryUnknown();
          sentAt = m_sentAt;
          takenLength = pending->length;
        }
        if (!listen && !dropped) {
          event = 0;
          break;
        }
        if (dropped) {
          woken = false;
          quietUntil = {};
          behindEnd = 0;
        } else {
          if (quietUntil == clock::time_point{}) {
            // The frame gap and the first bytes of a frame behind it, which
            // may be held as long as the port has held bytes inside a frame.
            const int64_t pauseUs = m_pAgent->LongestPauseInFrameUs();
            quietUntil = clock::now() + std::chrono::microseconds(m_pAgent->LineTimeUs(5) + pauseUs);
            // While the line may still hold a frame from before the opening,
            // one that came on its own clock can land just after the request
            // went out: the pass lasts until the request's own reply could
            // be whole too, so that both are seen.
            if (historyUnknown)
              quietUntil = std::max(quietUntil, sentAt + std::chrono::microseconds(m_requestLineUs +
                                                                                   m_pAgent->LineTimeUs(takenLength) +
                                                                                   pauseUs) +
                                                    kFreshPortTurnaround);
          }
          const auto until = std::min(quietUntil, deadline);
          listenMs = (std::chrono::duration_cast<std::chrono::microseconds>(until - clock::now()).count() + 999) / 1000;
          if (listenMs <= 0) {
            // A frame begun behind it decides once it is whole; frames
            // after that one do not hold the try.
            size_t arriving = 0;
            const uint64_t consumed = m_pAgent->ReceiveProgress(&arriving);
            if (arriving && behindEnd == 0) behindEnd = consumed + arriving;
            if (arriving && consumed < behindEnd) listenMs = 1;
          }
          if (listenMs <= 0) {
            event = 0;
            break;
          }
        }
      }
      if (CThread::CurrentQuitRequested()) return -2;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0) {
        // This thread may not have been run for a while before its reply
        // time ran out (a loaded machine), and nothing reads the port for
        // it meanwhile: a reply waiting there now may have come well within
        // that time. The port is looked at once more before the try counts
        // as unanswered; a reply found then is matched as any other.
        if (!lastLook) {
          lastLook = true;
          if (m_pAgent->ReadForRequest(0) >= 0) continue;
        }
        return woken ? 0 : -1;
      }
      // Short slices, so that a quit request or the master's end is seen soon.
      const int64_t slice = listenMs > 0 ? std::min<int64_t>(listenMs, 5) : std::min<int64_t>(left, 5);
      if (m_pAgent->ReadForRequest(static_cast<int>(slice)) < 0) {
        event = m_pDispatch->TryTake();
        if (event < 0) {
          if (!woken) return -3;
          event = 0;
        }
        break;
      }
    }
    if (event != 0) return -2;
    bool again;
    {
      std::lock_guard<std::mutex> guard(m_receiverLock);
      again = pending->resend && pending->length == 0;
      pending->resend = false;
      if (again && hold) {
        m_matcher.HoldForProof();
        return -6;
      }
      if (again && crossCheck && m_matcher.AskInAnotherShape()) {
        // Asked again, the answers of its copies would be booked as repeats
        // that later reads of its length must outnumber; asked in another
        // shape, the drive's order settles them.
        if (auto check = m_matcher.CrossCheck(std::vector<uint8_t>(request.begin(), request.end() - 2))) {
          *crossCheck = std::move(*check);
          detach.inDoubt = true;
          return -8;
        }
      }
      if (again && asker == Asker::kCaller && m_matcher.AskPastAFence()) {
        detach.inDoubt = true;
        return -9;
      }
      if (again) m_matcher.Resent();
    }
    if (!again) return 0;
    if (++resends > kMaxResends) return -5;
  }
}

int CModbusRTU2::Transact(const std::vector<uint8_t>& request, uint32_t timeoutMs, std::vector<uint8_t>* reply,
                          bool checkCrc) {
  if (request.size() < 4) return 0;
  {
    std::lock_guard<std::mutex> guard(m_activeLock);
    if (m_closing) return 0;
    ++m_active;
  }
  struct Leave {
    CModbusRTU2* self;
    ~Leave() {
      std::lock_guard<std::mutex> guard(self->m_activeLock);
      --self->m_active;
      self->m_activeCv.notify_all();
    }
  } leave{this};

  m_nLastError = 0;
  m_steppedAside = false;
  if (request[1] == 0x45 && m_noDeviceQueries) return 0;
  // The requester reads and splits its own reply on this thread.
  m_pAgent->BeginRequest();
  struct EndRead {
    CCommunicationAgent* agent;
    ~EndRead() { agent->EndRequest(); }
  } endRead{m_pAgent.get()};
  // Frames that came before the request went out answer an earlier one.
  m_pAgent->ReadForRequest(0);

  {
    // Only what goes out or comes in keeps the line from counting as quiet.
    // A try that found no fence free sends nothing: callers asking on would
    // otherwise keep the books open for good, and nothing would ever go out
    // again (every fence refused, the others' lost copies in the way).
    std::lock_guard<std::mutex> guard(m_receiverLock);
    m_matcher.Expire();
  }
  // A request that stepped aside (its own, a fence or the echo read before
  // it) is no try: the caller asks again after the stop.
  const auto steppedAside = [this] {
    m_nLastError = modbuserr::kSteppedAside;
    return 0;
  };
  if (request[1] == 0x06 && request[0] != 0 && m_pAgent->EchoState() == CCommunicationAgent::Echo::Unknown)
    LearnEcho(request, timeoutMs);
  if (m_steppedAside) return steppedAside();
  const std::vector<uint8_t> bare(request.begin(), request.end() - 2);
  if (!Settle(bare, timeoutMs)) return m_steppedAside ? steppedAside() : 0;
  // The very same write still on the books (its repeat may come) is never
  // sent twice in one try (the drive would do it twice): an answer that may
  // be that write's repeat is proven with fences. A 0x10 write's answer names
  // only its registers, and every write to them has it: the hold is for the
  // very same write answered before; its own tries before, not answered,
  // are asked again as the count proof does (a write given tries is sent
  // again anyway).
  bool hold = false;
  if (request[1] == 0x06 || request[1] == 0x10) {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    hold = request[1] == 0x06 ? m_matcher.OnTheBooks(bare) : m_matcher.AnsweredOnTheBooks(bare);
  }
  std::vector<uint8_t> check;
  int r = Exchange(request, timeoutMs, Asker::kCaller, hold, request[1] == 0x03 ? &check : nullptr);
  if (r == -6) r = ProveHeld(bare, timeoutMs);
  if (r == -8) r = CrossCheckRead(request, std::move(check), timeoutMs);
  if (r == -9) r = FenceBehind(bare, timeoutMs);
  if (m_steppedAside) return steppedAside();
  if (r != 0) return 0;

  const uint8_t* frame = m_pendingStore.data;
  uint32_t length = m_pendingStore.length;
  if (checkCrc) {
    if (length == 0 || ModbusCrc16(frame, length) != 0) {
      m_nLastError = modbuserr::kBadReply;
      return 0;
    }
    if (frame[1] & 0x80) {
      m_nLastError = length > 2 ? frame[2] : modbuserr::kBadReply;
      return 0;
    }
  }
  if (reply) reply->assign(frame, frame + length);
  return 1;
}

bool CModbusRTU2::OfferLocked(const uint8_t* frame, size_t length) {
  // A reply is all there no sooner than the request's line time and its
  // own after the request went out; half the request's is allowed for
  // rounding. Sooner, it was on its way before the drive heard the request.
  bool early = false, unheard = false, firstEarly = false;
  if (m_pPending) {
    const auto now = std::chrono::steady_clock::now();
    const auto soonest = m_sentAt + std::chrono::microseconds(m_pAgent->LineTimeUs(length) + m_requestLineUs / 2);
    early = now < soonest;
    unheard = now < m_sentAt + std::chrono::microseconds(m_requestLineUs);
    // Sooner than the try's first copy can have been answered: on a line
    // with line time no copy of it has had its answer yet.
    firstEarly =
        now < m_firstSentAt + std::chrono::microseconds(m_pAgent->LineTimeUs(length) + m_requestLineUs / 2);
  }
  const ReplyMatcher::Verdict verdict =
      m_matcher.OnFrame(frame, length, early, std::chrono::steady_clock::now(), unheard, firstEarly);
  if (!m_pPending) return false;
  switch (verdict) {
    case ReplyMatcher::Verdict::Accept:
    case ReplyMatcher::Verdict::Damaged: {
      // A damaged frame ends the try too; its checks fail it.
      size_t n = std::min(length, sizeof m_pPending->data);
      std::memcpy(m_pPending->data, frame, n);
      m_pPending->length = static_cast<uint32_t>(n);
      return true;
    }
    case ReplyMatcher::Verdict::Drop:
      m_pPending->length = 0;
      return false;
    case ReplyMatcher::Verdict::Resend:
      // Whatever was taken in this pass may be another request's repeat.
      m_pPending->length = 0;
      m_pPending->resend = true;
      return true;
    default:
      return false;
  }
}

void CModbusRTU2::HandleReplyFrame(const uint8_t* frame, size_t length) {
  bool wake;
  {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    wake = OfferLocked(frame, length);
  }
  if (wake) m_pDispatch->Set(0);
}

void CModbusRTU2::HandleStreamFrame(const uint8_t* frame, size_t length) {
  bool wake;
  {
    std::lock_guard<std::mutex> guard(m_receiverLock);
    if (m_pStreamReceiver) {
      m_pStreamReceiver->OnDataChanged(frame, length);
      return;
    }
    wake = OfferLocked(frame, length);
    OutputDebugTrace("OnRecvData_0x7b\xEF\xBC\x9A" + FormatHexDump(frame, length));
  }
  if (wake) m_pDispatch->Set(0);
}

void CModbusRTU2::SetStreamReceiver(InterfaceOSCDataChang* receiver) {
  std::lock_guard<std::mutex> guard(m_receiverLock);
  m_pStreamReceiver = receiver;
  m_nStreaming = receiver ? 1 : 0;
}

int CModbusRTU2::TryUnspent(const std::function<int()>& request, std::unique_lock<std::recursive_mutex>* unheld) {
  for (;;) {
    const int r = request();
    CDriveAccessLock* const line = StepAside::Line();
    if (r || !line || m_nLastError != modbuserr::kSteppedAside) return r;
    m_nLastError = modbuserr::kNone;
    // No lock of the link's is held while others have the line.
    if (unheld) unheld->unlock();
    line->YieldToUrgent();
    if (unheld) unheld->lock();
  }
}

int CModbusRTU2::StopScopeStream(uint8_t slaveAddress) {
  std::unique_lock<std::recursive_mutex> port(m_portLock);
  if (!m_pAgent->HasOpenPort()) return 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (TryUnspent([&] { return WriteSingleRegister(this, slaveAddress, 0x3114, 2); }, &port)) return 1;
  }
  return 0;
}

int OpenComPort(int portNumber, CModbusRTU2* master, int baudRate, int parity, int stopBits) {
  if (!master) return 0;
  std::lock_guard<std::recursive_mutex> guard(master->PortLock());
  CSerialCommParam param;
  char name[32];
  std::snprintf(name, sizeof name, "COM%d", portNumber);
  param.m_strPort = name;
  param.m_nBaudRate = baudRate;
  param.m_nParity = parity;
  param.m_nStopBits = stopBits;
  param.m_nDataBits = 8;
  return master->GetAgent()->Open(param);
}

int ReadHoldingRegister(uint16_t reg, CModbusRTU2* master, uint8_t address, uint16_t& value, uint32_t timeoutMs) {
  std::vector<uint8_t> reply;
  if (!master) return 0;
  if (!master->Transact(BuildRequest8(address, 0x03, reg, 1), timeoutMs, &reply)) {
    if (master->GetLastError() == modbuserr::kBadReply) OutputDebugTrace("=============CRC Error\n");
    return 0;
  }
  if (reply.size() < 7) {
    master->SetLastError(modbuserr::kBadReply);
    return 0;
  }
  value = static_cast<uint16_t>((reply[3] << 8) | reply[4]);
  return 1;
}

int ReadHoldingRegister32(uint16_t reg, CModbusRTU2* master, uint8_t address, uint32_t& value, int wordOrder,
                          uint32_t timeoutMs) {
  std::vector<uint8_t> reply;
  if (!master || !master->Transact(BuildRequest8(address, 0x03, reg, 2), timeoutMs, &reply)) return 0;
  if (reply.size() < 9) {
    master->SetLastError(modbuserr::kBadReply);
    return 0;
  }
  uint16_t first = static_cast<uint16_t>((reply[3] << 8) | reply[4]);
  uint16_t second = static_cast<uint16_t>((reply[5] << 8) | reply[6]);
  value = DecodeRegister32(first, second, wordOrder);
  return 1;
}

int ReadHoldingRegisterN(uint16_t start, int count, CModbusRTU2* master, uint8_t address, std::vector<uint8_t>& data,
                         uint32_t timeoutMs) {
  std::vector<uint8_t> reply;
  if (!master || !master->Transact(BuildRequest8(address, 0x03, start, static_cast<uint16_t>(count)), timeoutMs, &reply))
    return 0;
  if (reply.size() < 5) return 0;
  data.assign(reply.begin() + 3, reply.end() - 2);
  return 1;
}

int WriteSingleRegister(CModbusRTU2* master, uint8_t address, uint16_t reg, uint16_t value, uint32_t timeoutMs) {
  return master && master->Transact(BuildRequest8(address, 0x06, reg, value), timeoutMs, nullptr);
}

int WriteHoldingRegister32(CModbusRTU2* master, uint8_t address, uint16_t reg, uint32_t value, int wordOrder,
                           uint32_t timeoutMs) {
  return master && master->Transact(BuildWrite32Request(address, reg, value, wordOrder), timeoutMs, nullptr);
}

int WriteHoldingRegisterN(CModbusRTU2* master, uint8_t address, uint16_t start, const uint16_t* words, int count,
                          uint32_t timeoutMs) {
  if (!master || count < 1 || count > 127) return 0;
  return master->Transact(BuildWriteRegistersRequest(address, start, words, count), timeoutMs, nullptr);
}

int WriteBlockRequest(CModbusRTU2* master, uint8_t address, const uint8_t* bytes, int length, uint32_t timeoutMs) {
  if (!master || length < 0 || length > 255 || (length & 1)) return 0;
  return master->Transact(BuildWriteBlockRequest(address, bytes, length), timeoutMs, nullptr);
}

int ReadDeviceBlock(int& count, CModbusRTU2* master, uint8_t address, uint8_t* data) {
  std::vector<uint8_t> reply;
  if (!master || !master->Transact(BuildRequest8(address, 0x45, 0x0010, 0x0010), CModbusRTU2::kReplyTimeoutMs, &reply))
    return 0;
  if (reply.size() < 5) return 0;
  count = static_cast<int>(reply.size()) - 5;
  if (data && count > 0) std::memcpy(data, reply.data() + 3, std::min(count, 255));
  return 1;
}

int ReadSampleBlock(uint16_t blockIndex, CModbusRTU2* master, uint8_t address, uint8_t* data, uint32_t timeoutMs) {
  std::vector<uint8_t> reply;
  if (!master || !master->Transact(BuildBlockReadRequest(address, blockIndex), timeoutMs, &reply, false)) return 0;
  if (reply.size() < 10) {
    master->SetLastError(modbuserr::kBlockTooShort);
    return 0;
  }
  if (reply[1] == 0xFB) {
    master->SetLastError((reply[6] << 8) | reply[7]);
    return 0;
  }
  if (!modbusframe::BlockSumHolds(reply.data(), reply.size())) {
    master->SetLastError(modbuserr::kBlockSum);
    return 0;
  }
  if (!modbusframe::BlockHeaderHolds(reply.data(), reply.size())) {
    master->SetLastError(modbuserr::kBlockHeader);
    return 0;
  }
  std::memcpy(data, reply.data() + modbusframe::kBlockDataOffset, modbusframe::kBlockDataLength);
  return 1;
}
