#include "EcStack.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace ecat {

namespace {
using Clock = std::chrono::steady_clock;

Clock::time_point After(int us) { return Clock::now() + std::chrono::microseconds(us); }

// The SDO command specifiers.
constexpr uint8_t kSdoUploadReq = 0x40;
constexpr uint8_t kSdoUploadRsp = 0x40;
constexpr uint8_t kSdoDownloadRsp = 0x60;
constexpr uint8_t kSdoAbort = 0x80;
constexpr uint8_t kSdoDownloadNormal = 0x21;  // size indicated
constexpr uint8_t kSdoCompleteAccess = 0x10;
constexpr size_t kMbxHeaderLen = 6;
constexpr size_t kSdoHeaderLen = 10;  // CoE header 2 + command 1 + index 2 + subindex 1 + data 4
}  // namespace

EcStack::EcStack() {
  static std::atomic<uint32_t> counter{0};
  uint32_t tag = (static_cast<uint32_t>(getpid()) << 8) ^ counter.fetch_add(1);
  m_mac = {0x00, 0x00, static_cast<uint8_t>(tag >> 24), static_cast<uint8_t>(tag >> 16),
           static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(tag)};
  m_slaves.resize(1);
}

EcStack::~EcStack() { Close(); }

bool EcStack::Init(const std::string& ifname) {
  Close();
  return m_port.Open(ifname);
}

void EcStack::Close() {
  m_port.Close();
  SetSlaveCount(0);
}

void EcStack::SetSlaveCount(int n) {
  m_slaveCount = std::max(0, n);
  m_slaves.resize(static_cast<size_t>(m_slaveCount) + 1);
  if (m_slaveCount == 0) m_slaves[0] = EcSlave{};
}

int EcStack::Transfer(uint8_t cmd, uint16_t adp, uint16_t ado, uint8_t* data, size_t len,
                      int timeoutUs) {
  if (!m_port.IsOpen() || len > kMaxDatagramData) return -1;
  Frame f;
  f.dst = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  f.src = m_mac;
  Datagram d;
  d.cmd = cmd;
  d.index = ++m_index;
  d.adp = adp;
  d.ado = ado;
  d.data.assign(data, data + len);
  f.datagrams.push_back(d);
  std::vector<uint8_t> bytes = EncodeFrame(f);
  if (bytes.empty()) return -1;

  const auto overall = After(std::max(timeoutUs, 1));
  std::vector<uint8_t> rx;
  Frame back;
  // Resend when a frame got lost, until the overall time-out.
  while (Clock::now() < overall) {
    if (!m_port.Send(bytes)) return -1;
    auto attempt = std::min(overall, After(kTimeoutRet));
    if (m_port.IsBroken()) return -1;
    while (m_port.Receive(rx, attempt)) {
      if (!DecodeFrame(rx.data(), rx.size(), back)) continue;
      if (!std::equal(back.src.begin() + 1, back.src.end(), m_mac.begin() + 1)) continue;
      if (back.datagrams.size() != 1) continue;
      const Datagram& r = back.datagrams[0];
      if (r.index != d.index || r.cmd != cmd || r.data.size() != len) continue;
      std::memcpy(data, r.data.data(), len);
      return r.wkc;
    }
    if (m_port.IsBroken()) return -1;
  }
  return -1;
}

