#include "EcatControlServices.h"

#include <cmath>

#include "EcatParamTarget.h"
#include "EcatSysParam.h"
#include "ParamOperations.h"

namespace ecat {

bool EcatControlServices::FindParameter(const std::string& code, CDBPARAMETER& out) const {
  return m_target.FindParameter(code, out) != 0;
}

CDBPARAMETER EcatControlServices::FindOrAddParameter(const std::string& code) {
  // A slave's parameters are its dictionary's: nothing is added.
  CDBPARAMETER r;
  m_target.FindParameter(code, r);
  return r;
}

void EcatControlServices::UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn) {
  m_target.UpdateParameter(code, fn);
}

::CInterfaceModbusRtu* EcatControlServices::Drive() const { return m_target.GetDriveAccess(); }

bool EcatControlServices::IsConnected() const { return m_target.IsConnected(); }

bool EcatControlServices::ReadRaw(const std::string& code, CDBPARAMETER& record, int tries, int64_t& raw) {
  if (!m_target.FindParameter(code, record)) return false;
  uint32_t v = 0;
  const auto address = static_cast<uint16_t>(record.Address);
  const int ok = record.Width == 16 ? Drive()->ReadRegister16(address, v, tries)
                                    : Drive()->ReadRegister32(address, v, m_target.GetWordOrder(), tries);
  if (!ok) return false;
  raw = WidenRaw(record, v);
  return true;
}

int EcatControlServices::ReadParamValue(const std::string& code, double& value, int tries) {
  CDBPARAMETER r;
  int64_t raw = 0;
  if (!ReadRaw(code, r, tries, raw)) return 0;
  value = r.RawToValue(raw);
  return 1;
}

int EcatControlServices::ReadParamText(const std::string& code, std::string& text, int tries) {
  CDBPARAMETER r;
  int64_t raw = 0;
  if (!ReadRaw(code, r, tries, raw)) return 0;
  text = r.FormatValue(r.RawToValue(raw));
  return 1;
}

int EcatControlServices::WriteParamValue(const std::string& code, double value) {
  CDBPARAMETER r;
  // A value that is no number (a refused text) writes nothing, as on the serial drive.
  if (!std::isfinite(value) || !m_target.FindParameter(code, r)) return 0;
  const auto raw = static_cast<uint32_t>(r.ValueToRaw(value));
  const auto address = static_cast<uint16_t>(r.Address);
  if (r.Width == 16) return Drive()->WriteRegister16(address, raw & 0xFFFFu, 10);
  if (r.Width == 32) return Drive()->WriteRegister32(address, raw, m_target.GetWordOrder(), 10);
  return 0;
}

int EcatControlServices::RefreshParamText(CDBPARAMETER& record, int tries) {
  int64_t raw = 0;
  CDBPARAMETER r;
  if (!ReadRaw(record.NUM, r, tries, raw)) {
    record.ValueText = "--";
    return 0;
  }
  record.ValueText = r.RawToDisplayText(raw);
  return 1;
}

int EcatControlServices::CheckParamRange(const std::string& code, double value, std::string& message) const {
  return m_target.Sys().CheckParamRange(code, value, message);
}

}  // namespace ecat
