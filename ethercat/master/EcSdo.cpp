// The mailbox and the CoE SDO transfers of the stack: expedited, normal and
// segmented upload and download, and why a transfer failed.
#include <algorithm>
#include <cstring>
#include <thread>
#include <tuple>

#include "EcStack.h"
#include "EcStackTime.h"
#include "EcTexts.h"
#include "RequestSentNotice.h"

namespace ecat {

using stack::After;
using stack::Clock;
using stack::Format;
using stack::LeftUs;

namespace {
constexpr uint8_t kSdoDownloadNormal = 0x21;  // size indicated
constexpr uint8_t kSdoCompleteAccess = 0x10;
constexpr uint8_t kSmFull = 0x08;  // sync manager status: mailbox full
constexpr int kTimeoutInitCheck = 20000;  // waiting this long for a reply, the AL state is read
// A slave that left its last unanswered request in its mailbox gets this
// long to take it before the next request gives up.
constexpr int kUntakenWaitUs = 50000;
}  // namespace

uint8_t EcStack::NextMbxCnt(EcSlave& s) {
  s.mbxCnt = NextMailboxCounter(s.mbxCnt);
  return s.mbxCnt;
}

int EcStack::MailboxRegister(EcSlave& s, uint8_t cmd, uint16_t reg, uint8_t* data, size_t len, TimePoint deadline) {
  int wkc = Transfer(cmd, s.configAddr, reg, data, len, std::max(1, std::min(LeftUs(deadline), kTimeoutRet3)));
  if (wkc > 0) {
    m_absentReads = 0;
    return 1;
  }
  if (wkc == 0) {
    // Came back, but the slave did not count it: it is no longer there
    // (seen twice, so that one odd frame does not decide).
    if (++m_absentReads >= 2) {
      m_lastFailure = SdoFailure::NotPresent;
      return -1;
    }
    return 0;
  }
  const int window = m_segmentSilent ? kTimeoutRet3 : kTimeoutNoFrames;
  if (m_port.IsBroken() ||
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_lastReplyAt).count() >= window) {
    m_lastFailure = SdoFailure::NoFrames;
    m_segmentSilent = true;
    return -1;
  }
  return 0;
}

