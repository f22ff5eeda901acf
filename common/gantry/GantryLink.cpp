#include "GantryLink.h"

#include <chrono>

#include "CDriveAccessLock.h"
#include "CInterfaceModbusRtu.h"
#include "CParamTarget.h"
#include "CThread.h"
#include "ParamOperations.h"

namespace {
// How long an urgent caller's failed exchange keeps the lock for its thread.
constexpr int kKeepAfterFailureMs = 50;
constexpr uint16_t kStatusWord = 0x2028, kPoleDone = 0x3044, kFollowEnable = 0x223B, kUnlock = 0x0500,
                   kStoreReady = 0x303D, kHomeOffset = 0x1333;
}  // namespace

GantryLink::GantryLink(CInterfaceModbusRtu* master, CParamTarget* catalogue, std::function<bool()> connected,
                       std::function<int()> wordOrder)
    : m_master(master), m_catalogue(catalogue), m_connected(std::move(connected)), m_wordOrder(std::move(wordOrder)) {}

bool GantryLink::Enter() {
  const bool urgent = CDriveAccessLock::CurrentRank() != CDriveAccessLock::kOrdinary;
  const bool worker = CThread::Current() != nullptr;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_depth > 0 && m_owner == std::this_thread::get_id()) {
    ++m_depth;
    return true;
  }
  if (urgent) ++m_urgentWaiting;
  // Ordinary callers wait while an urgent one does, and while the lock is
  // kept for another thread.
  while (urgent ? m_depth > 0 : !FreeForOrdinaryLocked()) {
    if (worker && CThread::CurrentQuitRequested()) {
      if (urgent && --m_urgentWaiting == 0) m_free.notify_all();
      return false;
    }
    m_free.wait_for(lock, std::chrono::milliseconds(1));
  }
  if (urgent) --m_urgentWaiting;
  m_owner = std::this_thread::get_id();
  m_depth = 1;
  if (m_keptFor == m_owner) m_keptUntil = {};
  return true;
}

void GantryLink::Leave() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (--m_depth > 0) return;
  if (m_urgentFailed) {
    m_keptFor = m_owner;
    m_keptUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKeepAfterFailureMs);
    m_urgentFailed = false;
  }
  m_owner = {};
  m_free.notify_all();
}

bool GantryLink::FreeForOrdinaryLocked() const {
  if (m_depth > 0 || m_urgentWaiting > 0) return false;
  return m_keptFor == std::this_thread::get_id() || std::chrono::steady_clock::now() >= m_keptUntil;
}

bool GantryLink::Ended(bool ok) {
  if (!ok && CDriveAccessLock::CurrentRank() != CDriveAccessLock::kOrdinary) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_urgentFailed = true;
  }
  return ok;
}

bool GantryLink::GiveWayToUrgent() {
  if (CDriveAccessLock::CurrentRank() != CDriveAccessLock::kOrdinary) return false;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_urgentWaiting == 0 || m_owner != std::this_thread::get_id()) return false;
  const int depth = m_depth;
  m_depth = 0;
  m_owner = {};
  m_free.notify_all();
  // Back once the urgent callers are through; theirs are few tries each.
  while (!FreeForOrdinaryLocked()) m_free.wait_for(lock, std::chrono::milliseconds(1));
  m_owner = std::this_thread::get_id();
  m_depth = depth;
  return true;
}

bool GantryLink::Request(int tries, const std::function<bool(int)>& request) {
  if (CDriveAccessLock::CurrentRank() != CDriveAccessLock::kOrdinary) return request(tries);
  for (int i = 0; i < tries; ++i) {
    if (CThread::CurrentQuitRequested()) return false;
    if (request(1)) return true;
    if (GiveWayToUrgent()) return false;
  }
  return false;
}

bool GantryLink::Round(int tries, uint16_t reg, uint32_t command, uint32_t* value) {
  CInterfaceModbusRtu* d = m_master;
  const auto write16 = [&](uint16_t r, uint32_t v) {
    return Request(tries, [&](int n) { return d->WriteRegister16(r, v, n) != 0; });
  };
  if (!write16(kAddress, reg)) return false;
  if (command == kWrite && !Request(tries, [&](int n) { return d->WriteRegister32(kData, *value, WordOrder(), n) != 0; }))
    return false;
  if (!write16(kCommand, command)) return false;
  if (!CThread::Pause(10)) return false;
  uint32_t status = 0;
  if (!Request(tries, [&](int n) { return d->ReadRegister16(kCommand, status, n) != 0; }) || status != kDone)
    return false;
  if (command == kRead && !Request(tries, [&](int n) { return d->ReadRegister32(kData, *value, WordOrder(), n) != 0; }))
    return false;
  return write16(kCommand, 0);
}

bool GantryLink::WriteSlaveRegister(int tries, uint16_t reg, uint32_t value) {
  const Hold hold(*this);
  if (!hold.held) return false;
  for (int i = 0; i < tries; ++i) {
    if (CThread::CurrentQuitRequested()) return false;
    if (!IsConnected()) continue;
    if (Round(tries, reg, kWrite, &value)) return true;
  }
  return Ended(false);
}

bool GantryLink::ReadSlaveRegister(int tries, uint16_t reg, uint32_t& value) {
  const Hold hold(*this);
  if (!hold.held) return false;
  for (int i = 0; i < tries; ++i) {
    if (CThread::CurrentQuitRequested()) return false;
    if (!IsConnected()) continue;
    uint32_t v = 0;
    if (Round(tries, reg, kRead, &v)) {
      value = v;
      return true;
    }
  }
  return Ended(false);
}

