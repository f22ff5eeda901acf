#include "RealTimeMonitor.h"

#include <cmath>

#include "CParaDisplay.h"
#include "CSysParam.h"
#include "ParamOperations.h"

namespace realtimemonitor {

const std::vector<std::string>& MonitorCodes() {
  static const std::vector<std::string> codes = {"P0900", "P0901", "P0902", "P0903", "P0904", "P0906",
                                                 "P0910", "P0911", "P0912", "P0913", "P0914", "P0915",
                                                 "P0917", "P0918", "P0920", "P0922", "P0923", "P0930",
                                                 "P0932", "P0934", "P0936", "P0938", "P0940"};
  return codes;
}

const std::vector<std::string>& DefaultCodes() {
  static const std::vector<std::string> codes = {"P0912", "P0918", "P0936"};
  return codes;
}

std::vector<CDBPARAMETER> MonitorRecords(CSysParam& sys) {
  std::vector<CDBPARAMETER> out;
  for (const std::string& code : MonitorCodes()) {
    CDBPARAMETER p;
    if (sys.FindParameter(code, p)) out.push_back(p);
  }
  return out;
}

std::string BinaryText(int64_t value) {
  // A negative state word shows its 32-bit pattern.
  uint32_t v = static_cast<uint32_t>(value);
  std::string digits;
  while (v != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + (v & 1u)));
    v >>= 1;
  }
  if (digits.size() < 10) digits.insert(0, 10 - digits.size(), '0');
  return digits;
}

std::string ReadValueText(const std::string& code, CInterfaceModbusRtu* drive, int tries) {
  if (code == "P0918" || code == "P0920") {
    double value = 0;
    if (!ReadParamValue(code, drive, value, tries)) return std::string();
    return BinaryText(static_cast<int64_t>(std::trunc(value)));
  }
  std::string text;
  if (!ReadParamText(code, drive, text, tries)) return std::string();
  return text;
}

std::string ItemText(const CDBPARAMETER& record, bool linearDirectDrive) {
  return record.Name + "[" + SpeedUnitForDrive(record.GetUnitName(), linearDirectDrive) + "]";
}

}  // namespace realtimemonitor