int EcStack::BRD(uint16_t ado, void* data, size_t len, int t) {
  return Transfer(EC_BRD, 0, ado, static_cast<uint8_t*>(data), len, t);
}
int EcStack::BWR(uint16_t ado, const void* data, size_t len, int t) {
  std::vector<uint8_t> buf(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
  return Transfer(EC_BWR, 0, ado, buf.data(), len, t);
}
int EcStack::APRD(uint16_t adp, uint16_t ado, void* data, size_t len, int t) {
  return Transfer(EC_APRD, adp, ado, static_cast<uint8_t*>(data), len, t);
}
int EcStack::APWR(uint16_t adp, uint16_t ado, const void* data, size_t len, int t) {
  std::vector<uint8_t> buf(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
  return Transfer(EC_APWR, adp, ado, buf.data(), len, t);
}
int EcStack::FPRD(uint16_t adp, uint16_t ado, void* data, size_t len, int t) {
  return Transfer(EC_FPRD, adp, ado, static_cast<uint8_t*>(data), len, t);
}
int EcStack::FPWR(uint16_t adp, uint16_t ado, const void* data, size_t len, int t) {
  std::vector<uint8_t> buf(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
  return Transfer(EC_FPWR, adp, ado, buf.data(), len, t);
}

bool EcStack::ReadSii(uint16_t configAddr, uint16_t word, uint32_t& out) {
  // Wait until the interface is idle, then give the read command.
  uint8_t st[2] = {0, 0};
  auto deadline = After(kTimeoutEep * 5);
  for (;;) {
    if (FPRD(configAddr, REG_EEPCTL, st, 2) <= 0) return false;
    if ((GetLE16(st) & 0x8000) == 0) break;
    if (Clock::now() > deadline) return false;
  }
  uint8_t cmd[6] = {0};
  PutLE16(cmd, 0x0100);  // read
  PutLE32(cmd + 2, word);
  if (FPWR(configAddr, REG_EEPCTL, cmd, sizeof cmd) <= 0) return false;
  for (;;) {
    if (FPRD(configAddr, REG_EEPCTL, st, 2) <= 0) return false;
    uint16_t s = GetLE16(st);
    if ((s & 0x8000) == 0) {
      if (s & 0x6000) return false;  // command or acknowledge error
      break;
    }
    if (Clock::now() > deadline) return false;
  }
  uint8_t dat[4] = {0};
  if (FPRD(configAddr, REG_EEPDAT, dat, 4) <= 0) return false;
  out = GetLE32(dat);
  return true;
}

int EcStack::ConfigInit() {
  SetSlaveCount(0);
  if (!m_port.IsOpen()) return 0;
  uint8_t w[2] = {0, 0};
  int wkc = BRD(REG_TYPE, w, 2, kTimeoutSafe * 3);
  if (wkc <= 0) return 0;
  int count = wkc;

  // Every slave back to INIT with its error acknowledged, sync managers and
  // FMMUs cleared, the information area given to the EtherCAT side.
  uint8_t alctl[2];
  PutLE16(alctl, EC_STATE_INIT | EC_STATE_ACK);
  BWR(REG_ALCTL, alctl, 2, kTimeoutSafe);
  std::vector<uint8_t> zeros(256, 0);
  BWR(REG_FMMU0, zeros.data(), 256, kTimeoutSafe);
  BWR(REG_SM0, zeros.data(), 64, kTimeoutSafe);
  uint8_t eepcfg[2] = {0, 0};
  BWR(REG_EEPCFG, eepcfg, 2, kTimeoutSafe);

  SetSlaveCount(count);
  for (int i = 1; i <= count; ++i) {
    EcSlave& s = m_slaves[static_cast<size_t>(i)];
    s = EcSlave{};
    uint16_t adp = static_cast<uint16_t>(1 - i);
    uint8_t addr[2];
    PutLE16(addr, static_cast<uint16_t>(kConfigAddrBase + i));
    if (APWR(adp, REG_STADR, addr, 2) <= 0) {
      SetSlaveCount(i - 1);
      break;
    }
    s.configAddr = static_cast<uint16_t>(kConfigAddrBase + i);
    uint8_t alias[2] = {0, 0};
    if (FPRD(s.configAddr, REG_ALIAS, alias, 2) > 0) s.aliasAddr = GetLE16(alias);

    uint32_t v = 0;
    if (ReadSii(s.configAddr, SII_VENDOR, v)) s.vendorId = v;
    if (ReadSii(s.configAddr, SII_PRODUCT, v)) s.productCode = v;
    if (ReadSii(s.configAddr, SII_REVISION, v)) s.revision = v;
    if (ReadSii(s.configAddr, SII_SERIAL, v)) s.serial = v;
    uint32_t rx = 0, tx = 0, proto = 0;
    if (ReadSii(s.configAddr, SII_RXMBX_OFFSET, rx) && ReadSii(s.configAddr, SII_TXMBX_OFFSET, tx) &&
        ReadSii(s.configAddr, SII_MBX_PROTO, proto)) {
      s.mbxOutStart = static_cast<uint16_t>(rx);
      s.mbxOutLen = static_cast<uint16_t>(rx >> 16);
      s.mbxInStart = static_cast<uint16_t>(tx);
      s.mbxInLen = static_cast<uint16_t>(tx >> 16);
      s.mbxProto = static_cast<uint16_t>(proto);
    }
    if (s.mbxOutLen < kMbxHeaderLen + kSdoHeaderLen || s.mbxInLen < kMbxHeaderLen + kSdoHeaderLen) {
      s.mbxOutLen = s.mbxInLen = 0;  // no usable mailbox
    } else {
      uint8_t sm[8];
      PutLE16(sm, s.mbxOutStart);
      PutLE16(sm + 2, s.mbxOutLen);
      sm[4] = 0x26;  // mailbox, written by the master, interrupt to the PDI
      sm[5] = 0;
      sm[6] = 0x01;  // enabled
      sm[7] = 0;
      FPWR(s.configAddr, REG_SM0, sm, 8);
      PutLE16(sm, s.mbxInStart);
      PutLE16(sm + 2, s.mbxInLen);
      sm[4] = 0x22;  // mailbox, read by the master
      FPWR(s.configAddr, REG_SM1, sm, 8);
    }
  }
  if (m_slaveCount > 0) RequestState(0, EC_STATE_PRE_OP);
  return m_slaveCount;
}

bool EcStack::RequestState(uint16_t slave, uint16_t state, int timeoutUs) {
  if (slave > m_slaveCount) return false;
  uint8_t ctl[2];
  PutLE16(ctl, static_cast<uint16_t>(state | EC_STATE_ACK));
  int first = slave == 0 ? 1 : slave;
  int last = slave == 0 ? m_slaveCount : slave;
  for (int i = first; i <= last; ++i) FPWR(m_slaves[static_cast<size_t>(i)].configAddr, REG_ALCTL, ctl, 2);
  auto deadline = After(timeoutUs);
  for (;;) {
    bool all = true;
    for (int i = first; i <= last; ++i) {
      EcSlave& s = m_slaves[static_cast<size_t>(i)];
      uint8_t st[2] = {0, 0};
      if (FPRD(s.configAddr, REG_ALSTAT, st, 2) > 0) s.state = GetLE16(st);
      if ((s.state & 0x0F) != state) all = false;
    }
    if (all) return true;
    if (Clock::now() > deadline || m_port.IsBroken()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

uint16_t EcStack::ReadState() {
  uint16_t lowest = 0xFF;
  for (int i = 1; i <= m_slaveCount; ++i) {
    EcSlave& s = m_slaves[static_cast<size_t>(i)];
    uint8_t st[6] = {0};
    if (FPRD(s.configAddr, REG_ALSTAT, st, 6) > 0) {
      s.state = GetLE16(st);
      s.alStatusCode = GetLE16(st + 4);
    } else {
      s.state = EC_STATE_NONE;
    }
    lowest = std::min<uint16_t>(lowest, s.state & 0x0F);
  }
  if (m_slaveCount == 0) lowest = EC_STATE_NONE;
  m_slaves[0].state = lowest;
  return lowest;
}

uint8_t EcStack::NextMbxCnt(EcSlave& s) {
  s.mbxCnt = static_cast<uint8_t>((s.mbxCnt % 7) + 1);
  return s.mbxCnt;
}

bool EcStack::MailboxSend(EcSlave& s, const std::vector<uint8_t>& mbx, int timeoutUs) {
  auto deadline = After(timeoutUs);
  uint8_t st = 0;
  for (;;) {  // wait until the slave has taken the previous message
    if (FPRD(s.configAddr, REG_SM0STAT, &st, 1) > 0 && (st & 0x08) == 0) break;
    if (Clock::now() > deadline || m_port.IsBroken()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  std::vector<uint8_t> out(s.mbxOutLen, 0);
  std::copy(mbx.begin(), mbx.begin() + std::min(mbx.size(), out.size()), out.begin());
  return FPWR(s.configAddr, s.mbxOutStart, out.data(), out.size(), kTimeoutRet * 3) > 0;
}

bool EcStack::MailboxReceive(EcSlave& s, std::vector<uint8_t>& mbx, int timeoutUs) {
  auto deadline = After(timeoutUs);
  uint8_t st = 0;
  int polls = 0;
  for (;;) {
    int wkc = FPRD(s.configAddr, REG_SM1STAT, &st, 1);
    if (wkc > 0 && (st & 0x08) != 0) break;
    if (Clock::now() > deadline || m_port.IsBroken()) return false;
    if (++polls > 4) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  mbx.assign(s.mbxInLen, 0);
  return FPRD(s.configAddr, s.mbxInStart, mbx.data(), mbx.size(), kTimeoutRet * 3) > 0;
}

void EcStack::MailboxDrain(EcSlave& s) {
  std::vector<uint8_t> stale;
  uint8_t st = 0;
  if (FPRD(s.configAddr, REG_SM1STAT, &st, 1) > 0 && (st & 0x08) != 0) MailboxReceive(s, stale, 0);
}

bool EcStack::ValidSlave(uint16_t slave, EcSlave*& s) {
  s = nullptr;
  m_lastAbort = 0;
  if (slave > m_slaveCount || !m_port.IsOpen()) {
    m_lastFailure = SdoFailure::NoSlave;
    return false;
  }
  s = &m_slaves[slave];
  if (slave == 0 || s->mbxOutLen == 0 || s->mbxInLen == 0) {
    m_lastFailure = SdoFailure::NoMailbox;
    return false;
  }
  return true;
}

int EcStack::SDOread(uint16_t slave, uint16_t index, uint8_t subindex, bool ca, int* size,
                     void* p, int timeoutUs) {
  EcSlave* s = nullptr;
  if (!ValidSlave(slave, s) || size == nullptr || p == nullptr) return 0;
  MailboxDrain(*s);

  std::vector<uint8_t> req(kMbxHeaderLen + kSdoHeaderLen, 0);
  PutLE16(&req[0], kSdoHeaderLen);
  req[5] = static_cast<uint8_t>(kMbxTypeCoE | (NextMbxCnt(*s) << 4));
  PutLE16(&req[6], static_cast<uint16_t>(kCoeSdoRequest << 12));
  req[8] = static_cast<uint8_t>(kSdoUploadReq | (ca ? kSdoCompleteAccess : 0));
  PutLE16(&req[9], index);
  req[11] = ca ? (subindex > 1 ? 1 : subindex) : subindex;
  std::vector<uint8_t> rsp;
  if (!SdoExchange(*s, req, index, subindex, ca, kSdoUploadRsp, timeoutUs, rsp)) return 0;
  const uint16_t mlen = GetLE16(&rsp[0]);
  const uint8_t cmd = rsp[8];
  const uint8_t* data = nullptr;
  size_t n = 0;
  if (cmd & 0x02) {  // expedited
    n = (cmd & 0x01) ? 4u - ((cmd >> 2) & 0x03u) : 4u;
    data = &rsp[12];
  } else {
    n = GetLE32(&rsp[12]);
    if (n > static_cast<size_t>(mlen - kSdoHeaderLen)) {  // would need segments
      m_lastFailure = SdoFailure::BadReply;
      return 0;
    }
    data = &rsp[16];
  }
  if (n > static_cast<size_t>(*size)) {
    m_lastFailure = SdoFailure::TooSmall;
    return 0;
  }
  std::memcpy(p, data, n);
  *size = static_cast<int>(n);
  m_lastFailure = SdoFailure::None;
  return 1;
}

int EcStack::SDOwrite(uint16_t slave, uint16_t index, uint8_t subindex, bool ca, int size,
                      const void* p, int timeoutUs) {
  EcSlave* s = nullptr;
  if (!ValidSlave(slave, s) || size < 0 || (size > 0 && p == nullptr)) return 0;
  MailboxDrain(*s);

  const auto* bytes = static_cast<const uint8_t*>(p);
  std::vector<uint8_t> req;
  uint8_t ca_bit = ca ? kSdoCompleteAccess : 0;
  if (size >= 1 && size <= 4 && !ca) {
    req.assign(kMbxHeaderLen + kSdoHeaderLen, 0);
    PutLE16(&req[0], kSdoHeaderLen);
    req[8] = static_cast<uint8_t>(0x23 | ((4 - size) << 2));  // expedited, size indicated
    std::memcpy(&req[12], bytes, static_cast<size_t>(size));
  } else {
    size_t room = s->mbxOutLen - kMbxHeaderLen - kSdoHeaderLen;
    if (static_cast<size_t>(size) > room) {
      m_lastFailure = SdoFailure::TooSmall;
      return 0;
    }
    req.assign(kMbxHeaderLen + kSdoHeaderLen + static_cast<size_t>(size), 0);
    PutLE16(&req[0], static_cast<uint16_t>(kSdoHeaderLen + static_cast<size_t>(size)));
    req[8] = static_cast<uint8_t>(kSdoDownloadNormal | ca_bit);
    PutLE32(&req[12], static_cast<uint32_t>(size));
    if (size > 0) std::memcpy(&req[16], bytes, static_cast<size_t>(size));
  }
  req[5] = static_cast<uint8_t>(kMbxTypeCoE | (NextMbxCnt(*s) << 4));
  PutLE16(&req[6], static_cast<uint16_t>(kCoeSdoRequest << 12));
  PutLE16(&req[9], index);
  req[11] = subindex;
  std::vector<uint8_t> rsp;
  if (!SdoExchange(*s, req, index, subindex, false, kSdoDownloadRsp, timeoutUs, rsp)) return 0;
  m_lastFailure = SdoFailure::None;
  return 1;
}

bool EcStack::SdoExchange(EcSlave& s, const std::vector<uint8_t>& req, uint16_t index, uint8_t subindex,
                          bool anySubindex, uint8_t expectedCmd, int timeoutUs, std::vector<uint8_t>& rsp) {
  auto deadline = After(timeoutUs);
  if (!MailboxSend(s, req, std::min(timeoutUs, kTimeoutMbx))) {
    m_lastFailure = SdoFailure::SendFailed;
    return false;
  }
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !MailboxReceive(s, rsp, static_cast<int>(left))) {
      m_lastFailure = SdoFailure::Timeout;
      return false;
    }
    uint16_t mlen = GetLE16(&rsp[0]);
    uint8_t type = rsp[5] & 0x0F;
    if (type == kMbxTypeErr) {
      m_lastFailure = SdoFailure::BadReply;
      return false;
    }
    if (type != kMbxTypeCoE || mlen < kSdoHeaderLen || kMbxHeaderLen + mlen > rsp.size()) continue;
    uint16_t service = GetLE16(&rsp[6]) >> 12;
    uint8_t cmd = rsp[8];
    bool sameObject = GetLE16(&rsp[9]) == index && (anySubindex || rsp[11] == subindex);
    if (cmd == kSdoAbort && sameObject) {
      m_lastFailure = SdoFailure::Abort;
      m_lastAbort = GetLE32(&rsp[12]);
      return false;
    }
    if (service == kCoeSdoResponse && (cmd & 0xE0) == expectedCmd && sameObject) return true;
  }
}

}  // namespace ecat