bool EcStack::MailboxSend(EcSlave& s, const std::vector<uint8_t>& mbx, TimePoint deadline) {
  // A hung application never takes the request it was left with: the next
  // one (a stop, after the watch's read timed out) fails at once, not after
  // a second reply time-out spent waiting for the mailbox.
  TimePoint wait = s.requestUntaken ? std::min(deadline, After(kUntakenWaitUs)) : deadline;
  for (;;) {  // wait until the slave has taken the previous message
    uint8_t st = 0;
    int r = MailboxRegister(s, EC_FPRD, REG_SM0STAT, &st, 1, deadline);
    if (r < 0) return false;
    if (r > 0 && (st & kSmFull) == 0) break;
    if (Clock::now() > wait) {
      m_lastNotTaken = true;
      return false;
    }
    const auto aside = WhileWaiting(s);
    deadline += aside;
    wait += aside;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  s.requestUntaken = false;
  std::vector<uint8_t> out(s.mbxOutLen, 0);
  std::copy(mbx.begin(), mbx.begin() + static_cast<long>(std::min(mbx.size(), out.size())), out.begin());
  int copies = 0;
  int wkc = Transfer(EC_FPWR, s.configAddr, s.mbxOutStart, out.data(), out.size(), std::max(1, LeftUs(deadline)),
                     &copies);
  // The mailbox was empty before the first copy: a later copy refused
  // because the mailbox is full means the first one arrived.
  if (wkc > 0 || (wkc == 0 && copies > 1)) return true;
  if (wkc == 0) m_lastFailure = SdoFailure::SendFailed;
  return false;
}

bool EcStack::MailboxRepeat(EcSlave& s, TimePoint deadline) {
  // Reading and writing the activate register again is harmless, so each
  // goes on being sent until the transfer's own deadline.
  auto until = [&](uint8_t cmd, uint16_t reg, uint8_t& v, auto done) {
    for (;;) {
      int r = MailboxRegister(s, cmd, reg, &v, 1, deadline);
      if (r < 0) return false;
      if (r > 0 && done()) return true;
      if (Clock::now() > deadline) return false;
      if (r > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  };
  uint8_t act = 0;
  if (!until(EC_FPRD, REG_SM1ACT, act, [] { return true; })) return false;
  act ^= 0x02;  // toggle the repeat request
  uint8_t write = act;
  if (!until(EC_FPWR, REG_SM1ACT, write, [] { return true; })) return false;
  uint8_t pdi = 0;  // until the slave acknowledges with the same bit
  return until(EC_FPRD, REG_SM1PDICTL, pdi, [&] { return (pdi & 0x02) == (act & 0x02); });
}

bool EcStack::MailboxReceive(EcSlave& s, std::vector<uint8_t>& mbx, TimePoint deadline) {
  int polls = 0;
  auto stateCheck = After(kTimeoutInitCheck);
  for (;;) {
    for (;;) {
      uint8_t st = 0;
      int r = MailboxRegister(s, EC_FPRD, REG_SM1STAT, &st, 1, deadline);
      if (r < 0) return false;
      if (r > 0 && (st & kSmFull) != 0) break;
      if (Clock::now() > deadline) return false;
      const auto aside = WhileWaiting(s);
      deadline += aside;
      stateCheck += aside;
      if (++polls > 4) std::this_thread::sleep_for(std::chrono::microseconds(50));
      if (Clock::now() > stateCheck) {
        // A long wait: a slave that fell back to INIT will never answer.
        uint8_t al[6] = {0};
        if (FPRD(s.configAddr, REG_ALSTAT, al, 6) > 0 && (GetLE16(al) & 0x0F) == EC_STATE_INIT) {
          ReadAlStatus(s, al);
          m_lastFailure = SdoFailure::InInit;
          return false;
        }
        stateCheck = After(kTimeoutInitCheck);
      }
    }
    // One copy only: a second copy of this read could empty the message
    // that follows. A reply lost on its way back, or merely late, is asked
    // for again with the repeat request; the slave has emptied its mailbox
    // when the read reached it.
    mbx.assign(s.mbxInLen, 0);
    if (FPRD(s.configAddr, s.mbxInStart, mbx.data(), mbx.size(), std::max(1, std::min(LeftUs(deadline), kTimeoutRet))) >
        0)
      return true;
    if (!MailboxRepeat(s, deadline)) return false;
  }
}

std::chrono::steady_clock::duration EcStack::WhileWaiting(EcSlave& s, bool step) {
  const std::function<void(int)>& call = step && m_inCheck && m_betweenSteps ? m_betweenSteps : m_whileWaiting;
  if (!call || m_inWhileWaiting) return {};
  const TimePoint t0 = Clock::now();
  const auto kept = std::make_tuple(m_lastFailure, m_lastStall, m_lastNotTaken, m_lastAbortSent, m_lastAbort,
                                    m_lastMbxError, m_lastSlave, m_lastIndex, m_lastSubindex, m_lastTimeoutUs,
                                    m_lastObjectSize, m_absentReads, m_lastReplyAt);
  m_inWhileWaiting = true;
  call(static_cast<int>(&s - m_slaves.data()));
  m_inWhileWaiting = false;
  std::tie(m_lastFailure, m_lastStall, m_lastNotTaken, m_lastAbortSent, m_lastAbort, m_lastMbxError, m_lastSlave,
           m_lastIndex, m_lastSubindex, m_lastTimeoutUs, m_lastObjectSize, m_absentReads, m_lastReplyAt) = kept;
  // The wait's clock stands still meanwhile, the one of returning frames too.
  const auto took = Clock::now() - t0;
  m_lastReplyAt += took;
  m_setAside += took;
  return took;
}

void EcStack::KeepEmergency(EcSlave& s, const MbxReply& reply) {
  s.hasEmergency = true;
  s.lastEmergency = reply.emergencyCode;
  s.lastEmergencyRegister = reply.emergencyRegister;
  std::lock_guard<std::mutex> g(m_emergencyLock);
  m_emergencies[static_cast<int>(&s - m_slaves.data())] = {s.lastEmergency, s.lastEmergencyRegister};
}

void EcStack::ReadAlStatus(EcSlave& s, const uint8_t* st6) {
  NoteState(s, GetLE16(st6));
  s.alStatusCode = GetLE16(st6 + 4);
}

void EcStack::MailboxDrain(EcSlave& s, TimePoint deadline) {
  // Messages the slave sent on its own (emergencies) or answers that came
  // too late for their transfer; a few at most.
  for (int n = 0; n < 4; ++n) {
    uint8_t st = 0;
    if (FPRD(s.configAddr, REG_SM1STAT, &st, 1) <= 0 || (st & kSmFull) == 0) return;
    std::vector<uint8_t> stale;
    if (!MailboxReceive(s, stale, std::min(deadline, After(100000)))) return;
    MbxReply r = ParseMailboxReply(stale.data(), stale.size(), SdoExpect{}, s.mbxInCnt);
    if (r.kind == MbxReplyKind::Repeated) continue;
    if (r.counter != 0) s.mbxInCnt = r.counter;
    if (r.kind == MbxReplyKind::Emergency) KeepEmergency(s, r);
  }
}

bool EcStack::ValidSlave(uint16_t slave, EcSlave*& s) {
  s = nullptr;
  m_lastAbort = 0;
  m_lastMbxError = 0;
  m_lastSlave = slave;
  m_absentReads = 0;
  m_lastReplyAt = Clock::now();
  if (slave > m_slaveCount || !m_port.IsOpen()) {
    m_lastFailure = SdoFailure::NoSlave;
    return false;
  }
  s = &m_slaves[slave];
  if (slave != 0 && !s->openError.empty()) {
    m_lastFailure = SdoFailure::NotReady;
    return false;
  }
  if (slave == 0 || s->mbxOutLen == 0 || s->mbxInLen == 0) {
    m_lastFailure = SdoFailure::NoMailbox;
    return false;
  }
  if ((s->state & 0x0F) == EC_STATE_INIT) {  // requested INIT: no mailbox until it leaves
    m_lastFailure = SdoFailure::InInit;
    return false;
  }
  return true;
}

std::vector<uint8_t> EcStack::SdoRequest(EcSlave& s, size_t bodyLen) {
  std::vector<uint8_t> req(kMbxHeaderLen + bodyLen, 0);
  PutLE16(&req[0], static_cast<uint16_t>(bodyLen));
  req[5] = static_cast<uint8_t>(kMbxTypeCoE | (NextMbxCnt(s) << 4));
  PutLE16(&req[6], static_cast<uint16_t>(kCoeSdoRequest << 12));
  return req;
}

namespace {
// Of a transfer's time, this much at its end is kept for the abort sent
// when the slave does not finish its segments (its first reply is waited
// for the whole reply time-out).
constexpr int kAbortReserveUs = 20000;
constexpr uint32_t kAbortTimeout = 0x05040000;  // SDO protocol timed out
constexpr uint32_t kAbortToggle = 0x05030000;   // toggle bit not changed
constexpr uint32_t kAbortGeneral = 0x08000000;  // general error
constexpr uint32_t kAbortNoMemory = 0x05040005;  // out of memory: the object does not fit
}  // namespace

bool EcStack::SendAbort(EcSlave& s, uint16_t index, uint8_t subindex, uint32_t code, TimePoint end) {
  std::vector<uint8_t> req = SdoRequest(s, kSdoHeaderLen);
  req[8] = kSdoAbortCmd;
  PutLE16(&req[9], index);
  req[11] = subindex;
  PutLE32(&req[12], code);
  const SdoFailure kept = m_lastFailure;  // the transfer's own failure stays
  const bool sent = MailboxSend(s, req, end);
  m_lastFailure = kept;
  if (sent) m_lastAbortSent = code;
  return sent;
}

int EcStack::Stalled(EcSlave& s, uint16_t index, uint8_t subindex, SdoStall why, uint32_t code, TimePoint end) {
  m_lastFailure = SdoFailure::NotFinished;
  m_lastStall = why;
  SendAbort(s, index, subindex, code, end);
  m_lastFailure = SdoFailure::NotFinished;
  return 0;
}

int EcStack::SDOread(uint16_t slave, uint16_t index, uint8_t subindex, bool ca, int* size,
                     void* p, int timeoutUs) {
  const TimePoint end = After(std::max(timeoutUs, 1));
  const TimePoint deadline = timeoutUs > 4 * kAbortReserveUs ? end - std::chrono::microseconds(kAbortReserveUs) : end;
  m_lastIndex = index;
  m_lastSubindex = subindex;
  m_lastTimeoutUs = timeoutUs;
  m_lastStall = SdoStall::None;
  m_lastNotTaken = false;
  m_lastAbortSent = 0;
  EcSlave* s = nullptr;
  if (!ValidSlave(slave, s) || size == nullptr || p == nullptr) return 0;
  const int room = *size;
  for (bool recovered = false;;) {
    if (UploadOnce(*s, index, subindex, ca, room, p, size, deadline, end) > 0) return 1;
    if (recovered || m_lastFailure != SdoFailure::NotPresent || !RecoverSlave(slave, deadline - m_setAside)) return 0;
    recovered = true;
    m_absentReads = 0;
  }
}

int EcStack::UploadOnce(EcSlave& s, uint16_t index, uint8_t subindex, bool ca, int room, void* p, int* size,
                        TimePoint deadline, TimePoint end) {
  MailboxDrain(s, deadline);
  std::vector<uint8_t> req = SdoRequest(s, kSdoHeaderLen);
  req[8] = static_cast<uint8_t>(kSdoUploadCmd | (ca ? kSdoCompleteAccess : 0));
  PutLE16(&req[9], index);
  req[11] = ca ? (subindex > 1 ? 1 : subindex) : subindex;
  std::vector<uint8_t> rsp;
  MbxReply reply;
  SdoExpect expect{index, subindex, ca, kSdoUploadCmd};
  if (!SdoExchange(s, req, expect, end, rsp, reply)) return 0;
  const size_t total = reply.completeSize;
  if (total > static_cast<size_t>(room)) {
    m_lastObjectSize = total;
    // The slave keeps a transfer in segments open until it is aborted.
    if (reply.size < total) SendAbort(s, index, subindex, kAbortNoMemory, end);
    m_lastFailure = SdoFailure::TooSmall;
    return 0;
  }
  auto* out = static_cast<uint8_t*>(p);
  std::memcpy(out, reply.data, reply.size);
  size_t got = reply.size;
  // The rest in segments, each asked for with the toggle bit alternating;
  // each must bring data or be the last.
  uint8_t toggle = 0;
  while (got < total) {
    std::vector<uint8_t> seg = SdoRequest(s, kSdoHeaderLen);
    seg[8] = static_cast<uint8_t>(kSdoUploadSegReq | toggle);
    PutLE16(&seg[9], index);
    seg[11] = subindex;
    SdoExpect segment{index, subindex, ca, kSdoUploadSegRsp, true, toggle};
    if (!SdoExchange(s, seg, segment, deadline, rsp, reply)) {
      if (m_lastFailure == SdoFailure::NotFinished) return Stalled(s, index, subindex, SdoStall::ToggleStuck, kAbortToggle, end);
      if (m_lastFailure == SdoFailure::Timeout) return Stalled(s, index, subindex, SdoStall::Deadline, kAbortTimeout, end);
      return 0;
    }
    if (reply.size > total - got || (reply.lastSegment && got + reply.size != total)) {
      m_lastFailure = SdoFailure::BadReply;
      return 0;
    }
    if (reply.size == 0 && !reply.lastSegment)
      return Stalled(s, index, subindex, SdoStall::EmptySegment, kAbortGeneral, end);
    std::memcpy(out + got, reply.data, reply.size);
    got += reply.size;
    if (!reply.lastSegment && got == total) {
      m_lastFailure = SdoFailure::BadReply;
      return 0;
    }
    toggle ^= kSdoToggle;
  }
  *size = static_cast<int>(got);
  m_lastFailure = SdoFailure::None;
  return 1;
}

int EcStack::SDOwrite(uint16_t slave, uint16_t index, uint8_t subindex, bool ca, int size,
                      const void* p, int timeoutUs) {
  const TimePoint end = After(std::max(timeoutUs, 1));
  const TimePoint deadline = timeoutUs > 4 * kAbortReserveUs ? end - std::chrono::microseconds(kAbortReserveUs) : end;
  m_lastIndex = index;
  m_lastSubindex = subindex;
  m_lastTimeoutUs = timeoutUs;
  m_lastStall = SdoStall::None;
  m_lastNotTaken = false;
  m_lastAbortSent = 0;
  EcSlave* s = nullptr;
  if (!ValidSlave(slave, s) || size < 0 || (size > 0 && p == nullptr)) return 0;
  for (bool recovered = false;;) {
    if (DownloadOnce(*s, index, subindex, ca, size, p, deadline, end) > 0) return 1;
    if (recovered || m_lastFailure != SdoFailure::NotPresent || !RecoverSlave(slave, deadline - m_setAside)) return 0;
    recovered = true;
    m_absentReads = 0;
  }
}

int EcStack::DownloadOnce(EcSlave& s, uint16_t index, uint8_t subindex, bool ca, int size, const void* p,
                          TimePoint deadline, TimePoint end) {
  MailboxDrain(s, deadline);
  const auto* bytes = static_cast<const uint8_t*>(p);
  const size_t total = static_cast<size_t>(size);
  std::vector<uint8_t> req;
  size_t sent = 0;
  if (total >= 1 && total <= 4 && !ca) {
    req = SdoRequest(s, kSdoHeaderLen);
    req[8] = static_cast<uint8_t>(0x23 | ((4 - total) << 2));  // expedited, size indicated
    std::memcpy(&req[12], bytes, total);
    sent = total;
  } else {
    // The complete size and as much as the first message holds; the rest
    // follows in segments.
    const size_t room = s.mbxOutLen - kMbxHeaderLen - kSdoHeaderLen;
    sent = std::min(total, room);
    req = SdoRequest(s, kSdoHeaderLen + sent);
    req[8] = static_cast<uint8_t>(kSdoDownloadNormal | (ca ? kSdoCompleteAccess : 0));
    PutLE32(&req[12], static_cast<uint32_t>(total));
    if (sent > 0) std::memcpy(&req[16], bytes, sent);
  }
  PutLE16(&req[9], index);
  req[11] = subindex;
  std::vector<uint8_t> rsp;
  MbxReply reply;
  SdoExpect expect{index, subindex, false, kSdoDownloadRsp};
  if (!SdoExchange(s, req, expect, end, rsp, reply)) return 0;
  uint8_t toggle = 0;
  while (sent < total) {
    const size_t n = std::min(total - sent, static_cast<size_t>(s.mbxOutLen - kMbxHeaderLen - kSdoSegHeaderLen));
    const bool last = sent + n == total;
    std::vector<uint8_t> seg = SdoRequest(s, kSdoSegHeaderLen + std::max(n, kSdoSegMinData));
    uint8_t cmd = static_cast<uint8_t>(toggle | (last ? kSdoLastSegment : 0));
    if (n < kSdoSegMinData) cmd |= static_cast<uint8_t>((kSdoSegMinData - n) << 1);  // unused bytes
    seg[8] = cmd;
    std::memcpy(&seg[9], bytes + sent, n);
    SdoExpect segment{index, subindex, false, kSdoDownloadSegRsp, true, toggle};
    if (!SdoExchange(s, seg, segment, deadline, rsp, reply)) {
      if (m_lastFailure == SdoFailure::NotFinished) return Stalled(s, index, subindex, SdoStall::ToggleStuck, kAbortToggle, end);
      if (m_lastFailure == SdoFailure::Timeout) return Stalled(s, index, subindex, SdoStall::Deadline, kAbortTimeout, end);
      return 0;
    }
    sent += n;
    toggle ^= kSdoToggle;
  }
  m_lastFailure = SdoFailure::None;
  return 1;
}

bool EcStack::ExchangeFailed(EcSlave& s) {
  if (m_lastFailure == SdoFailure::NotPresent || m_lastFailure == SdoFailure::NoFrames ||
      m_lastFailure == SdoFailure::InInit)
    return false;
  // No answer: a slave that went back to INIT has no mailbox service.
  uint8_t st[6] = {0};
  int wkc = FPRD(s.configAddr, REG_ALSTAT, st, 6);
  if (wkc > 0) {
    ReadAlStatus(s, st);
    if ((s.state & 0x0F) == EC_STATE_INIT) {
      m_lastFailure = SdoFailure::InInit;
      return false;
    }
  } else if (wkc == 0) {
    m_lastFailure = SdoFailure::NotPresent;
    return false;
  }
  if (m_lastFailure != SdoFailure::None) return false;
  m_lastFailure = SdoFailure::Timeout;
  // Still in its receive mailbox: the application did not even take it.
  uint8_t sm = 0;
  s.requestUntaken = FPRD(s.configAddr, REG_SM0STAT, &sm, 1) > 0 && (sm & kSmFull) != 0;
  return false;
}

bool EcStack::SdoExchange(EcSlave& s, const std::vector<uint8_t>& req, const SdoExpect& expect, TimePoint deadline,
                          std::vector<uint8_t>& rsp, MbxReply& reply) {
  m_lastFailure = SdoFailure::None;
  if (!MailboxSend(s, req, deadline)) return ExchangeFailed(s);
  // The request is in the slave's mailbox: a caller waiting to hear that
  // (a stop over a lost link) need not wait for the reply.
  RequestSentNotice::Sent();
  for (;;) {
    if (!MailboxReceive(s, rsp, deadline)) return ExchangeFailed(s);
    reply = ParseMailboxReply(rsp.data(), rsp.size(), expect, s.mbxInCnt);
    if (reply.kind != MbxReplyKind::Repeated && reply.counter != 0) s.mbxInCnt = reply.counter;
    switch (reply.kind) {
      case MbxReplyKind::Sdo:
        return true;
      case MbxReplyKind::Abort:
        m_lastFailure = SdoFailure::Abort;
        m_lastAbort = reply.abortCode;
        return false;
      case MbxReplyKind::MailboxError:
        m_lastFailure = SdoFailure::MailboxError;
        m_lastMbxError = reply.mailboxErrorDetail;
        return false;
      case MbxReplyKind::Emergency:
        KeepEmergency(s, reply);
        break;
      case MbxReplyKind::WrongToggle:  // the slave's segments do not go on
        m_lastFailure = SdoFailure::NotFinished;
        return false;
      case MbxReplyKind::Repeated:
      case MbxReplyKind::Other:
        break;
    }
  }
}

std::string EcStack::EmergencyText(int slave) const {
  std::lock_guard<std::mutex> g(m_emergencyLock);
  auto it = m_emergencies.find(slave);
  return it == m_emergencies.end() ? std::string() : EmergencyDescription(it->second.first, it->second.second);
}

std::string EcStack::LastFailureText() const {
  const int slave = m_lastSlave;
  const std::string sl = Dec(slave);
  const std::string object = ObjectText(m_lastIndex, m_lastSubindex);
  std::string text;
  switch (m_lastFailure) {
    case SdoFailure::None: return std::string();
    case SdoFailure::NoSlave:
      if (!m_port.IsOpen()) return MasterText(1, "the network is not open");
      return MasterFill(2, "station %s is not on the segment (%s slave(s) found)", {sl, Dec(m_slaveCount)});
    case SdoFailure::NoMailbox:
      return slave == 0 ? MasterText(3, "station 0 is the master itself, which has no mailbox")
                        : MasterFill(4, "slave %s has no mailbox", {sl});
    case SdoFailure::NotReady: text = m_slaves[static_cast<size_t>(slave)].openError; break;
    case SdoFailure::SendFailed:
      text = MasterFill(5, "slave %s refused the mailbox request (working counter 0)", {sl});
      break;
    case SdoFailure::Timeout:
      text = m_lastNotTaken
                 ? MasterFill(42, "not sent: slave %s has not taken its last request from its mailbox (object %s)",
                              {sl, object})
                 : MasterFill(6, "slave %s did not answer object %s within %s ms", {sl, object, Dec(m_lastTimeoutUs / 1000)});
      break;
    case SdoFailure::InInit: {
      // A slave that fell back by itself says why with its AL status code.
      // One the slave check could not bring back says why not.
      const EcSlave& s = m_slaves[static_cast<size_t>(slave)];
      const uint16_t code = s.alStatusCode;
      if (code != 0)
        text = MasterFill(37, "slave %s is in INIT: its mailbox is not available; %s", {sl, AlCodeDescription(code)});
      else if (!s.restartError.empty())
        text = MasterFill(37, "slave %s is in INIT: its mailbox is not available; %s", {sl, s.restartError});
      else
        text = MasterFill(7, "slave %s is in INIT: its mailbox is not available", {sl});
      break;
    }
    case SdoFailure::NotPresent:
      text = MasterFill(9, "slave %s is not present: the frame's working counter does not count it", {sl});
      break;
    case SdoFailure::NoFrames:
      return m_port.IsBroken() ? MasterText(10, "the adapter no longer sends or receives: no frames are returning")
                               : MasterText(11, "no frames are returning from the segment");
    case SdoFailure::Abort:
    {
      std::string code = MasterFill(36, "SDO abort code %s (%s)", {Hex(m_lastAbort, 8), AbortMeaning(m_lastAbort)});
      if (IsTooLargeAbort(m_lastAbort)) code = MasterFill(13, "object too large: %s", {code});
      text = MasterFill(12, "slave %s aborted the transfer of object %s: %s", {sl, object, code});
    }
      break;
    case SdoFailure::TooSmall:
      text = MasterFill(14, "object %s of slave %s holds %s bytes, more than the room given for it",
                        {object, sl, Dec(static_cast<long>(m_lastObjectSize))});
      break;
    case SdoFailure::BadReply:
      text = MasterFill(15, "slave %s sent a reply that cannot be read", {sl});
      break;
    case SdoFailure::MailboxError:
      text = MasterFill(16, "slave %s refused the request with mailbox error %s (%s)",
                        {sl, Hex(m_lastMbxError, 4), MailboxErrorMeaning(m_lastMbxError)});
      break;
    case SdoFailure::NotFinished: {
      std::string why;
      switch (m_lastStall) {
        case SdoStall::EmptySegment: why = MasterText(20, "a segment carried nothing and was not the last"); break;
        case SdoStall::ToggleStuck: why = MasterText(21, "its toggle bit did not change"); break;
        default: why = MasterFill(22, "it was still going at its deadline of %s ms", {Dec(m_lastTimeoutUs / 1000)});
      }
      text = MasterFill(19, "the slave does not finish the transfer: slave %s, object %s, %s", {sl, object, why});
      if (m_lastAbortSent != 0) text += MasterFill(35, "; SDO abort %s sent to the slave", {Hex(m_lastAbortSent, 8)});
      break;
    }
  }
  const std::string emergency = EmergencyText(slave);
  if (!emergency.empty()) text += MasterFill(17, "; its last emergency: %s", {emergency});
  return text;
}

}  // namespace ecat
