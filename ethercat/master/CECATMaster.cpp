#include "CECATMaster.h"

#include <cmath>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "EcStepAside.h"
#include "EcTexts.h"
#include "EcatSysParam.h"
#include "EntryAccess.h"
#include "EtherCATAdapters.h"
#include "RequestSentNotice.h"

namespace ecat {

namespace {
// A number of the calling thread's own, never given to another thread (a
// thread's id may be given again to one started after it ended).
uint64_t CallerToken() {
  static std::atomic<uint64_t> next{1};
  thread_local const uint64_t token = next++;
  return token;
}
}  // namespace

CECATMaster::CECATMaster(std::string adapterDescription, CSysParam* settings)
    : m_strDescription(std::move(adapterDescription)), m_pSysParam(settings) {
  // Not while the network is being opened: the stop goes at the open's end.
  m_stack.SetWhileWaiting([this](int slave) {
    if (m_bOpen.load()) m_lock.MakeHandedTryWhileWaiting(slave);
  });
  // The slave check between two steps: the stop's handed try, then the
  // urgent callers' requests (a stop to the slave being set up goes at the
  // check's unlock).
  m_stack.SetBetweenSteps([this](int slave) {
    if (!m_bOpen.load()) return;
    m_lock.MakeHandedTryWhileWaiting(slave);
    m_lock.YieldToUrgent(slave > 0 ? slave : -1);
  });
}

CECATMaster::~CECATMaster() {
  std::lock_guard<CDriveAccessLock> g(m_lock);
  m_stack.Close();
}

bool CECATMaster::StationOk(uint8_t station, uint16_t address, Clock::time_point called, bool read) {
  if (m_bOpen.load() == 0) {
    SetErrorText(MasterFill(24, "the network on %s is not open", {m_strDescription}));
    return false;
  }
  if (station > m_stack.SlaveCount()) {
    SetErrorText(MasterFill(2, "station %s is not on the segment (%s slave(s) found)",
                            {Dec(station), Dec(m_stack.SlaveCount())}));
    return false;
  }
  // Its mailboxes half set up by the slave check, which let this caller
  // have the line between two of its steps.
  if (SettingUp(station)) {
    SetErrorText(RegisterText(station, address,
                              MasterFill(43, "not sent: slave %s is being set up again by the slave check", {Dec(station)})),
                 false, false, true);
    return false;
  }
  auto late = m_stationTimedOut.find(station);
  if (late == m_stationTimedOut.end()) return true;
  // Not sent: the text names this transfer's own register, and why it was
  // not asked (the slave's silence, not the other transfer's object).
  const auto notSent = [&] { return NotSentTimedOutText(station, address, kSdoTimeoutUs / 1000); };
  const auto me = std::this_thread::get_id();
  if (read && late->second.by != me && EcStepAside::Active() &&
      Clock::now() - late->second.at < std::chrono::milliseconds(EcStepAside::kMs)) {
    SetErrorText(notSent(), false, false, true);
    return false;
  }
  // A caller looking at a moving axis or stopping it (an urgent one; an
  // emergency stop is always sent): after the slave was silent to it, its
  // sequence's further steps are not sent for a while. The stop whose
  // message waits for its request to leave is sent: it may yet reach a
  // slave that is only slow, and costs the message nothing.
  const bool urgent = CDriveAccessLock::CurrentRank() == CDriveAccessLock::kUrgent && !RequestSentNotice::Awaited();
  const uint64_t caller = CallerToken();
  if (urgent && (late->second.byCaller == caller || late->second.toldCaller == caller) &&
      Clock::now() - late->second.at < std::chrono::milliseconds(kAfterOwnTimeOutMs)) {
    SetErrorText(notSent(), false, true);
    return false;
  }
  if (!read && !urgent) return true;
  if (late->second.at > called) {
    late->second.toldCaller = caller;
    SetErrorText(notSent(), false, true);
    return false;
  }
  return true;
}

void CECATMaster::SetErrorText(std::string text, bool linkLost, bool timedOut, bool steppedAside) {
  std::lock_guard<std::mutex> g(m_errorLock);
  m_errorTexts[std::this_thread::get_id()] = std::move(text);
  m_linkLost[std::this_thread::get_id()] = linkLost;
  m_timedOut[std::this_thread::get_id()] = timedOut;
  m_steppedAside[std::this_thread::get_id()] = steppedAside;
}

int CECATMaster::LastFailureLostLink() {
  std::lock_guard<std::mutex> g(m_errorLock);
  auto it = m_linkLost.find(std::this_thread::get_id());
  return it != m_linkLost.end() && it->second ? 1 : 0;
}

int CECATMaster::LastFailureSteppedAside() {
  std::lock_guard<std::mutex> g(m_errorLock);
  auto it = m_steppedAside.find(std::this_thread::get_id());
  return it != m_steppedAside.end() && it->second ? 1 : 0;
}

int CECATMaster::LastFailureTimedOut() {
  std::lock_guard<std::mutex> g(m_errorLock);
  auto it = m_timedOut.find(std::this_thread::get_id());
  return it != m_timedOut.end() && it->second ? 1 : 0;
}

std::string CECATMaster::GetEmergencyText(uint8_t station) {
  // Without the master's lock: a window asking does not wait for a transfer.
  return m_stack.EmergencyText(station);
}

std::string CECATMaster::GetLastErrorText() {
  std::lock_guard<std::mutex> g(m_errorLock);
  auto it = m_errorTexts.find(std::this_thread::get_id());
  return it == m_errorTexts.end() ? std::string() : it->second;
}

int CECATMaster::TransferFailed(uint8_t station, uint16_t address) {
  const bool timedOut = m_stack.LastSdoFailure() == SdoFailure::Timeout;
  if (timedOut) m_stationTimedOut[station] = {Clock::now(), std::this_thread::get_id(), CallerToken()};
  SetErrorText(RegisterText(station, address, m_stack.LastFailureText()), m_stack.LastFailureLostLink(), timedOut);
  return 0;
}

int CECATMaster::Written(uint8_t station) {
  m_stationTimedOut.erase(station);
  return 1;
}

int CECATMaster::Upload(uint8_t station, uint16_t address, uint8_t (&buffer)[10]) {
  for (uint8_t& b : buffer) b = 0;
  int size = 9;
  return m_stack.SDOread(station, ObjectIndex(address), ObjectSubindex(address), false, &size, buffer, kSdoTimeoutUs);
}

int CECATMaster::ReadRegister16(uint8_t station, uint16_t address, int& value, int tries) {
  const auto called = Clock::now();
  // The lock is held for one try at a time: the others' transfers (and an
  // emergency stop first) go out between two tries, and no caller waits
  // for more than one transfer of another.
  for (int t = 0; t < tries; ++t) {
    std::lock_guard<CDriveAccessLock> g(m_lock);
    m_lock.YieldToUrgent();  // a waiting emergency stop goes first, also inside a caller's sequence
    if (!StationOk(station, address, called, true)) return 0;
    uint8_t buf[10];
    if (Upload(station, address, buf) > 0) {
      value = buf[0] | (buf[1] << 8);
      return 1;
    }
    // A slave that does not finish its transfers does not finish the next,
    // and one that let a try time out would let the next one too.
    const SdoFailure why = m_stack.LastSdoFailure();
    if (why == SdoFailure::NotFinished || why == SdoFailure::Timeout || t + 1 == tries)
      return TransferFailed(station, address);
  }
  return 0;
}

int CECATMaster::ReadRegister32(uint8_t station, uint16_t address, int& value, int /*wordOrder*/, int /*tries*/) {
  const auto called = Clock::now();
  std::lock_guard<CDriveAccessLock> g(m_lock);
  m_lock.YieldToUrgent();  // a waiting emergency stop goes first, also inside a caller's sequence
  if (!StationOk(station, address, called, true)) return 0;
  uint8_t buf[10];
  int wkc = Upload(station, address, buf);
  value = static_cast<int>(GetLE32(buf));
  return wkc > 0 ? 1 : TransferFailed(station, address);
}

int CECATMaster::WriteRegister16(uint8_t station, uint16_t address, uint16_t value, int /*tries*/) {
  const auto called = Clock::now();
  std::lock_guard<CDriveAccessLock> g(m_lock);
  m_lock.YieldToUrgent();  // a waiting emergency stop goes first, also inside a caller's sequence
  if (!StationOk(station, address, called, false)) return 0;
  uint8_t buf[2];
  PutLE16(buf, value);
  if (m_stack.SDOwrite(station, ObjectIndex(address), ObjectSubindex(address), false, 2, buf, kSdoTimeoutUs) > 0)
    return Written(station);
  return TransferFailed(station, address);
}

int CECATMaster::WriteForHandedTurn(uint8_t station, uint16_t address, uint16_t value, HandedFailure* failure) {
  const auto me = std::this_thread::get_id();
  const auto keep = [&](auto& map) {
    auto it = map.find(me);
    return it == map.end() ? std::nullopt : std::optional(it->second);
  };
  const auto putBack = [&](auto& map, const auto& kept) {
    if (kept) map[me] = *kept;
    else map.erase(me);
  };
  std::unique_lock<std::mutex> errors(m_errorLock);
  const auto text = keep(m_errorTexts);
  const auto linkLost = keep(m_linkLost), timedOut = keep(m_timedOut), steppedAside = keep(m_steppedAside);
  errors.unlock();
  int ok = 0;
  {
    // The holder's notice waits for the holder's own request to leave.
    const RequestSentNotice notTheHolders(std::function<void()>{});
    std::lock_guard<CDriveAccessLock> g(m_lock);
    ok = WriteRegister16(station, address, value, 1);
    // A slave silent to this try was silent to the stop, not to the holder.
    auto late = m_stationTimedOut.find(station);
    if (!ok && late != m_stationTimedOut.end() && late->second.byCaller == CallerToken()) {
      late->second.by = std::thread::id();
      late->second.byCaller = 0;
    }
  }
  errors.lock();
  if (!ok && failure) {
    failure->text = m_errorTexts[me];
    failure->linkLost = m_linkLost[me];
    failure->timedOut = m_timedOut[me];
    failure->steppedAside = m_steppedAside[me];
  }
  putBack(m_errorTexts, text);
  putBack(m_linkLost, linkLost);
  putBack(m_timedOut, timedOut);
  putBack(m_steppedAside, steppedAside);
  return ok;
}

int CECATMaster::WriteRegister32(uint8_t station, uint16_t address, int32_t value, int /*wordOrder*/, int /*tries*/) {
  const auto called = Clock::now();
  std::lock_guard<CDriveAccessLock> g(m_lock);
  m_lock.YieldToUrgent();  // a waiting emergency stop goes first, also inside a caller's sequence
  if (!StationOk(station, address, called, false)) return 0;
  uint8_t buf[4];
  PutLE32(buf, static_cast<uint32_t>(value));
  if (m_stack.SDOwrite(station, ObjectIndex(address), ObjectSubindex(address), false, 4, buf, kSdoTimeoutUs) > 0)
    return Written(station);
  return TransferFailed(station, address);
}

int CECATMaster::ReadRaw(uint8_t station, const CGlobalVariable& v, int tries16, int tries32, int64_t& raw) {
  return ReadEntryRaw(*this, station, v, tries16, tries32, m_pSysParam ? m_pSysParam->m_nWordOrder : 0, raw);
}

CGlobalVariable* CECATMaster::SelectedEntry(const std::string& code, std::shared_ptr<CProjectModule>& hold) {
  hold = m_pSysParam ? m_pSysParam->GetSelectedModule() : nullptr;
  CGlobalVariable* v = hold ? FindGlobalVariable(code, hold->GetDictionary()) : nullptr;
  if (v == nullptr)
    SetErrorText(hold ? MasterFill(25, "parameter %s is not in the dictionary of the selected slave", {code})
                      : MasterText(26, "no slave with a parameter dictionary is selected"));
  return v;
}

int CECATMaster::ReadParamValue(uint8_t station, const std::string& code, double& value, int tries) {
  std::shared_ptr<CProjectModule> hold;
  CGlobalVariable* v = SelectedEntry(code, hold);
  if (v == nullptr) return 0;
  int64_t raw = 0;
  if (!ReadRaw(station, *v, tries, tries, raw)) return 0;
  value = v->RawToValue(raw);
  return 1;
}

int CECATMaster::ReadParamText(uint8_t station, const std::string& code, std::string& text, int tries) {
  std::shared_ptr<CProjectModule> hold;
  CGlobalVariable* v = SelectedEntry(code, hold);
  if (v == nullptr) return 0;
  int64_t raw = 0;
  if (!ReadRaw(station, *v, 10, tries, raw)) return 0;
  text = v->FormatValue(v->RawToValue(raw));
  return 1;
}

int CECATMaster::WriteParamValue(uint8_t station, const std::string& code, double value, int tries) {
  std::shared_ptr<CProjectModule> hold;
  CGlobalVariable* v = SelectedEntry(code, hold);
  if (v == nullptr || !std::isfinite(value)) return 0;
  return WriteEntryRaw(*this, station, *v, v->ValueToRaw(value), 10, tries, m_pSysParam ? m_pSysParam->m_nWordOrder : 0);
}

int CECATMaster::RefreshParamText(uint8_t station, const std::string& code, int tries) {
  if (m_pSysParam == nullptr) return 0;
  std::shared_ptr<CProjectModule> module = m_pSysParam->GetSelectedModule();
  CProjectVariable* pv = FindProjectVariable(code, module.get());
  if (pv == nullptr || pv->m_pGlobalVariable == nullptr) {
    SetErrorText(MasterFill(25, "parameter %s is not in the dictionary of the selected slave", {code}));
    return 0;
  }
  const CGlobalVariable& v = *pv->m_pGlobalVariable;
  // Each attempt takes the lock for its transfers only; a slave that let an
  // attempt time out ends them (each further one would wait as long).
  for (int attempt = 0; attempt < tries; ++attempt) {
    int64_t raw = 0;
    if (ReadRaw(station, v, 10, 1, raw)) {
      pv->SetValueText(v.RawToDisplayText(raw));
      return 1;
    }
    if (LastFailureTimedOut()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pv->SetValueText("--");
  return 0;
}

int CECATMaster::ReadBlock(uint8_t, uint16_t, uint8_t*) { return 0; }
int CECATMaster::ReadHoldingRegisters(uint8_t, uint16_t, int, uint16_t*, int&) { return 0; }
int CECATMaster::WriteMultipleRegisters(uint8_t, uint16_t, const uint16_t*, int) { return 0; }

int CECATMaster::IsLinearDirectDrive() { return m_pSysParam ? m_pSysParam->m_bDirectDriveLinear : 0; }

int CECATMaster::VerifyPoleIdentification() { return m_pSysParam ? CheckPoleIdentification(*m_pSysParam) : 0; }

int CECATMaster::OpenNetwork() {
  std::string name = AdapterNameFromDescription(m_strDescription);
  std::lock_guard<CDriveAccessLock> g(m_lock);
  m_bOpen = 0;
  if (name.empty()) {
    SetErrorText(MasterFill(27, "no Ethernet adapter %s", {m_strDescription}));
    return 0;
  }
  if (!m_stack.Init(name)) {
    SetErrorText(m_stack.InitError());
    return 0;
  }
  const int found = m_stack.ConfigInit();
  if (found > 0) {
    m_stack.ReadState();
    // At least one slave must be usable; otherwise the first one's reason.
    for (int i = 1; i <= found; ++i)
      if (m_stack.Slave(i).openError.empty()) {
        m_bOpen = 1;
        return 1;
      }
    SetErrorText(m_stack.Slave(1).openError);
  } else {
    SetErrorText(MasterFill(28, "no slave answers on %s", {m_strDescription}));
  }
  m_stack.Close();
  return 0;
}

int CECATMaster::CheckSlaves() {
  std::lock_guard<CDriveAccessLock> g(m_lock);
  return m_bOpen.load() ? m_stack.CheckSlaves() : 0;
}

int CECATMaster::IsLinkAlive() {
  std::lock_guard<CDriveAccessLock> g(m_lock);
  if (m_bOpen.load() == 0) return 0;
  uint16_t type = 0;
  return m_stack.BRD(REG_TYPE, &type, sizeof type) > 0 ? 1 : 0;
}

void CECATMaster::ClosePort() {
  std::lock_guard<CDriveAccessLock> g(m_lock);
  m_stack.Close();
  m_bOpen = 0;
  m_stack.SetSlaveCount(0);
}

int CECATMaster::Reconnect() {
  if (m_bOpen.load()) ClosePort();
  return OpenNetwork();
}

int CECATMaster::ScanSlaves(std::vector<std::pair<int, int>>& out, std::vector<std::string>* errors,
                            std::vector<int>* silent) {
  out.clear();
  if (errors != nullptr) errors->clear();
  if (silent != nullptr) silent->clear();
  if (!m_bOpen.load()) return 0;
  int count = 0;
  {
    std::lock_guard<CDriveAccessLock> g(m_lock);
    count = m_stack.SlaveCount();
  }
  // One station at a time, the lock per try: a slave that does not answer
  // costs one reply time-out, and the others' callers get the line between.
  for (int station = 1; station <= count; ++station) {
    int version = -1;
    bool ok = ReadRegister16(static_cast<uint8_t>(station), 0x0200, version, 10);
    out.emplace_back(station, version);
    if (errors != nullptr) errors->push_back(ok ? std::string() : GetLastErrorText());
    if (silent != nullptr) silent->push_back(!ok && (LastFailureTimedOut() || LastFailureLostLink()) ? 1 : 0);
  }
  return 1;
}

int ScanSlaves(std::vector<std::pair<int, int>>& out, CECATMaster* master, std::vector<std::string>* errors,
               std::vector<int>* silent) {
  if (master == nullptr) {
    out.clear();
    if (errors != nullptr) errors->clear();
    if (silent != nullptr) silent->clear();
    return 0;
  }
  return master->ScanSlaves(out, errors, silent);
}

}  // namespace ecat
