#include "CEcatStationDrive.h"

#include <chrono>
#include <cmath>

#include "CGlobalVariable.h"
#include "CProjectModule.h"
#include "EcTexts.h"
#include "EcatSysParam.h"
#include "EntryAccess.h"

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

CEcatStationDrive::CEcatStationDrive(ecat::CSysParam& sys) : m_sys(sys) {}

CEcatStationDrive::CEcatStationDrive(ecat::CSysParam& sys, uint8_t station) : m_sys(sys), m_station(station) {}

uint8_t CEcatStationDrive::Station() const { return m_station ? *m_station : m_sys.m_nStation; }

void CEcatStationDrive::KeepReason(std::optional<std::string> text) {
  std::lock_guard<std::mutex> g(m_mutex);
  if (text) m_reasons[std::this_thread::get_id()] = std::move(*text);
  else m_reasons.erase(std::this_thread::get_id());
}

CEcatStationDrive::Master CEcatStationDrive::Begin(uint8_t station, bool read) {
  if (read) {
    std::lock_guard<std::mutex> g(m_mutex);
    auto it = m_silent.find(station);
    if (it != m_silent.end() && NowMs() < it->second.untilMs) {
      m_reasons[std::this_thread::get_id()] = it->second.why;
      return nullptr;
    }
  }
  Master m = m_sys.GetMaster();
  KeepReason(m ? std::nullopt : std::optional<std::string>(std::string()));
  return m;
}

int CEcatStationDrive::Failed(ecat::CInterfaceModbusRtu& master, uint8_t station) {
  if (master.LastFailureTimedOut() || master.LastFailureLostLink()) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_silent[station] = {NowMs() + kSilentMs, master.GetLastErrorText()};
  }
  return 0;
}

int CEcatStationDrive::Written(uint8_t station) {
  std::lock_guard<std::mutex> g(m_mutex);
  m_silent.erase(station);
  return 1;
}

int CEcatStationDrive::WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) {
  const uint8_t station = Station();
  Master m = Begin(station, false);
  if (!m) return 0;
  return m->WriteRegister32(station, reg, static_cast<int32_t>(value), wordOrder, tries) ? Written(station)
                                                                                       : Failed(*m, station);
}

int CEcatStationDrive::WriteRegister16(uint16_t reg, uint32_t value, int tries) {
  const uint8_t station = Station();
  Master m = Begin(station, false);
  if (!m) return 0;
  return m->WriteRegister16(station, reg, static_cast<uint16_t>(value), tries) ? Written(station) : Failed(*m, station);
}

int CEcatStationDrive::ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) {
  const uint8_t station = Station();
  Master m = Begin(station, true);
  if (!m) return 0;
  int v = 0;
  if (!m->ReadRegister32(station, reg, v, wordOrder, tries)) return Failed(*m, station);
  value = static_cast<uint32_t>(v);
  return 1;
}

int CEcatStationDrive::ReadRegister16(uint16_t reg, uint32_t& value, int tries) {
  const uint8_t station = Station();
  Master m = Begin(station, true);
  if (!m) return 0;
  // One try at a time: a silent or gone slave ends the tries.
  for (int t = 0; t < tries; ++t) {
    int v = 0;
    if (m->ReadRegister16(station, reg, v, 1)) {
      value = static_cast<uint32_t>(v) & 0xFFFF;
      return 1;
    }
    if (m->LastFailureTimedOut() || m->LastFailureLostLink()) return Failed(*m, station);
  }
  return 0;
}

const ecat::CGlobalVariable* CEcatStationDrive::Entry(const std::string& code,
                                                     std::shared_ptr<ecat::CProjectModule>& hold) {
  hold = m_sys.GetSelectedModule();
  const ecat::CGlobalVariable* v = hold ? ecat::FindGlobalVariable(code, hold->GetDictionary()) : nullptr;
  if (!v)
    KeepReason(hold ? ecat::MasterFill(25, "parameter %s is not in the dictionary of the selected slave", {code})
                    : ecat::MasterText(26, "no slave with a parameter dictionary is selected"));
  return v;
}

int CEcatStationDrive::ReadEntry(const ecat::CGlobalVariable& entry, int tries, int64_t& raw) {
  uint32_t bits = 0;
  const auto address = static_cast<uint16_t>(entry.m_nAddress);
  const int ok = entry.m_nWidth == 16 ? ReadRegister16(address, bits, tries)
                                      : ReadRegister32(address, bits, m_sys.m_nWordOrder, tries);
  if (!ok) return 0;
  raw = ecat::EntryRaw(entry, bits);
  return 1;
}

int CEcatStationDrive::ReadParamValue(const std::string& code, double& value, int tries) {
  std::shared_ptr<ecat::CProjectModule> hold;
  const ecat::CGlobalVariable* v = Entry(code, hold);
  int64_t raw = 0;
  if (!v || !ReadEntry(*v, tries, raw)) return 0;
  value = v->RawToValue(raw);
  return 1;
}

int CEcatStationDrive::ReadParamText(const std::string& code, std::string& text, int tries) {
  std::shared_ptr<ecat::CProjectModule> hold;
  const ecat::CGlobalVariable* v = Entry(code, hold);
  int64_t raw = 0;
  if (!v || !ReadEntry(*v, tries, raw)) return 0;
  text = v->FormatValue(v->RawToValue(raw));
  return 1;
}

int CEcatStationDrive::WriteParamValue(const std::string& code, double value) {
  std::shared_ptr<ecat::CProjectModule> hold;
  const ecat::CGlobalVariable* v = Entry(code, hold);
  if (!v) return 0;
  if (!std::isfinite(value)) {
    KeepReason(std::string());  // nothing was asked of the slave
    return 0;
  }
  const auto address = static_cast<uint16_t>(v->m_nAddress);
  const auto bits = static_cast<uint32_t>(static_cast<int32_t>(v->ValueToRaw(value)));
  // Every write one transfer, as the register writes are.
  return v->m_nWidth == 16 ? WriteRegister16(address, bits & 0xFFFFu, 1)
                           : WriteRegister32(address, bits, m_sys.m_nWordOrder, 1);
}

int CEcatStationDrive::ReadBlock(uint16_t, uint8_t*) { return 0; }

int CEcatStationDrive::IsLinearDirectDrive() { return m_sys.m_bDirectDriveLinear ? 1 : 0; }

int CEcatStationDrive::VerifyPoleIdentification() { return ecat::CheckPoleIdentification(m_sys); }

std::string CEcatStationDrive::GetLastErrorText() {
  {
    std::lock_guard<std::mutex> g(m_mutex);
    auto it = m_reasons.find(std::this_thread::get_id());
    if (it != m_reasons.end()) return it->second;
  }
  Master m = m_sys.GetMaster();
  return m ? m->GetLastErrorText() : std::string();
}
