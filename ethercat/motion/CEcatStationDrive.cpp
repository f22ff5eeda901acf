#include "CEcatStationDrive.h"

#include <chrono>

#include "EcatSysParam.h"

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

CEcatStationDrive::CEcatStationDrive(ecat::CSysParam& sys, uint8_t station) : m_sys(sys), m_station(station) {}

std::shared_ptr<ecat::CInterfaceModbusRtu> CEcatStationDrive::Master() const {
  if (NowMs() < m_silentUntilMs.load()) return nullptr;
  return m_sys.GetMaster();
}

int CEcatStationDrive::Failed(ecat::CInterfaceModbusRtu& master) {
  if (master.LastFailureTimedOut() || master.LastFailureLostLink()) m_silentUntilMs = NowMs() + kSilentMs;
  return 0;
}

int CEcatStationDrive::WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) {
  auto m = Master();
  if (!m) return 0;
  return m->WriteRegister32(m_station, reg, static_cast<int32_t>(value), wordOrder, tries) ? 1 : Failed(*m);
}

int CEcatStationDrive::WriteRegister16(uint16_t reg, uint32_t value, int tries) {
  auto m = Master();
  if (!m) return 0;
  return m->WriteRegister16(m_station, reg, static_cast<uint16_t>(value), tries) ? 1 : Failed(*m);
}

int CEcatStationDrive::ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) {
  auto m = Master();
  int v = 0;
  if (!m) return 0;
  if (!m->ReadRegister32(m_station, reg, v, wordOrder, tries)) return Failed(*m);
  value = static_cast<uint32_t>(v);
  return 1;
}

int CEcatStationDrive::ReadRegister16(uint16_t reg, uint32_t& value, int tries) {
  auto m = Master();
  if (!m) return 0;
  // One try at a time: a silent or gone slave ends the tries.
  for (int t = 0; t < tries; ++t) {
    int v = 0;
    if (m->ReadRegister16(m_station, reg, v, 1)) {
      value = static_cast<uint32_t>(v) & 0xFFFF;
      return 1;
    }
    if (m->LastFailureTimedOut() || m->LastFailureLostLink()) return Failed(*m);
  }
  return 0;
}

int CEcatStationDrive::ReadBlock(uint16_t, uint8_t*) { return 0; }

int CEcatStationDrive::IsLinearDirectDrive() { return m_sys.m_bDirectDriveLinear ? 1 : 0; }

int CEcatStationDrive::VerifyPoleIdentification() { return ecat::CheckPoleIdentification(m_sys); }
