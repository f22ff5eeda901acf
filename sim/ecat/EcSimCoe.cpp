// The application side of a simulated slave: its mailbox handler and the
// CoE SDO server on the drive's register model.
#include <algorithm>

#include "EcSimSlave.h"

using ecat::GetLE16, ecat::GetLE32, ecat::PutLE16, ecat::PutLE32;

namespace ecsim {

namespace {
constexpr uint16_t REG_SM1 = 0x0808;
}  // namespace

void SimSlave::ResetMailboxes() {
  m_rxPending = false;
  m_mem[0x0805] &= static_cast<uint8_t>(~0x08);
  m_mem[REG_SM1 + 5] &= static_cast<uint8_t>(~0x08);
  m_txQueue.clear();
  m_txInBuffer.clear();
  m_txLastRead.clear();
  m_rxCounters.clear();
  m_txCounter = 0;  // the next message sent carries counter 1 again
}

void SimSlave::Send(uint8_t type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> mbx(kMbxSize, 0);
  size_t n = std::min(body.size(), static_cast<size_t>(kMbxSize - 6));
  PutLE16(&mbx[0], static_cast<uint16_t>(n));
  m_txCounter = static_cast<uint8_t>((m_txCounter % 7) + 1);
  mbx[5] = static_cast<uint8_t>(type | (m_txCounter << 4));
  std::copy(body.begin(), body.begin() + static_cast<long>(n), mbx.begin() + 6);
  m_txQueue.push_back(std::move(mbx));
  PumpSend();
}

void SimSlave::PumpSend() {
  if (!MailboxOn(1) || (m_mem[REG_SM1 + 5] & 0x08) || m_txQueue.empty()) return;
  uint16_t start = GetLE16(&m_mem[REG_SM1]);
  uint16_t size = GetLE16(&m_mem[REG_SM1 + 2]);
  if (static_cast<size_t>(start) + size > m_mem.size()) return;
  m_txInBuffer = std::move(m_txQueue.front());
  m_txQueue.pop_front();
  m_txInBuffer.resize(size, 0);
  std::copy(m_txInBuffer.begin(), m_txInBuffer.end(), m_mem.begin() + start);
  m_mem[REG_SM1 + 5] |= 0x08;
}

void SimSlave::OnRepeatRequest() {
  ++repeatRequests;
  if (MailboxOn(1)) {
    // The message read last goes back into the send mailbox; one that was
    // waiting there (its read got lost before it arrived) comes after it.
    if (m_mem[REG_SM1 + 5] & 0x08) {
      m_txQueue.push_front(m_txInBuffer);
      m_mem[REG_SM1 + 5] &= static_cast<uint8_t>(~0x08);
      m_txInBuffer.clear();
    }
    if (!m_txLastRead.empty()) m_txQueue.push_front(m_txLastRead);
    PumpSend();
  }
  // Acknowledge with the same bit.
  m_mem[REG_SM1 + 7] = static_cast<uint8_t>((m_mem[REG_SM1 + 7] & ~0x02) | (m_mem[REG_SM1 + 6] & 0x02));
}

void SimSlave::HandleRequest(const std::vector<uint8_t>& req) {
  if (req.size() < 6) return;
  const uint16_t mlen = GetLE16(&req[0]);
  const uint8_t type = req[5] & 0x0F;
  const uint8_t cnt = static_cast<uint8_t>((req[5] >> 4) & 0x07);
  if (cnt != 0) {
    auto it = m_rxCounters.find(m_rxSource);
    if (it != m_rxCounters.end() && it->second == cnt) {  // a resent copy of the request before
      ++duplicatesDiscarded;
      return;
    }
    m_rxCounters[m_rxSource] = cnt;
  }
  auto mailboxError = [&](uint16_t detail) {
    std::vector<uint8_t> b(4, 0);
    PutLE16(&b[0], 0x0001);
    PutLE16(&b[2], detail);
    Send(0x00, b);
  };
  if (mlen > req.size() - 6) return mailboxError(kMbxErrInvalidSize);
  if (type != 0x03) return mailboxError(kMbxErrUnsupportedProtocol);
  if (mlen < 10) return mailboxError(kMbxErrSizeTooShort);
  // An abort from the master ends the transfer in progress; it has no answer.
  if ((GetLE16(&req[6]) >> 12) == 2 && req[8] == 0x80) {
    ++abortsReceived;
    lastAbortReceived = GetLE32(&req[12]);
    m_segKind = Segmented::None;
    return;
  }
  ++sdoRequests;
  int silent = silentMailbox.load();
  if (silent != 0) {
    if (silent > 0) silentMailbox.fetch_sub(1);
    return;
  }
  if (mailboxErrors.load() > 0) {
    mailboxErrors.fetch_sub(1);
    return mailboxError(mailboxErrorDetail.load());
  }
  if (emergencies.load() > 0) {
    emergencies.fetch_sub(1);
    QueueEmergency(emergencyCode.load(), 0x01);  // error register: generic error
  }
  ServeSdo(req);
  // Falls back once this reply has been read.
  if (initAfter.load() > 0 && initAfter.fetch_sub(1) == 1) m_fallToInit = true;
  if (hangAfter.load() > 0 && hangAfter.fetch_sub(1) == 1) m_hangOnRead = true;
}

void SimSlave::QueueEmergency(uint16_t code, uint8_t errorRegister) {
  std::vector<uint8_t> em(8, 0);
  PutLE16(&em[0], code);
  em[2] = errorRegister;
  m_errorRegister = errorRegister;
  SendCoe(1, em);
}

void SimSlave::ServeSdo(const std::vector<uint8_t>& req) {
  const uint16_t mlen = GetLE16(&req[0]);
  uint16_t service = GetLE16(&req[6]) >> 12;
  uint8_t cmd = req[8];
  uint16_t index = GetLE16(&req[9]);
  uint8_t sub = req[11];
  auto abort = [&](uint32_t code) { SendAbort(index, sub, code); };
  if (service != 2) return;
  if (ServeSegment(req)) return;
  if ((cmd & 0xE0) != 0x40 && (cmd & 0xE0) != 0x20) return abort(kAbortCommand);
  m_segKind = Segmented::None;  // a new transfer ends one in segments
  if (uint32_t code = FindAbort(index, sub)) return abort(code);
  if ((cmd & 0x10) != 0) return abort(kAbortCommand);  // complete access is not offered
  // The data of a download: expedited in the header, or sized, with what
  // does not fit this message following in segments.
  std::vector<uint8_t> incoming;
  if ((cmd & 0xE0) == 0x20) {
    if (cmd & 0x02) {
      size_t got = (cmd & 0x01) ? 4u - ((cmd >> 2) & 0x03u) : 4u;
      incoming.assign(req.begin() + 12, req.begin() + 12 + static_cast<long>(got));
    } else {
      size_t total = GetLE32(&req[12]);
      size_t here = std::min(total, static_cast<size_t>(mlen - 10));
      incoming.assign(req.begin() + 16, req.begin() + 16 + static_cast<long>(here));
      if (here < total) {
        if (noSegments.load()) return abort(kAbortTooLarge);
        if (total > 0x10000) return abort(kAbortLengthHigh);
        m_segKind = Segmented::Download;
        m_segIndex = index;
        m_segSub = sub;
        m_segToggle = 0;
        m_segSize = total;
        m_segData = std::move(incoming);
        std::vector<uint8_t> sdo(8, 0);
        sdo[0] = 0x60;
        PutLE16(&sdo[1], index);
        sdo[3] = sub;
        return SendCoe(3, sdo);
      }
    }
  }
  if (IsStandardObject(index)) {
    std::vector<uint8_t> data;
    uint32_t code = kAbortNoObject;
    code = (cmd & 0xE0) == 0x40 ? ReadStandardObject(index, sub, data) : WriteStandardObject(index, sub, incoming);
    if (code != 0) return abort(code);
    if ((cmd & 0xE0) == 0x40) return ReplyUpload(index, sub, data);
    std::vector<uint8_t> sdo(8, 0);
    sdo[0] = 0x60;
    PutLE16(&sdo[1], index);
    sdo[3] = sub;
    return SendCoe(3, sdo);
  }
  uint16_t reg = static_cast<uint16_t>(((index - 0x2000) << 8) | static_cast<uint8_t>(sub - 1));
  int width = m_regs.WidthAt(reg);
  if (width == 0) {
    bool indexExists = false;
    for (int l = 0; l < 256 && !indexExists; ++l)
      indexExists = m_regs.WidthAt(static_cast<uint16_t>(((index - 0x2000) << 8) | l)) != 0;
    return abort(indexExists ? kAbortNoSubindex : kAbortNoObject);
  }
  size_t n = static_cast<size_t>(width / 8);
  uint16_t words = static_cast<uint16_t>(width / 16);
  bool lowFirst = m_regs.WordOrder() != 0;
  std::vector<uint8_t> sdo(8, 0);
  PutLE16(&sdo[1], index);
  sdo[3] = sub;
  if ((cmd & 0xE0) == 0x40) {
    std::vector<uint16_t> w;
    // Hooks of the register model run outside the slave's own lock.
    m_lock.unlock();
    uint8_t ex = m_regs.ReadWords(reg, words, w, 0x03);
    m_lock.lock();
    if (ex != 0 || w.size() != words) return abort(ex == sim::kExIllegalAddress ? kAbortNoObject : kAbortTransfer);
    uint32_t v = words == 1 ? w[0] : (lowFirst ? (w[0] | (static_cast<uint32_t>(w[1]) << 16))
                                               : ((static_cast<uint32_t>(w[0]) << 16) | w[1]));
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    return ReplyUpload(index, sub, bytes);
  }
  if (incoming.size() != n) return abort(kAbortLength);
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(incoming[i]) << (8 * i);
  std::vector<uint16_t> w;
  if (words == 1)
    w = {static_cast<uint16_t>(v)};
  else if (lowFirst)
    w = {static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16)};
  else
    w = {static_cast<uint16_t>(v >> 16), static_cast<uint16_t>(v)};
  m_lock.unlock();
  uint8_t ex = m_regs.WriteWords(reg, w, words == 1 ? 0x06 : 0x10);
  m_lock.lock();
  if (ex != 0) return abort(ex == sim::kExIllegalAddress ? kAbortNoObject : kAbortTransfer);
  sdo[0] = 0x60;
  SendCoe(3, sdo);
}

}  // namespace ecsim