bool GantryLink::ReadSlaveParamValue(const std::string& code, double& value, int tries) {
  CDBPARAMETER p;
  if (!m_catalogue || !m_catalogue->FindParameter(code, p)) return false;
  const Hold hold(*this);
  if (!hold.held) return false;
  uint32_t raw = 0;
  if (!ReadSlaveRegister(tries, static_cast<uint16_t>(p.Address), raw)) return false;
  // 16-bit signed values arrive sign-extended or not: the low word decides.
  const int64_t wide = p.Sign ? WidenRaw(p, raw) : static_cast<int64_t>(raw);
  value = p.RawToValue(wide);
  return true;
}

bool GantryLink::ReadSlaveParamText(const std::string& code, std::string& text) {
  CDBPARAMETER p;
  if (!m_catalogue || !m_catalogue->FindParameter(code, p)) return false;
  double v = 0;
  if (!ReadSlaveParamValue(code, v, 1)) return false;
  text = p.FormatValue(v);
  return true;
}

bool GantryLink::WriteSlaveParamValue(const std::string& code, double value) {
  CDBPARAMETER p;
  if (!m_catalogue || !m_catalogue->FindParameter(code, p)) return false;
  const int64_t raw = p.ValueToRaw(value);
  return WriteSlaveRegister(10, static_cast<uint16_t>(p.Address), static_cast<uint32_t>(raw & 0xFFFFFFFF));
}

bool GantryLink::ReadParamValue(const std::string& code, double& value, int tries) {
  return ::ReadParamValue(code, m_master, value, tries) != 0;
}

bool GantryLink::WriteParamValue(const std::string& code, double value) {
  return ::WriteParamValue(code, m_master, value) != 0;
}

int GantryLink::StateOfStatusWord(bool read, uint32_t word) {
  if (!read) return 0;
  switch ((word >> 12) & 3) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return 4;
  }
}

int GantryLink::GetAxisDriveState(bool master) {
  uint32_t w = 0;
  const bool ok = master ? m_master->ReadRegister16(kStatusWord, w, 10) != 0 : ReadSlaveRegister(10, kStatusWord, w);
  return StateOfStatusWord(ok, w);
}

void GantryLink::Report(const std::string& text, std::string* message) {
  if (message) *message = text;
  else if (tell) tell(text);
}

bool GantryLink::IsPoleIdentificationMissing(bool master, std::string* message) {
  uint32_t v = 1;
  if (!ReadAxisRegister16(v, kPoleDone, master) || (v & 0xFFFF) != 0) return false;
  Report(master ? "主轴未进行磁极辨识！" : "从轴未进行磁极辨识！", message);
  return true;
}

bool GantryLink::CheckFollowEnableOff(std::string* message) {
  uint32_t v = 0;
  if (m_master->ReadRegister16(kFollowEnable, v, 10) && v == 1) {
    Report("'从轴跟随主轴使能'处于开启状态，请在龙门向导主界面关闭该功能后，再进行操作！", message);
    return false;
  }
  return true;
}

bool GantryLink::WriteParamBothAxes(std::string& error, double value, const std::string& code) {
  if (!WriteParamValue(code, value)) {
    error = "与主站通信失败";
    return false;
  }
  if (!WriteSlaveParamValue(code, value)) {
    error = "与从站通信失败";
    return false;
  }
  return true;
}

bool GantryLink::WriteAxisRegister16(uint32_t value, uint16_t reg, bool master) {
  return WriteAxisRegister16(value, reg, master, 10);
}

bool GantryLink::WriteAxisRegister16(uint32_t value, uint16_t reg, bool master, int tries) {
  return master ? m_master->WriteRegister16(reg, value, tries) != 0 : WriteSlaveRegister(tries, reg, value);
}

bool GantryLink::ReadAxisRegister16(uint32_t& value, uint16_t reg, bool master) {
  return master ? m_master->ReadRegister16(reg, value, 10) != 0 : ReadSlaveRegister(10, reg, value);
}

bool GantryLink::ReadAxisRegister32(uint32_t& value, uint16_t reg, bool master) {
  return master ? m_master->ReadRegister32(reg, value, WordOrder(), 10) != 0 : ReadSlaveRegister(10, reg, value);
}

bool GantryLink::WriteAxisParamValue(const std::string& code, bool master, double value) {
  return master ? WriteParamValue(code, value) : WriteSlaveParamValue(code, value);
}

bool GantryLink::ReadAxisParamValue(const std::string& code, bool master, double& value, int tries) {
  return master ? ReadParamValue(code, value, tries) : ReadSlaveParamValue(code, value, tries);
}

bool GantryLink::WriteAxisHomeOffset(uint32_t value, bool master) {
  return master ? m_master->WriteRegister32(kHomeOffset, value, WordOrder(), 10) != 0
                : WriteSlaveRegister(10, kHomeOffset, value);
}

bool GantryLink::Unlock(bool master) { return WriteAxisRegister16(unlockValue, kUnlock, master); }

GantryLink::ReadyWait GantryLink::WaitStoreReady(bool master, int limitMs) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  if (!CThread::Pause(500)) return kQuit;
  for (;;) {
    uint32_t v = 0;
    if (!ReadAxisRegister16(v, kStoreReady, master)) return CThread::CurrentQuitRequested() ? kQuit : kReadFailed;
    if (v == 1) return kReady;
    if (Clock::now() >= end) return kTimedOut;
    if (!CThread::Pause(100)) return kQuit;
  }
}
