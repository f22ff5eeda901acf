#include "EcSimSlave.h"

#include <sqlite3.h>

#include "DefaultRegisters.h"

#include <algorithm>
#include <cstring>

using ecat::GetLE16;
using ecat::GetLE32;
using ecat::PutLE16;
using ecat::PutLE32;

namespace ecsim {

namespace {
constexpr uint16_t REG_STADR = 0x0010;
constexpr uint16_t REG_ALCTL = 0x0120;
constexpr uint16_t REG_ALSTAT = 0x0130;
constexpr uint16_t REG_ALCODE = 0x0134;
constexpr uint16_t REG_EEPCTL = 0x0502;
constexpr uint16_t REG_EEPADR = 0x0504;
constexpr uint16_t REG_EEPDAT = 0x0508;
constexpr uint16_t REG_SM0 = 0x0800;
constexpr uint16_t REG_SM1 = 0x0808;

bool Overlaps(uint16_t ado, size_t len, uint16_t from, size_t n) {
  return ado < from + n && from < ado + len;
}
bool ReadOnly(size_t a) {
  return a < 0x0010 || (a >= 0x0130 && a < 0x0138) || a == 0x0805 || a == 0x080D ||
         (a >= 0x0508 && a < 0x0510);
}
}  // namespace

SimSlave::SimSlave(bool hasMailbox, uint32_t serial) : m_hasMailbox(hasMailbox), m_mem(kEscMemory, 0), m_sii(64, 0) {
  m_mem[0x0000] = 0x11;  // type
  m_mem[0x0004] = 8;     // FMMUs
  m_mem[0x0005] = 8;     // sync managers
  m_mem[0x0006] = 8;     // kB of process memory
  PutLE16(&m_mem[REG_ALSTAT], 0x0001);  // INIT
  auto put32 = [&](int w, uint32_t v) {
    m_sii[static_cast<size_t>(w)] = static_cast<uint16_t>(v);
    m_sii[static_cast<size_t>(w) + 1] = static_cast<uint16_t>(v >> 16);
  };
  put32(0x0008, 0x00000A17);  // vendor
  put32(0x000A, 0x00006000);  // product
  put32(0x000C, 0x00010000);  // revision
  put32(0x000E, serial);
  if (hasMailbox) {
    m_sii[0x0018] = kMbxRxStart;
    m_sii[0x0019] = kMbxSize;
    m_sii[0x001A] = kMbxTxStart;
    m_sii[0x001B] = kMbxSize;
    m_sii[0x001C] = 0x0004;  // CoE
  }
  m_sii[0x003E] = 0x0001;  // size: 2 kbit
  m_sii[0x003F] = 0x0001;  // version
  sim::InstallDefaultRegisters(m_regs);
}

int SimSlave::LoadParameterDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return -1;
  }
  sqlite3_stmt* st = nullptr;
  int n = -1;
  if (sqlite3_prepare_v2(db, "select Address, Width, DefaultValue from parameter", -1, &st, nullptr) == SQLITE_OK) {
    n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto reg = static_cast<uint16_t>(sqlite3_column_int(st, 0));
      int width = sqlite3_column_int(st, 1);
      auto raw = static_cast<int64_t>(sqlite3_column_double(st, 2));
      m_regs.Define(reg, width == 32 ? 32 : 16, static_cast<uint32_t>(raw), false);
      ++n;
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

void SimSlave::SetAbort(uint16_t index, uint8_t subindex, uint32_t code) {
  std::lock_guard<std::mutex> g(m_lock);
  uint32_t key = (static_cast<uint32_t>(index) << 8) | subindex;
  if (code == 0)
    m_aborts.erase(key);
  else
    m_aborts[key] = code;
}

uint32_t SimSlave::FindAbort(uint16_t index, uint8_t sub) const {
  auto it = m_aborts.find((static_cast<uint32_t>(index) << 8) | sub);
  return it == m_aborts.end() ? 0 : it->second;
}

uint16_t SimSlave::AlStatus() const {
  std::lock_guard<std::mutex> g(m_lock);
  return GetLE16(&m_mem[REG_ALSTAT]);
}

uint16_t SimSlave::StationAddress() const {
  std::lock_guard<std::mutex> g(m_lock);
  return GetLE16(&m_mem[REG_STADR]);
}

bool SimSlave::Process(ecat::Datagram& d) {
  if (dropped.load()) return false;
  std::lock_guard<std::mutex> g(m_lock);
  bool addressed = false;
  bool read = false, write = false, broadcast = false;
  switch (d.cmd) {
    case ecat::EC_APRD: case ecat::EC_APWR: case ecat::EC_APRW:
      addressed = d.adp == 0;
      d.adp = static_cast<uint16_t>(d.adp + 1);
      break;
    case ecat::EC_FPRD: case ecat::EC_FPWR: case ecat::EC_FPRW:
      addressed = d.adp == GetLE16(&m_mem[REG_STADR]);
      break;
    case ecat::EC_BRD: case ecat::EC_BWR: case ecat::EC_BRW:
      addressed = true;
      broadcast = true;
      d.adp = static_cast<uint16_t>(d.adp + 1);
      break;
    default:
      return true;  // logical and other datagrams: nothing mapped here
  }
  if (!addressed) return true;
  switch (d.cmd) {
    case ecat::EC_APRD: case ecat::EC_FPRD: case ecat::EC_BRD: read = true; break;
    case ecat::EC_APWR: case ecat::EC_FPWR: case ecat::EC_BWR: write = true; break;
    default: read = write = true; break;
  }
  size_t len = d.data.size();
  std::vector<uint8_t> incoming = d.data;
  if (read) {
    for (size_t i = 0; i < len; ++i) {
      size_t a = static_cast<size_t>(d.ado) + i;
      uint8_t v = a < m_mem.size() ? m_mem[a] : 0;
      d.data[i] = broadcast ? static_cast<uint8_t>(d.data[i] | v) : v;
    }
    AfterRead(d.ado, len);
  }
  if (write) ApplyWrite(d.ado, incoming.data(), len);
  if (!wrongWkc.load()) d.wkc = static_cast<uint16_t>(d.wkc + (read ? 1 : 0) + (write ? (read ? 2 : 1) : 0));
  return true;
}

void SimSlave::AfterRead(uint16_t ado, size_t len) {
  // Reading the last byte of the send mailbox hands it back to the slave.
  uint16_t start = GetLE16(&m_mem[REG_SM1]);
  uint16_t size = GetLE16(&m_mem[REG_SM1 + 2]);
  if ((m_mem[REG_SM1 + 6] & 1) && size > 0 && Overlaps(ado, len, static_cast<uint16_t>(start + size - 1), 1))
    m_mem[REG_SM1 + 5] &= static_cast<uint8_t>(~0x08);
}

void SimSlave::ApplyWrite(uint16_t ado, const uint8_t* data, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    size_t a = static_cast<size_t>(ado) + i;
    if (a < m_mem.size() && !ReadOnly(a)) m_mem[a] = data[i];
  }
  if (Overlaps(ado, len, REG_ALCTL, 2)) OnAlControl();
  if (Overlaps(ado, len, REG_EEPCTL, 2)) OnEepromCommand();
  uint16_t start = GetLE16(&m_mem[REG_SM0]);
  uint16_t size = GetLE16(&m_mem[REG_SM0 + 2]);
  if (m_hasMailbox && (m_mem[REG_SM0 + 6] & 1) && size > 0 &&
      Overlaps(ado, len, static_cast<uint16_t>(start + size - 1), 1))
    OnMailbox();
}

