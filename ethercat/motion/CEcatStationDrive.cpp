#include "CEcatStationDrive.h"

#include "EcatSysParam.h"

CEcatStationDrive::CEcatStationDrive(ecat::CSysParam& sys, uint8_t station) : m_sys(sys), m_station(station) {}

int CEcatStationDrive::WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) {
  auto m = m_sys.GetMaster();
  return m && m->WriteRegister32(m_station, reg, static_cast<int32_t>(value), wordOrder, tries) ? 1 : 0;
}

int CEcatStationDrive::WriteRegister16(uint16_t reg, uint32_t value, int tries) {
  auto m = m_sys.GetMaster();
  return m && m->WriteRegister16(m_station, reg, static_cast<uint16_t>(value), tries) ? 1 : 0;
}

int CEcatStationDrive::ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) {
  auto m = m_sys.GetMaster();
  int v = 0;
  if (!m || !m->ReadRegister32(m_station, reg, v, wordOrder, tries)) return 0;
  value = static_cast<uint32_t>(v);
  return 1;
}

int CEcatStationDrive::ReadRegister16(uint16_t reg, uint32_t& value, int tries) {
  auto m = m_sys.GetMaster();
  int v = 0;
  if (!m || !m->ReadRegister16(m_station, reg, v, tries)) return 0;
  value = static_cast<uint32_t>(v) & 0xFFFF;
  return 1;
}

int CEcatStationDrive::ReadBlock(uint16_t, uint8_t*) { return 0; }

int CEcatStationDrive::IsLinearDirectDrive() { return m_sys.m_bDirectDriveLinear ? 1 : 0; }

int CEcatStationDrive::VerifyPoleIdentification() { return ecat::CheckPoleIdentification(m_sys); }
