#include "ScopeParamList.h"

#include "CInterfaceModbusRtu.h"
#include "CNumberText.h"

std::string ScopeParamValueText(const CDBPARAMETER& p) {
  if (p.Input == 1)
    for (const auto& o : p.Options)
      if (o.value == p.CurValue) return o.text;
  return std::to_string(static_cast<int32_t>(p.CurValue & 0xFFFFFFFF));
}

bool ParseScopeParamCell(const CDBPARAMETER& p, const std::string& cell, int64_t& value) {
  for (const auto& o : p.Options)
    if (o.text == cell) {
      value = o.value;
      return true;
    }
  int64_t v = 0;
  if (!numtext::ParseDecimalInteger(cell, p.Min, p.Max, &v)) return false;
  value = v;
  return true;
}

ScopeParamOutcome ReadScopeParams(const ScopeDrive& drive, std::vector<CDBPARAMETER>& list,
                                  const std::vector<bool>& ticked) {
  ScopeParamOutcome out;
  for (size_t g = 0; g < list.size(); ++g) {
    if (g >= ticked.size() || !ticked[g]) continue;
    CDBPARAMETER& p = list[g];
    uint32_t v = 0;
    int ok = 0;
    if (drive.access && p.Width == 16) ok = drive.access->ReadRegister16(static_cast<uint16_t>(p.Address), v, 10);
    else if (drive.access && p.Width == 32)
      ok = drive.access->ReadRegister32(static_cast<uint16_t>(p.Address), v, drive.wordOrder(), 10);
    if (!ok) {
      out.failedRow = static_cast<int>(g);
      return out;
    }
    p.CurValue = static_cast<int64_t>(v);
    ++out.done;
  }
  return out;
}

ScopeParamOutcome WriteScopeParams(const ScopeDrive& drive, std::vector<CDBPARAMETER>& list,
                                   const std::vector<bool>& ticked, const std::vector<std::string>& cells) {
  ScopeParamOutcome out;
  for (size_t c = 0; c < list.size(); ++c) {
    if (c >= ticked.size() || !ticked[c]) continue;
    CDBPARAMETER& p = list[c];
    int64_t value = 0;
    if (!ParseScopeParamCell(p, c < cells.size() ? cells[c] : std::string(), value)) {
      out.refusedRow = static_cast<int>(c);
      return out;
    }
    int ok = 0;
    const uint32_t raw = static_cast<uint32_t>(value & 0xFFFFFFFF);
    if (drive.access && p.Width == 16) ok = drive.access->WriteRegister16(static_cast<uint16_t>(p.Address), raw & 0xFFFF, 10);
    else if (drive.access && p.Width == 32)
      ok = drive.access->WriteRegister32(static_cast<uint16_t>(p.Address), raw, drive.wordOrder(), 10);
    if (!ok) {
      out.failedRow = static_cast<int>(c);
      return out;
    }
    p.CurValue = static_cast<int64_t>(static_cast<int32_t>(raw));
    ++out.done;
  }
  return out;
}

int SetCommonParamValue(std::vector<CDBPARAMETER>& list, const std::string& code, int value) {
  for (auto& p : list)
    if (p.NUM == code) {
      p.CurValue = static_cast<int64_t>(value);
      return 1;
    }
  return 0;
}
