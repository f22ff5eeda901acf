#include "ParamOperations.h"

#include <cmath>
#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CSysParam.h"

namespace {

CSysParam* CatalogueOf(CInterfaceModbusRtu* drive) {
  if (auto* oper = dynamic_cast<CModbusRTUOper*>(drive))
    if (auto* sys = dynamic_cast<CSysParam*>(&oper->Context())) return sys;
  return CSysParam::Instance();
}

int WordOrderOf(CInterfaceModbusRtu* drive) {
  if (auto* oper = dynamic_cast<CModbusRTUOper*>(drive)) return oper->Context().GetWordOrder();
  CSysParam* sys = CSysParam::Instance();
  return sys ? sys->GetWordOrder() : 0;
}

int ReadRaw(const CDBPARAMETER& p, CInterfaceModbusRtu* drive, int tries, int64_t& raw) {
  uint32_t v = 0;
  int ok = p.Width == 16 ? drive->ReadRegister16(static_cast<uint16_t>(p.Address), v, tries)
                         : drive->ReadRegister32(static_cast<uint16_t>(p.Address), v, WordOrderOf(drive), tries);
  if (!ok) return 0;
  raw = WidenRaw(p, v);
  return 1;
}

}  // namespace

int64_t WidenRaw(const CDBPARAMETER& record, uint32_t raw) {
  if (record.Width == 16) {
    uint16_t w = static_cast<uint16_t>(raw);
    return record.Sign ? static_cast<int64_t>(static_cast<int16_t>(w)) : static_cast<int64_t>(w);
  }
  return record.Sign ? static_cast<int64_t>(static_cast<int32_t>(raw)) : static_cast<int64_t>(raw);
}

int ReadParamValue(const std::string& code, CInterfaceModbusRtu* drive, double& value, int tries) {
  CSysParam* sys = CatalogueOf(drive);
  CDBPARAMETER p;
  if (sys == nullptr || drive == nullptr || !sys->FindParameter(code, p)) return 0;
  int64_t raw = 0;
  if (!ReadRaw(p, drive, tries, raw)) return 0;
  value = p.RawToValue(raw);
  return 1;
}

int ReadParamText(const std::string& code, CInterfaceModbusRtu* drive, std::string& text, int tries) {
  CSysParam* sys = CatalogueOf(drive);
  CDBPARAMETER p;
  if (sys == nullptr || drive == nullptr || !sys->FindParameter(code, p)) return 0;
  int64_t raw = 0;
  if (!ReadRaw(p, drive, tries, raw)) return 0;
  text = p.FormatValue(p.RawToValue(raw));
  return 1;
}

int WriteParamValue(const std::string& code, CInterfaceModbusRtu* drive, double value) {
  CSysParam* sys = CatalogueOf(drive);
  CDBPARAMETER p;
  if (sys == nullptr || drive == nullptr || !std::isfinite(value) || !sys->FindParameter(code, p)) return 0;
  int64_t raw = p.ValueToRaw(value);
  const uint16_t reg = static_cast<uint16_t>(p.Address);
  if (p.Width == 16) return drive->WriteRegister16(reg, static_cast<uint32_t>(raw), 10);
  if (p.Width == 32) return drive->WriteRegister32(reg, static_cast<uint32_t>(raw), WordOrderOf(drive), 10);
  return 0;
}

int RefreshParamText(CDBPARAMETER& record, CInterfaceModbusRtu* drive, int tries) {
  if (drive == nullptr) return 0;
  uint32_t v = 0;
  int ok = 0;
  const uint16_t reg = static_cast<uint16_t>(record.Address);
  if (auto* oper = dynamic_cast<CModbusRTUOper*>(drive)) {
    // The drive access's tries: an emergency stop goes out first, and
    // between two tries; the word order read with the line held.
    ok = oper->WithTries(tries, [&](CModbusRTU2* master, uint8_t station) {
      if (record.Width != 16) return ReadHoldingRegister32(reg, master, station, v, oper->Context().GetWordOrder());
      uint16_t w = 0;
      if (!ReadHoldingRegister(reg, master, station, w)) return 0;
      v = w;
      return 1;
    });
  } else {
    ok = record.Width == 16 ? drive->ReadRegister16(reg, v, tries)
                            : drive->ReadRegister32(reg, v, WordOrderOf(drive), tries);
  }
  if (!ok) {
    record.ValueText = "--";
    return 0;
  }
  const int64_t raw = WidenRaw(record, v);
  if (record.Input == 1 && !record.Options.empty()) {
    record.ValueText.clear();
    for (const CSelectVal& o : record.Options)
      if (static_cast<int64_t>(o.value) == raw) {
        record.ValueText = o.text;
        break;
      }
  } else {
    record.ValueText = record.FormatValue(record.RawToValue(raw));
  }
  return 1;
}