bool SimSlave::MailboxConfigOk() const {
  return GetLE16(&m_mem[REG_SM0]) == m_sii[0x0018] && GetLE16(&m_mem[REG_SM0 + 2]) == m_sii[0x0019] &&
         (m_mem[REG_SM0 + 4] & 0x0F) == 0x06 && (m_mem[REG_SM0 + 6] & 1) &&
         GetLE16(&m_mem[REG_SM1]) == m_sii[0x001A] && GetLE16(&m_mem[REG_SM1 + 2]) == m_sii[0x001B] &&
         (m_mem[REG_SM1 + 4] & 0x0F) == 0x02 && (m_mem[REG_SM1 + 6] & 1);
}

void SimSlave::OnAlControl() {
  uint16_t ctl = GetLE16(&m_mem[REG_ALCTL]);
  uint16_t status = GetLE16(&m_mem[REG_ALSTAT]);
  uint16_t cur = status & 0x0F;
  bool error = (status & 0x10) != 0;
  if (error && !(ctl & 0x10) && (ctl & 0x0F) != 1) return;  // an error waits for its acknowledge
  uint16_t req = ctl & 0x0F;
  uint16_t code = 0;
  uint16_t next = cur;
  if (req == 0x01) {
    next = 0x01;
  } else if (req == 0x02) {
    if (m_hasMailbox && !MailboxConfigOk()) {
      code = 0x0016;  // invalid mailbox configuration
    } else {
      next = 0x02;
    }
  } else if (req == 0x03 || req == 0x04 || req == 0x08) {
    code = 0x0011;  // invalid requested state change
  } else {
    code = 0x0012;  // unknown requested state
  }
  PutLE16(&m_mem[REG_ALSTAT], static_cast<uint16_t>(next | (code ? 0x10 : 0)));
  PutLE16(&m_mem[REG_ALCODE], code);
}

