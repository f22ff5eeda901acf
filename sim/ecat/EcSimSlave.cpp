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
  return a < 0x0010 || (a >= 0x0130 && a < 0x0138) || a == 0x0805 || a == 0x0807 || a == 0x080D || a == 0x080F ||
         (a >= 0x0508 && a < 0x0510);
}
}  // namespace

void SimSlave::PowerOnMemory() {
  std::fill(m_mem.begin(), m_mem.end(), 0);
  m_mem[0x0000] = 0x11;  // type
  m_mem[0x0004] = 8;     // FMMUs
  m_mem[0x0005] = 8;     // sync managers
  m_mem[0x0006] = 8;     // kB of process memory
  PutLE16(&m_mem[REG_ALSTAT], 0x0001);  // INIT
}

SimSlave::SimSlave(bool hasMailbox, uint32_t serial) : m_hasMailbox(hasMailbox), m_mem(kEscMemory, 0), m_sii(64, 0) {
  PowerOnMemory();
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

void SimSlave::BeginFrame(const ecat::MacAddr& source) {
  if (dropped.load()) return;
  std::lock_guard<std::mutex> g(m_lock);
  m_frameSource = source;
  ++m_frames;
  if (hung.load()) return;  // the application takes nothing and sends nothing
  if (m_rxPending) {
    if (m_rxWait > 0) {
      --m_rxWait;
    } else if (std::chrono::steady_clock::now() >= m_rxTakenFrom) {
      m_rxPending = false;
      m_mem[REG_SM0 + 5] &= static_cast<uint8_t>(~0x08);
      HandleRequest(m_rxMessage);
    }
  }
  if (m_hangOnRead && !(m_mem[REG_SM1 + 5] & 0x08) && m_txQueue.empty()) {
    m_hangOnRead = false;
    hung = true;
    return;
  }
  if (m_fallToInit && !(m_mem[REG_SM1 + 5] & 0x08) && m_txQueue.empty()) {
    m_fallToInit = false;
    EnterInit();
    const uint16_t code = initCode.load();
    PutLE16(&m_mem[REG_ALSTAT], static_cast<uint16_t>(0x0001 | (code ? 0x10 : 0)));
    PutLE16(&m_mem[REG_ALCODE], code);
  }
  if (m_frames % 20 == 0 && loneEmergencies.load() > 0 && MailboxOn(1)) {
    loneEmergencies.fetch_sub(1);
    QueueEmergency(emergencyCode.load(), 0x81);
  }
  if (MailboxOn(1))
    while (!m_heldEmergencies.empty()) {
      QueueEmergency(m_heldEmergencies.front().first, m_heldEmergencies.front().second);
      m_heldEmergencies.pop_front();
    }
  PumpSend();
}

void SimSlave::RaiseEmergency(uint16_t code, uint8_t errorRegister) {
  std::lock_guard<std::mutex> g(m_lock);
  if (MailboxOn(1))
    QueueEmergency(code, errorRegister);
  else
    m_heldEmergencies.emplace_back(code, errorRegister);
}

void SimSlave::FallToInit() {
  std::lock_guard<std::mutex> g(m_lock);
  m_fallToInit = false;
  EnterInit();
  const uint16_t code = initCode.load();
  PutLE16(&m_mem[REG_ALSTAT], static_cast<uint16_t>(0x0001 | (code ? 0x10 : 0)));
  PutLE16(&m_mem[REG_ALCODE], code);
}

void SimSlave::PowerCycle() {
  std::lock_guard<std::mutex> g(m_lock);
  EnterInit();
  PowerOnMemory();
  m_eepBusy = 0;
  m_fallToInit = false;
  m_heldEmergencies.clear();
  m_errorRegister = 0;
  ++powerCycles;
}

void SimSlave::Tick() {
  const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_created).count();
  const long hangAt = hangAfterMs.load();
  if (!m_hangPlayed && hangAt >= 0 && ms >= hangAt) {
    m_hangPlayed = true;
    hung = true;
  }
  const long offAt = powerCycleAfterMs.load();
  if (m_powerPhase == 0 && offAt >= 0 && ms >= offAt) {
    m_powerPhase = 1;
    dropped = true;
  }
  if (m_powerPhase == 1 && ms >= offAt + powerOffMs.load()) {
    m_powerPhase = 2;
    PowerCycle();
    dropped = false;
  }
}

bool SimSlave::SegmentedTransferOpen() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_segKind != Segmented::None;
}

