#include "RealTimeMonitor.h"

#include "CInterfaceModbusRtu.h"
#include "CParaDisplay.h"
#include "CParamTarget.h"
#include "ParamOperations.h"

namespace realtimemonitor {

const MonitorSet& SerialSet() {
  static const MonitorSet set{{"P0900", "P0901", "P0902", "P0903", "P0904", "P0906", "P0910", "P0911",
                               "P0912", "P0913", "P0914", "P0915", "P0917", "P0918", "P0920", "P0922",
                               "P0923", "P0930", "P0932", "P0934", "P0936", "P0938", "P0940"},
                              {"P0912", "P0918", "P0936"},
                              false,
                              10,
                              false};
  return set;
}

const MonitorSet& EtherCatSet() {
  static const MonitorSet set{{"P0918", "P0920", "P0934", "P0917", "P0936", "P0922", "P0912", "P0910"},
                              {"P0918", "P0936", "P0912"},
                              true,
                              1,
                              true};
  return set;
}

std::vector<CDBPARAMETER> MonitorRecords(CParamTarget& target, const MonitorSet& set) {
  std::vector<CDBPARAMETER> out;
  for (const std::string& code : set.codes) {
    CDBPARAMETER p;
    if (target.FindParameter(code, p)) out.push_back(p);
  }
  return out;
}

std::vector<CDBPARAMETER> DefaultRecords(const std::vector<CDBPARAMETER>& records, const MonitorSet& set) {
  std::vector<CDBPARAMETER> shown;
  auto isDefault = [&set](const std::string& code) {
    for (const std::string& d : set.defaults)
      if (d == code) return true;
    return false;
  };
  if (set.defaultsInListOrder) {
    for (const CDBPARAMETER& r : records)
      if (isDefault(r.NUM)) shown.push_back(r);
    return shown;
  }
  for (const std::string& code : set.defaults)
    for (const CDBPARAMETER& r : records)
      if (r.NUM == code) shown.push_back(r);
  return shown;
}

std::string BinaryText(int64_t value, int width) {
  uint64_t v = static_cast<uint64_t>(value);
  if (value < 0 && width > 0 && width < 64) v &= (uint64_t{1} << width) - 1;
  std::string digits;
  for (; v != 0; v >>= 1) digits.insert(digits.begin(), static_cast<char>('0' + (v & 1u)));
  if (digits.size() < 10) digits.insert(0, 10 - digits.size(), '0');
  return digits;
}

std::string ReadValueText(const CDBPARAMETER& record, CParamTarget& target, int tries) {
  CInterfaceModbusRtu* drive = target.GetDriveAccess();
  uint32_t raw = 0;
  const auto address = static_cast<uint16_t>(record.Address);
  bool ok = false;
  if (record.Width == 16) ok = drive->ReadRegister16(address, raw, tries) != 0;
  else if (record.Width == 32) ok = drive->ReadRegister32(address, raw, target.GetWordOrder(), tries) != 0;
  if (!ok) return std::string();
  const int64_t value = WidenRaw(record, raw);
  if (record.NUM == "P0918" || record.NUM == "P0920") return BinaryText(value, record.Width);
  return record.FormatValue(record.RawToValue(value));
}

std::string ItemText(const CDBPARAMETER& record, bool linearDirectDrive) {
  // A value without a unit shows its name alone, not "name[]".
  const std::string unit = SpeedUnitForDrive(record.GetUnitName(), linearDirectDrive);
  return unit.empty() ? record.Name : record.Name + "[" + unit + "]";
}

}  // namespace realtimemonitor