void SimSlave::OnEepromCommand() {
  uint16_t ctl = GetLE16(&m_mem[REG_EEPCTL]);
  uint16_t cmd = ctl & 0x0700;
  if (cmd == 0) return;
  uint16_t status = ctl & 0x00FF;
  if (cmd == 0x0100) {
    uint32_t addr = GetLE32(&m_mem[REG_EEPADR]);
    for (int i = 0; i < 2; ++i) {
      size_t w = addr + static_cast<size_t>(i);
      uint16_t v = w < m_sii.size() ? m_sii[w] : 0xFFFF;
      PutLE16(&m_mem[REG_EEPDAT + 2 * i], v);
    }
  } else {
    status |= 0x2000;  // command error: only reads are offered
  }
  PutLE16(&m_mem[REG_EEPCTL], status);
}

void SimSlave::Reply(const std::vector<uint8_t>& sdo, uint8_t cnt, uint16_t service) {
  uint16_t start = GetLE16(&m_mem[REG_SM1]);
  if (static_cast<size_t>(start) + kMbxSize > m_mem.size()) return;
  std::vector<uint8_t> mbx(kMbxSize, 0);
  PutLE16(&mbx[0], static_cast<uint16_t>(2 + sdo.size()));
  mbx[5] = static_cast<uint8_t>(0x03 | (cnt << 4));
  PutLE16(&mbx[6], static_cast<uint16_t>(service << 12));
  std::copy(sdo.begin(), sdo.end(), mbx.begin() + 8);
  std::copy(mbx.begin(), mbx.end(), m_mem.begin() + start);
  m_mem[REG_SM1 + 5] |= 0x08;
}

void SimSlave::OnMailbox() {
  uint16_t start = GetLE16(&m_mem[REG_SM0]);
  if (static_cast<size_t>(start) + kMbxSize > m_mem.size()) return;
  std::vector<uint8_t> req(m_mem.begin() + start, m_mem.begin() + start + kMbxSize);
  uint16_t mlen = GetLE16(&req[0]);
  uint8_t type = req[5] & 0x0F;
  uint8_t cnt = static_cast<uint8_t>((req[5] >> 4) & 0x07);
  if (type != 0x03 || mlen < 10 || mlen > kMbxSize - 6) return;
  ++sdoRequests;
  int silent = silentMailbox.load();
  if (silent != 0) {
    if (silent > 0) silentMailbox.fetch_sub(1);
    return;
  }
  uint16_t service = GetLE16(&req[6]) >> 12;
  uint8_t cmd = req[8];
  uint16_t index = GetLE16(&req[9]);
  uint8_t sub = req[11];
  auto abort = [&](uint32_t code) {
    std::vector<uint8_t> sdo(8, 0);
    sdo[0] = 0x80;
    PutLE16(&sdo[1], index);
    sdo[3] = sub;
    PutLE32(&sdo[4], code);
    Reply(sdo, cnt, 2);
  };
  if (service != 2) return;
  if (uint32_t code = FindAbort(index, sub)) return abort(code);
  if ((cmd & 0xE0) != 0x40 && (cmd & 0xE0) != 0x20) return abort(kAbortCommand);
  if ((cmd & 0x10) != 0) return abort(kAbortCommand);  // complete access is not offered
  if (index < 0x2000 || index > 0x20FF) return abort(kAbortNoObject);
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
    if (normalUpload.load()) {
      sdo.resize(8 + n, 0);
      sdo[0] = 0x41;  // size indicated, data after the size
      PutLE32(&sdo[4], static_cast<uint32_t>(n));
      for (size_t i = 0; i < n; ++i) sdo[8 + i] = static_cast<uint8_t>(v >> (8 * i));
      return Reply(sdo, cnt, 3);
    }
    sdo[0] = static_cast<uint8_t>(0x43 | ((4 - n) << 2));
    PutLE32(&sdo[4], v);
    return Reply(sdo, cnt, 3);
  }
  size_t got;
  const uint8_t* data;
  if (cmd & 0x02) {
    got = (cmd & 0x01) ? 4u - ((cmd >> 2) & 0x03u) : 4u;
    data = &req[12];
  } else {
    got = GetLE32(&req[12]);
    if (got > static_cast<size_t>(mlen - 10)) return abort(kAbortLength);
    data = &req[16];
  }
  if (got != n) return abort(kAbortLength);
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(data[i]) << (8 * i);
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
  Reply(sdo, cnt, 3);
}

}  // namespace ecsim
