// The mailbox and the CoE SDO transfers of the stack: expedited, normal and
// segmented upload and download, and why a transfer failed.
#include <algorithm>
#include <cstring>
#include <thread>

#include "EcStack.h"
#include "EcStackTime.h"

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
  for (;;) {  // wait until the slave has taken the previous message
    uint8_t st = 0;
    int r = MailboxRegister(s, EC_FPRD, REG_SM0STAT, &st, 1, deadline);
    if (r < 0) return false;
    if (r > 0 && (st & kSmFull) == 0) break;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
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
      if (++polls > 4) std::this_thread::sleep_for(std::chrono::microseconds(50));
      if (Clock::now() > stateCheck) {
        // A long wait: a slave that fell back to INIT will never answer.
        uint8_t al[2] = {0, 0};
        if (FPRD(s.configAddr, REG_ALSTAT, al, 2) > 0 && (GetLE16(al) & 0x0F) == EC_STATE_INIT) {
          NoteState(s, GetLE16(al));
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

void EcStack::KeepEmergency(EcSlave& s, const MbxReply& reply) {
  s.hasEmergency = true;
  s.lastEmergency = reply.emergencyCode;
  s.lastEmergencyRegister = reply.emergencyRegister;
  const std::string text = Format("error code 0x%04X (%s), error register 0x%02X", s.lastEmergency,
                                  ecat::EmergencyText(s.lastEmergency).c_str(), s.lastEmergencyRegister);
  std::lock_guard<std::mutex> g(m_emergencyLock);
  m_emergencies[static_cast<int>(&s - m_slaves.data())] = text;
}

void EcStack::MailboxDrain(EcSlave& s) {
  // Messages the slave sent on its own (emergencies) or answers that came
  // too late for their transfer; a few at most.
  for (int n = 0; n < 4; ++n) {
    uint8_t st = 0;
    if (FPRD(s.configAddr, REG_SM1STAT, &st, 1) <= 0 || (st & kSmFull) == 0) return;
    std::vector<uint8_t> stale;
    if (!MailboxReceive(s, stale, After(100000))) return;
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

int EcStack::SDOread(uint16_t slave, uint16_t index, uint8_t subindex, bool ca, int* size,
                     void* p, int timeoutUs) {
  m_lastIndex = index;
  m_lastSubindex = subindex;
  m_lastTimeoutUs = timeoutUs;
  EcSlave* s = nullptr;
  if (!ValidSlave(slave, s) || size == nullptr || p == nullptr) return 0;
  MailboxDrain(*s);

  std::vector<uint8_t> req = SdoRequest(*s, kSdoHeaderLen);
  req[8] = static_cast<uint8_t>(kSdoUploadCmd | (ca ? kSdoCompleteAccess : 0));
  PutLE16(&req[9], index);
  req[11] = ca ? (subindex > 1 ? 1 : subindex) : subindex;
  std::vector<uint8_t> rsp;
  MbxReply reply;
  SdoExpect expect{index, subindex, ca, kSdoUploadCmd};
  if (!SdoExchange(*s, req, expect, timeoutUs, rsp, reply)) return 0;
  const size_t total = reply.completeSize;
  if (total > static_cast<size_t>(*size)) {
    m_lastObjectSize = total;
    m_lastFailure = SdoFailure::TooSmall;
    return 0;
  }
  auto* out = static_cast<uint8_t*>(p);
  std::memcpy(out, reply.data, reply.size);
  size_t got = reply.size;
  // The rest in segments, each asked for with the toggle bit alternating.
  uint8_t toggle = 0;
  while (got < total) {
    std::vector<uint8_t> seg = SdoRequest(*s, kSdoHeaderLen);
    seg[8] = static_cast<uint8_t>(kSdoUploadSegReq | toggle);
    PutLE16(&seg[9], index);
    seg[11] = subindex;
    SdoExpect segment{index, subindex, ca, kSdoUploadSegRsp, true, toggle};
    if (!SdoExchange(*s, seg, segment, timeoutUs, rsp, reply)) return 0;
    if (reply.size > total - got || (reply.lastSegment && got + reply.size != total)) {
      m_lastFailure = SdoFailure::BadReply;
      return 0;
    }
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
  m_lastIndex = index;
  m_lastSubindex = subindex;
  m_lastTimeoutUs = timeoutUs;
  EcSlave* s = nullptr;
  if (!ValidSlave(slave, s) || size < 0 || (size > 0 && p == nullptr)) return 0;
  MailboxDrain(*s);

  const auto* bytes = static_cast<const uint8_t*>(p);
  const size_t total = static_cast<size_t>(size);
  std::vector<uint8_t> req;
  size_t sent = 0;
  if (total >= 1 && total <= 4 && !ca) {
    req = SdoRequest(*s, kSdoHeaderLen);
    req[8] = static_cast<uint8_t>(0x23 | ((4 - total) << 2));  // expedited, size indicated
    std::memcpy(&req[12], bytes, total);
    sent = total;
  } else {
    // The complete size and as much as the first message holds; the rest
    // follows in segments.
    const size_t room = s->mbxOutLen - kMbxHeaderLen - kSdoHeaderLen;
    sent = std::min(total, room);
    req = SdoRequest(*s, kSdoHeaderLen + sent);
    req[8] = static_cast<uint8_t>(kSdoDownloadNormal | (ca ? kSdoCompleteAccess : 0));
    PutLE32(&req[12], static_cast<uint32_t>(total));
    if (sent > 0) std::memcpy(&req[16], bytes, sent);
  }
  PutLE16(&req[9], index);
  req[11] = subindex;
  std::vector<uint8_t> rsp;
  MbxReply reply;
  SdoExpect expect{index, subindex, false, kSdoDownloadRsp};
  if (!SdoExchange(*s, req, expect, timeoutUs, rsp, reply)) return 0;
  uint8_t toggle = 0;
  while (sent < total) {
    const size_t n = std::min(total - sent, static_cast<size_t>(s->mbxOutLen - kMbxHeaderLen - kSdoSegHeaderLen));
    const bool last = sent + n == total;
    std::vector<uint8_t> seg = SdoRequest(*s, kSdoSegHeaderLen + std::max(n, kSdoSegMinData));
    uint8_t cmd = static_cast<uint8_t>(toggle | (last ? kSdoLastSegment : 0));
    if (n < kSdoSegMinData) cmd |= static_cast<uint8_t>((kSdoSegMinData - n) << 1);  // unused bytes
    seg[8] = cmd;
    std::memcpy(&seg[9], bytes + sent, n);
    SdoExpect segment{index, subindex, false, kSdoDownloadSegRsp, true, toggle};
    if (!SdoExchange(*s, seg, segment, timeoutUs, rsp, reply)) return 0;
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
  uint8_t st[2] = {0, 0};
  int wkc = FPRD(s.configAddr, REG_ALSTAT, st, 2);
  if (wkc > 0) {
    NoteState(s, GetLE16(st));
    if ((s.state & 0x0F) == EC_STATE_INIT) {
      m_lastFailure = SdoFailure::InInit;
      return false;
    }
  } else if (wkc == 0) {
    m_lastFailure = SdoFailure::NotPresent;
    return false;
  }
  if (m_lastFailure == SdoFailure::None) m_lastFailure = SdoFailure::Timeout;
  return false;
}

bool EcStack::SdoExchange(EcSlave& s, const std::vector<uint8_t>& req, const SdoExpect& expect, int timeoutUs,
                          std::vector<uint8_t>& rsp, MbxReply& reply) {
  auto deadline = After(timeoutUs);
  m_lastFailure = SdoFailure::None;
  if (!MailboxSend(s, req, deadline)) return ExchangeFailed(s);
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
      case MbxReplyKind::Repeated:
      case MbxReplyKind::Other:
        break;
    }
  }
}

std::string EcStack::EmergencyText(int slave) const {
  std::lock_guard<std::mutex> g(m_emergencyLock);
  auto it = m_emergencies.find(slave);
  return it == m_emergencies.end() ? std::string() : it->second;
}

std::string EcStack::LastFailureText() const {
  const int slave = m_lastSlave;
  std::string text;
  switch (m_lastFailure) {
    case SdoFailure::None: return std::string();
    case SdoFailure::NoSlave:
      if (!m_port.IsOpen()) return "the network is not open";
      return Format("station %d is not on the segment (%d slave(s) found)", slave, m_slaveCount);
    case SdoFailure::NoMailbox:
      return slave == 0 ? std::string("station 0 is the master itself, which has no mailbox")
                        : Format("slave %d has no mailbox", slave);
    case SdoFailure::NotReady: text = m_slaves[static_cast<size_t>(slave)].openError; break;
    case SdoFailure::SendFailed:
      text = Format("slave %d refused the mailbox request (working counter 0)", slave);
      break;
    case SdoFailure::Timeout:
      text = Format("slave %d did not answer object 0x%04X:%02X within %d ms", slave, m_lastIndex, m_lastSubindex,
                    m_lastTimeoutUs / 1000);
      break;
    case SdoFailure::InInit:
      text = Format("slave %d is in INIT: its mailbox is not available", slave);
      break;
    case SdoFailure::NotPresent:
      text = Format("slave %d is not present: the frame's working counter does not count it", slave);
      break;
    case SdoFailure::NoFrames:
      return m_port.IsBroken() ? std::string("the adapter no longer sends or receives: no frames are returning")
                               : std::string("no frames are returning from the segment");
    case SdoFailure::Abort:
      text = Format("slave %d aborted the transfer of object 0x%04X:%02X: %sSDO abort code 0x%08X (%s)", slave,
                    m_lastIndex, m_lastSubindex, IsTooLargeAbort(m_lastAbort) ? "object too large: " : "",
                    m_lastAbort, SdoAbortText(m_lastAbort).c_str());
      break;
    case SdoFailure::TooSmall:
      text = Format("object 0x%04X:%02X of slave %d holds %zu bytes, more than the room given for it", m_lastIndex,
                    m_lastSubindex, slave, m_lastObjectSize);
      break;
    case SdoFailure::BadReply:
      text = Format("slave %d sent a reply that cannot be read", slave);
      break;
    case SdoFailure::MailboxError:
      text = Format("slave %d refused the request with mailbox error 0x%04X (%s)", slave, m_lastMbxError,
                    MailboxErrorText(m_lastMbxError).c_str());
      break;
  }
  const std::string emergency = EmergencyText(slave);
  if (!emergency.empty()) text += Format("; its last emergency: %s", emergency.c_str());
  return text;
}

}  // namespace ecat