bool SimSlave::MailboxOn(int sm) const {
  const size_t base = sm == 0 ? REG_SM0 : REG_SM1;
  // The application switches the mailboxes off in INIT.
  return m_hasMailbox && (m_mem[base + 6] & 1) && GetLE16(&m_mem[base + 2]) > 0 &&
         (GetLE16(&m_mem[REG_ALSTAT]) & 0x0F) != 0x01;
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
  // Mailbox buffers: while a mailbox is on, a write into the receive
  // mailbox only while it is empty, a read of the send mailbox only while
  // it is full; a refused access changes nothing and is not counted. A
  // mailbox that is off (INIT) is plain memory: taken and counted, with no
  // mailbox service behind it.
  const uint16_t rxStart = GetLE16(&m_mem[REG_SM0]), rxSize = GetLE16(&m_mem[REG_SM0 + 2]);
  const uint16_t txStart = GetLE16(&m_mem[REG_SM1]), txSize = GetLE16(&m_mem[REG_SM1 + 2]);
  const bool rxArea = MailboxOn(0) && Overlaps(d.ado, len, rxStart, rxSize);
  const bool txArea = MailboxOn(1) && Overlaps(d.ado, len, txStart, txSize);
  if ((write && rxArea && (m_mem[REG_SM0 + 5] & 0x08)) || (read && txArea && !(m_mem[REG_SM1 + 5] & 0x08))) {
    ++refusedMailboxAccesses;
    return true;
  }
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
  if (m_eepBusy > 0 && Overlaps(ado, len, REG_EEPCTL, 2) && --m_eepBusy == 0)
    m_mem[REG_EEPCTL + 1] &= static_cast<uint8_t>(~0x80);
  // Reading the last byte of the send mailbox hands it back to the slave.
  uint16_t start = GetLE16(&m_mem[REG_SM1]);
  uint16_t size = GetLE16(&m_mem[REG_SM1 + 2]);
  if (MailboxOn(1) && (m_mem[REG_SM1 + 5] & 0x08) &&
      Overlaps(ado, len, static_cast<uint16_t>(start + size - 1), 1)) {
    m_mem[REG_SM1 + 5] &= static_cast<uint8_t>(~0x08);
    m_txLastRead = m_txInBuffer;
    m_txInBuffer.clear();
  }
}

void SimSlave::ApplyWrite(uint16_t ado, const uint8_t* data, size_t len) {
  const uint8_t repeatBefore = m_mem[REG_SM1 + 6] & 0x02;
  for (size_t i = 0; i < len; ++i) {
    size_t a = static_cast<size_t>(ado) + i;
    // The EEPROM interface takes no command while it is busy.
    if (m_eepBusy > 0 && (a == REG_EEPCTL || a == REG_EEPCTL + 1)) continue;
    if (a < m_mem.size() && !ReadOnly(a)) m_mem[a] = data[i];
  }
  const bool running = !hung.load();  // a hung application takes no state request and no repeat
  if (running && Overlaps(ado, len, REG_ALCTL, 2)) OnAlControl();
  if (m_eepBusy == 0 && Overlaps(ado, len, REG_EEPCTL, 2)) OnEepromCommand();
  if (running && Overlaps(ado, len, REG_SM1 + 6, 1) && (m_mem[REG_SM1 + 6] & 0x02) != repeatBefore) OnRepeatRequest();
  uint16_t start = GetLE16(&m_mem[REG_SM0]);
  uint16_t size = GetLE16(&m_mem[REG_SM0 + 2]);
  if (MailboxOn(0) && Overlaps(ado, len, static_cast<uint16_t>(start + size - 1), 1) &&
      static_cast<size_t>(start) + size <= m_mem.size()) {
    // Full until the application takes it, some frames later.
    m_mem[REG_SM0 + 5] |= 0x08;
    m_rxMessage.assign(m_mem.begin() + start, m_mem.begin() + start + size);
    m_rxSource = m_frameSource;
    m_rxPending = true;
    m_rxWait = std::max(0, mailboxDelayFrames.load());
    m_rxTakenFrom = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, mailboxDelayMs.load()));
  }
}

