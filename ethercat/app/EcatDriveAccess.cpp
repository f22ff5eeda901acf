#include "EcatDriveAccess.h"

#include "EcatSysParam.h"

namespace ecat {

int EcatDriveAccess::WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) {
  auto master = m_sys.GetMaster();
  return master && master->WriteRegister32(m_sys.m_nStation, reg, static_cast<int32_t>(value), wordOrder, tries);
}

int EcatDriveAccess::WriteRegister16(uint16_t reg, uint32_t value, int tries) {
  auto master = m_sys.GetMaster();
  return master && master->WriteRegister16(m_sys.m_nStation, reg, static_cast<uint16_t>(value), tries);
}

int EcatDriveAccess::ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) {
  auto master = m_sys.GetMaster();
  // A failed read of the master stores 0; the caller's value stays as it was.
  int v = 0;
  if (!master || !master->ReadRegister32(m_sys.m_nStation, reg, v, wordOrder, tries)) return 0;
  value = static_cast<uint32_t>(v);
  return 1;
}

int EcatDriveAccess::ReadRegister16(uint16_t reg, uint32_t& value, int tries) {
  auto master = m_sys.GetMaster();
  int v = 0;
  if (!master || !master->ReadRegister16(m_sys.m_nStation, reg, v, tries)) return 0;
  value = static_cast<uint32_t>(v) & 0xFFFFu;
  return 1;
}

std::string EcatDriveAccess::GetLastErrorText() {
  auto master = m_sys.GetMaster();
  return master ? master->GetLastErrorText() : std::string();
}

int EcatDriveAccess::IsLinearDirectDrive() { return m_sys.m_bDirectDriveLinear; }

int EcatDriveAccess::VerifyPoleIdentification() { return CheckPoleIdentification(m_sys); }

}  // namespace ecat
