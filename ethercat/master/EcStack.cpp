#include "EcStack.h"

#include "EcStackTime.h"
#include "EcTexts.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace ecat {

namespace stack {
std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}
}  // namespace stack

using stack::After;
using stack::Clock;
using stack::Format;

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
  m_initError.clear();
  return m_port.Open(ifname, &m_initError);
}

void EcStack::Close() {
  m_port.Close();
  SetSlaveCount(0);
}

void EcStack::SetSlaveCount(int n) {
  {
    std::lock_guard<std::mutex> g(m_emergencyLock);
    for (auto it = m_emergencies.begin(); it != m_emergencies.end();)
      it = it->first > n ? m_emergencies.erase(it) : std::next(it);
  }
  m_slaveCount = std::max(0, n);
  m_slaves.resize(static_cast<size_t>(m_slaveCount) + 1);
  if (m_slaveCount == 0) m_slaves[0] = EcSlave{};
}

int EcStack::Transfer(uint8_t cmd, uint16_t adp, uint16_t ado, uint8_t* data, size_t len, int timeoutUs,
                      int* copies) {
  if (copies != nullptr) *copies = 0;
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
  // A copy that is not back in time is sent again with the same index, so a
  // late copy still answers the resent one.
  while (Clock::now() < overall) {
    if (!m_port.Send(bytes)) return -1;
    if (copies != nullptr) ++*copies;
    auto attempt = std::min(overall, After(kTimeoutRet));
    while (m_port.Receive(rx, attempt)) {
      if (!DecodeFrame(rx.data(), rx.size(), back)) continue;
      const Datagram* r = MatchReply(back, d, m_mac);
      if (r == nullptr) continue;
      std::memcpy(data, r->data.data(), len);
      m_lastReplyAt = Clock::now();
      m_segmentSilent = false;
      return r->wkc;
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

int EcStack::Config(uint8_t cmd, uint16_t adp, uint16_t ado, void* data, size_t len) {
  std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + len);
  int wkc = -1;
  for (int t = 0; t < kConfigTries && !m_port.IsBroken(); ++t) {
    std::vector<uint8_t> buf = out;  // a read that failed may have brought back anything
    wkc = Transfer(cmd, adp, ado, buf.data(), len, kTimeoutConfig);
    if (wkc > 0) {
      std::memcpy(data, buf.data(), len);
      return wkc;
    }
  }
  return wkc;
}

bool EcStack::WaitEepromIdle(uint16_t configAddr, uint16_t& status, TimePoint deadline) {
  const int slave = configAddr - kConfigAddrBase;
  for (;;) {
    uint8_t st[2] = {0, 0};
    if (Config(EC_FPRD, configAddr, REG_EEPCTL, st, 2) <= 0) return false;
    status = GetLE16(st);
    if ((status & kEepBusy) == 0) return true;
    if (SetUpNow() > deadline) return false;
    // A slow EEPROM: the master's call meanwhile (an emergency stop to another slave).
    if (slave >= 1 && slave <= m_slaveCount) WhileWaiting(m_slaves[static_cast<size_t>(slave)]);
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
}

bool EcStack::ReadSii(uint16_t configAddr, uint16_t word, uint32_t& out) {
  auto deadline = SetUpAfter(kTimeoutEep * 5);
  for (int nack = 0; nack < kConfigTries; ++nack) {
    uint16_t status = 0;
    if (!WaitEepromIdle(configAddr, status, deadline)) return false;
    if (status & kEepErrorMask) {  // clear the error bits of an earlier command first
      uint8_t nop[2] = {0, 0};
      if (Config(EC_FPWR, configAddr, REG_EEPCTL, nop, 2) <= 0) return false;
    }
    uint8_t cmd[6] = {0};
    PutLE16(cmd, 0x0100);  // read
    PutLE32(cmd + 2, word);
    if (Config(EC_FPWR, configAddr, REG_EEPCTL, cmd, sizeof cmd) <= 0) return false;
    if (!WaitEepromIdle(configAddr, status, deadline)) return false;
    if (status & kEepErrorMask) continue;  // no acknowledge from the EEPROM: give the command again
    uint8_t dat[4] = {0};
    if (Config(EC_FPRD, configAddr, REG_EEPDAT, dat, 4) <= 0) return false;
    out = GetLE32(dat);
    return true;
  }
  return false;
}

bool EcStack::SetupSlave(int i) {
  EcSlave& s = m_slaves[static_cast<size_t>(i)];
  uint8_t alias[2] = {0, 0};
  if (Config(EC_FPRD, s.configAddr, REG_ALIAS, alias, 2) > 0) s.aliasAddr = GetLE16(alias);
  struct Word { uint16_t word; uint32_t* into; } words[] = {
      {SII_VENDOR, &s.vendorId}, {SII_PRODUCT, &s.productCode}, {SII_REVISION, &s.revision}, {SII_SERIAL, &s.serial}};
  // Between two words the master's call (an emergency stop to another
  // slave): a slave brought back by the slave check takes a while.
  for (const Word& w : words)
    if (WhileWaiting(s, true), !ReadSii(s.configAddr, w.word, *w.into)) {
      s.openError = MasterFill(29, "slave %s: its information area (word %s) could not be read", {Dec(i), Hex(w.word, 4)});
      return false;
    }
  uint32_t rx = 0, tx = 0, proto = 0;
  for (auto [word, into] : {std::pair{SII_RXMBX_OFFSET, &rx}, {SII_TXMBX_OFFSET, &tx}, {SII_MBX_PROTO, &proto}})
    if (WhileWaiting(s, true), !ReadSii(s.configAddr, word, *into)) {
      s.openError = MasterFill(29, "slave %s: its information area (word %s) could not be read", {Dec(i), Hex(word, 4)});
      return false;
    }
  s.mbxOutStart = static_cast<uint16_t>(rx);
  s.mbxOutLen = static_cast<uint16_t>(rx >> 16);
  s.mbxInStart = static_cast<uint16_t>(tx);
  s.mbxInLen = static_cast<uint16_t>(tx >> 16);
  s.mbxProto = static_cast<uint16_t>(proto);
  if (s.mbxOutLen < kMbxHeaderLen + kSdoHeaderLen || s.mbxInLen < kMbxHeaderLen + kSdoHeaderLen) {
    s.mbxOutLen = s.mbxInLen = 0;  // the slave has no usable mailbox
    return true;
  }
  uint8_t sm[8];
  PutLE16(sm, s.mbxOutStart);
  PutLE16(sm + 2, s.mbxOutLen);
  sm[4] = 0x26;  // mailbox, written by the master, interrupt to the PDI
  sm[5] = 0;
  sm[6] = 0x01;  // enabled
  sm[7] = 0;
  if (Config(EC_FPWR, s.configAddr, REG_SM0, sm, 8) <= 0) {
    s.openError = MasterFill(30, "slave %s: its receive mailbox (sync manager 0) could not be set up", {Dec(i)});
    return false;
  }
  PutLE16(sm, s.mbxInStart);
  PutLE16(sm + 2, s.mbxInLen);
  sm[4] = 0x22;  // mailbox, read by the master
  if (Config(EC_FPWR, s.configAddr, REG_SM1, sm, 8) <= 0) {
    s.openError = MasterFill(31, "slave %s: its send mailbox (sync manager 1) could not be set up", {Dec(i)});
    return false;
  }
  return true;
}

int EcStack::ConfigInit() {
  SetSlaveCount(0);
  if (!m_port.IsOpen()) return 0;
  uint8_t w[2] = {0, 0};
  int wkc = Config(EC_BRD, 0, REG_TYPE, w, 2);
  if (wkc <= 0) return 0;
  int count = wkc;

  // Every slave back to INIT with its error acknowledged, sync managers and
  // FMMUs cleared, the information area given to the EtherCAT side.
  uint8_t alctl[2];
  PutLE16(alctl, EC_STATE_INIT | EC_STATE_ACK);
  Config(EC_BWR, 0, REG_ALCTL, alctl, 2);
  std::vector<uint8_t> zeros(256, 0);
  Config(EC_BWR, 0, REG_FMMU0, zeros.data(), 256);
  Config(EC_BWR, 0, REG_SM0, zeros.data(), 64);
  uint8_t eepcfg[2] = {0, 0};
  Config(EC_BWR, 0, REG_EEPCFG, eepcfg, 2);

  SetSlaveCount(count);
  {
    std::lock_guard<std::mutex> g(m_emergencyLock);
    m_emergencies.clear();
  }
  for (int i = 1; i <= count; ++i) {
    EcSlave& s = m_slaves[static_cast<size_t>(i)];
    s = EcSlave{};
    uint16_t adp = static_cast<uint16_t>(1 - i);
    uint8_t addr[2];
    PutLE16(addr, static_cast<uint16_t>(kConfigAddrBase + i));
    if (Config(EC_APWR, adp, REG_STADR, addr, 2) <= 0) {
      SetSlaveCount(i - 1);
      break;
    }
    s.configAddr = static_cast<uint16_t>(kConfigAddrBase + i);
    s.state = EC_STATE_INIT;
    s.configured = SetupSlave(i);
  }
  // Each slave that was set up is asked for PRE-OP and checked on its own.
  for (int i = 1; i <= m_slaveCount; ++i) {
    EcSlave& s = m_slaves[static_cast<size_t>(i)];
    if (s.openError.empty() && !RequestState(static_cast<uint16_t>(i), EC_STATE_PRE_OP)) s.openError = s.stateError;
  }
  return m_slaveCount;
}

void EcStack::NoteState(EcSlave& s, uint16_t state) {
  // In INIT the slave forgets its mailbox counters; so does the master, so
  // that the slave's first reply after INIT is not taken for a repeat.
  if ((state & 0x0F) == EC_STATE_INIT) ResetMailboxCounters(s);
  s.state = state;
}

bool EcStack::RequestState(uint16_t slave, uint16_t state, int timeoutUs) {
  if (slave > m_slaveCount) return false;
  uint8_t ctl[2];
  PutLE16(ctl, static_cast<uint16_t>(state | EC_STATE_ACK));
  int first = slave == 0 ? 1 : slave;
  int last = slave == 0 ? m_slaveCount : slave;
  std::vector<bool> pending(static_cast<size_t>(last) + 1, false);
  for (int i = first; i <= last; ++i) {
    EcSlave& s = m_slaves[static_cast<size_t>(i)];
    s.stateError.clear();
    uint8_t st[2] = {0};
    if (Config(EC_FPRD, s.configAddr, REG_ALSTAT, st, 2) > 0) NoteState(s, GetLE16(st));
    if (Config(EC_FPWR, s.configAddr, REG_ALCTL, ctl, 2) <= 0) {
      s.stateError = MasterFill(32, "slave %s did not take the request for %s", {Dec(i), AlStateName(state)});
      continue;
    }
    pending[static_cast<size_t>(i)] = true;
  }
  auto deadline = SetUpAfter(timeoutUs);
  for (;;) {
    bool waiting = false;
    for (int i = first; i <= last; ++i) {
      if (!pending[static_cast<size_t>(i)]) continue;
      EcSlave& s = m_slaves[static_cast<size_t>(i)];
      uint8_t st[6] = {0};
      if (Config(EC_FPRD, s.configAddr, REG_ALSTAT, st, 6) > 0) {
        NoteState(s, GetLE16(st));
        s.alStatusCode = GetLE16(st + 4);
      }
      if ((s.state & 0x0F) == state && (s.state & EC_STATE_ACK) == 0) {
        pending[static_cast<size_t>(i)] = false;
      } else if (s.state & EC_STATE_ACK) {  // refused: the error indicator with its code
        pending[static_cast<size_t>(i)] = false;
        s.stateError = MasterFill(33, "slave %s refused %s and stays in %s: %s",
                                  {Dec(i), AlStateName(state), AlStateName(s.state), AlCodeDescription(s.alStatusCode)});
        // Acknowledged in the state it kept, so that it takes the next
        // request; its state read again.
        uint8_t ack[2];
        PutLE16(ack, static_cast<uint16_t>((s.state & 0x0F) | EC_STATE_ACK));
        Config(EC_FPWR, s.configAddr, REG_ALCTL, ack, 2);
        if (Config(EC_FPRD, s.configAddr, REG_ALSTAT, st, 6) > 0) {
          NoteState(s, GetLE16(st));
          s.alStatusCode = GetLE16(st + 4);
        }
      } else {
        waiting = true;
      }
    }
    if (!waiting) break;
    if (SetUpNow() > deadline || m_port.IsBroken()) {
      for (int i = first; i <= last; ++i)
        if (pending[static_cast<size_t>(i)]) {
          EcSlave& s = m_slaves[static_cast<size_t>(i)];
          s.stateError = MasterFill(34, "slave %s did not reach %s and stays in %s: %s",
                                    {Dec(i), AlStateName(state), AlStateName(s.state), AlCodeDescription(s.alStatusCode)});
        }
      break;
    }
    // A slave on its way takes its time: the master's call meanwhile (an
    // emergency stop to another slave), before the next look.
    if (first == last) WhileWaiting(m_slaves[static_cast<size_t>(first)], true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool ok = true;
  for (int i = first; i <= last; ++i) {
    EcSlave& s = m_slaves[static_cast<size_t>(i)];
    if (!s.stateError.empty()) {
      ok = false;
    } else {
      s.targetState = state;
      if (s.configured && state != EC_STATE_INIT) s.openError.clear();  // set up, and now where it was asked to go
    }
  }
  return ok;
}

uint16_t EcStack::ReadState() {
  uint16_t lowest = 0xFF;
  for (int i = 1; i <= m_slaveCount; ++i) {
    EcSlave& s = m_slaves[static_cast<size_t>(i)];
    uint8_t st[6] = {0};
    if (Config(EC_FPRD, s.configAddr, REG_ALSTAT, st, 6) > 0) {
      NoteState(s, GetLE16(st));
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

bool EcStack::RecoverSlave(int i, TimePoint deadline) {
  if (i < 1 || i > m_slaveCount || !m_port.IsOpen()) return false;
  EcSlave& s = m_slaves[static_cast<size_t>(i)];
  // Only on a segment that counts every slave: otherwise the slave (or a
  // link before it) is gone and nothing is at its place.
  uint8_t type[2] = {0, 0};
  if (BRD(REG_TYPE, type, 2) != m_slaveCount) return false;
  const auto adp = static_cast<uint16_t>(1 - i);
  uint8_t addr[2] = {0, 0};
  uint8_t al[2] = {0, 0};
  if (APRD(adp, REG_STADR, addr, 2) <= 0 || GetLE16(addr) == s.configAddr) return false;
  if (APRD(adp, REG_ALSTAT, al, 2) <= 0 || (GetLE16(al) & 0x0F) != EC_STATE_INIT) return false;
  // Power-cycled: its station address, mailboxes and state again, as at the open.
  const EcSlave before = s;
  auto giveUp = [&] {
    s = before;
    uint8_t none[2] = {0, 0};
    Config(EC_APWR, adp, REG_STADR, none, 2);  // so that it is found again by its place
    return false;
  };
  PutLE16(addr, s.configAddr);
  if (Config(EC_APWR, adp, REG_STADR, addr, 2) <= 0) return giveUp();
  std::vector<uint8_t> zeros(64, 0);
  Config(EC_FPWR, s.configAddr, REG_SM0, zeros.data(), zeros.size());
  s.state = EC_STATE_INIT;
  ResetMailboxCounters(s);
  s.openError.clear();
  s.configured = SetupSlave(i);
  // Another device at its place is not this slave.
  if (!s.configured || !s.openError.empty() || s.vendorId != before.vendorId || s.productCode != before.productCode ||
      s.serial != before.serial || SetUpNow() > deadline)
    return giveUp();
  if (!BringBack(i, before.targetState, deadline)) return giveUp();
  s.alStatusCode = 0;
  m_absentReads = 0;
  return true;
}

bool EcStack::BringBack(int i, uint16_t target, TimePoint deadline) {
  if (target == EC_STATE_INIT || target == EC_STATE_BOOT) target = EC_STATE_PRE_OP;
  // Up the state machine a step at a time: PRE-OP, then SAFE-OP and OP
  // where the slave was asked to be there.
  for (uint16_t step : {EC_STATE_PRE_OP, EC_STATE_SAFE_OP, EC_STATE_OP}) {
    if (step > target) break;
    if (!RequestState(static_cast<uint16_t>(i), step, std::max(1, SetUpLeftUs(deadline)))) return false;
  }
  return true;
}

bool EcStack::RestartSlave(int i, TimePoint deadline) {
  EcSlave& s = m_slaves[static_cast<size_t>(i)];
  const EcSlave before = s;
  // Its error acknowledged in INIT, its mailboxes set up again as at the
  // open (the slave may have cleared them), then up to where it was.
  uint8_t ack[2];
  PutLE16(ack, EC_STATE_INIT | EC_STATE_ACK);
  if (Config(EC_FPWR, s.configAddr, REG_ALCTL, ack, 2) <= 0) return false;
  ResetMailboxCounters(s);
  s.openError.clear();
  s.configured = SetupSlave(i);
  const bool same = s.vendorId == before.vendorId && s.productCode == before.productCode && s.serial == before.serial;
  if (!s.configured || !s.openError.empty() || !same) {
    // Another device, or its information area unreadable: left as it was.
    const std::string why = s.openError;
    s = before;
    s.restartError = why;
    return false;
  }
  if (!BringBack(i, before.targetState, deadline)) {
    s.targetState = before.targetState;
    s.restartError = s.stateError;
    return false;
  }
  s.alStatusCode = 0;
  s.restartError.clear();
  return true;
}

int EcStack::SetUpLeftUs(TimePoint deadline) const {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SetUpNow()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

int EcStack::CheckSlaves() {
  int recovered = 0;
  m_inCheck = true;
  // The slave being set up again, and the check, ended however its steps end.
  const auto settingUp = [this](int i, auto&& setUp) {
    m_settingUp = i;
    const bool ok = setUp();
    m_settingUp = 0;
    return ok;
  };
  for (int i = 1; i <= m_slaveCount && m_port.IsOpen(); ++i) {
    if (i > 1) WhileWaiting(m_slaves[0], true);  // between two slaves: the master's call, for any slave
    EcSlave& s = m_slaves[static_cast<size_t>(i)];
    uint8_t st[6] = {0};
    const int wkc = FPRD(s.configAddr, REG_ALSTAT, st, 6);
    if (wkc > 0) {
      NoteState(s, GetLE16(st));
      s.alStatusCode = GetLE16(st + 4);
      // Fallen back to INIT by itself (a local reset of its application,
      // a watchdog), its station address kept: set up again, at most once
      // per while when it does not come back.
      const bool fellBack = (s.state & 0x0F) == EC_STATE_INIT && s.targetState != EC_STATE_INIT;
      if (!fellBack) s.restartError.clear();
      if (fellBack && Clock::now() >= s.nextRestart) {
        if (settingUp(i, [&] { return RestartSlave(i, SetUpAfter(kTimeoutRestart)); })) {
          ++recovered;
        } else {
          s.nextRestart = Clock::now() + std::chrono::microseconds(kRestartPauseUs);
        }
      }
    } else if (wkc == 0 && settingUp(i, [&] { return RecoverSlave(i, SetUpAfter(kTimeoutState / 2)); })) {
      ++recovered;
    }
  }
  m_inCheck = false;
  return recovered;
}

}  // namespace ecat