bool SimSlave::MailboxConfigOk() const {
  return GetLE16(&m_mem[REG_SM0]) == m_sii[0x0018] && GetLE16(&m_mem[REG_SM0 + 2]) == m_sii[0x0019] &&
         (m_mem[REG_SM0 + 4] & 0x0F) == 0x06 && (m_mem[REG_SM0 + 6] & 1) &&
         GetLE16(&m_mem[REG_SM1]) == m_sii[0x001A] && GetLE16(&m_mem[REG_SM1 + 2]) == m_sii[0x001B] &&
         (m_mem[REG_SM1 + 4] & 0x0F) == 0x02 && (m_mem[REG_SM1 + 6] & 1);
}

void SimSlave::EnterInit() {
  ResetMailboxes();
  m_segKind = Segmented::None;
}

// The AL state machine: INIT <-> PRE-OP <-> SAFE-OP <-> OP, BOOT only from
// and back to INIT; any state may go down. A refused request leaves the
// slave where it is with the error indicator and the AL status code set;
// the indicator stays until a request carries the acknowledge.
void SimSlave::OnAlControl() {
  uint16_t ctl = GetLE16(&m_mem[REG_ALCTL]);
  uint16_t status = GetLE16(&m_mem[REG_ALSTAT]);
  uint16_t cur = status & 0x0F;
  bool error = (status & 0x10) != 0;
  if (error && !(ctl & 0x10) && (ctl & 0x0F) != 1) return;  // an error waits for its acknowledge
  uint16_t req = ctl & 0x0F;
  uint16_t code = 0;
  uint16_t next = cur;
  const bool up = cur == 0x02 || cur == 0x04 || cur == 0x08;  // PRE-OP or above
  if (req == 0x01) {
    next = 0x01;
  } else if (req == 0x02) {
    if (cur == 0x03) {
      code = 0x0011;  // BOOT goes back through INIT only
    } else if (cur == 0x01 && m_hasMailbox && !MailboxConfigOk()) {
      code = 0x0016;  // invalid mailbox configuration
    } else if (uint16_t refused = cur == 0x01 ? refusePreOp.load() : 0) {
      code = refused;
    } else {
      next = 0x02;
    }
  } else if (req == 0x03) {
    if (cur != 0x01 && cur != 0x03) {
      code = 0x0011;
    } else if (!m_hasMailbox) {
      code = 0x0013;  // bootstrap not supported
    } else if (uint16_t refused = cur == 0x01 ? refuseBoot.load() : 0) {
      code = refused;
    } else {
      next = 0x03;
    }
  } else if (req == 0x04) {
    if (!up) {
      code = 0x0011;
    } else if (m_hasMailbox && !MailboxConfigOk()) {
      code = 0x0017;  // invalid sync manager configuration
    } else if (uint16_t refused = cur == 0x02 ? refuseSafeOp.load() : 0) {
      code = refused;
    } else {
      next = 0x04;
    }
  } else if (req == 0x08) {
    if (cur != 0x04 && cur != 0x08) {
      code = 0x0011;
    } else if (uint16_t refused = cur == 0x04 ? refuseOp.load() : 0) {
      code = refused;
    } else {
      next = 0x08;
    }
  } else {
    code = 0x0012;  // unknown requested state
  }
  if (next == 0x01 && cur != 0x01) EnterInit();
  // A refusal keeps a code that is not yet acknowledged.
  PutLE16(&m_mem[REG_ALSTAT], static_cast<uint16_t>(next | (code ? 0x10 : 0)));
  PutLE16(&m_mem[REG_ALCODE], code);
}

void SimSlave::OnEepromCommand() {
  uint16_t ctl = GetLE16(&m_mem[REG_EEPCTL]);
  uint16_t cmd = ctl & 0x0700;
  uint16_t status = ctl & 0x00FF;  // a write clears the error bits
  if (cmd == 0x0100) {
    if (eepromNack.load() > 0) {
      eepromNack.fetch_sub(1);
      status |= 0x2000;  // no acknowledge from the EEPROM
    } else {
      uint32_t addr = GetLE32(&m_mem[REG_EEPADR]);
      for (int i = 0; i < 2; ++i) {
        size_t w = addr + static_cast<size_t>(i);
        uint16_t v = w < m_sii.size() ? m_sii[w] : 0xFFFF;
        PutLE16(&m_mem[REG_EEPDAT + 2 * i], v);
      }
    }
  } else if (cmd != 0) {
    status |= 0x2000;  // command error: only reads are offered
  }
  if (cmd != 0) m_eepBusy = std::max(0, eepromBusyReads.load());
  if (m_eepBusy > 0) status |= 0x8000;
  PutLE16(&m_mem[REG_EEPCTL], status);
}

}  // namespace ecsim
