#include "ParamTransfer.h"

#include <optional>

#include "CInterfaceModbusRtu.h"
#include "CNumberText.h"
#include "CParamTarget.h"
#include "CThread.h"
#include "ParamOperations.h"

namespace paramtransfer {

namespace {

constexpr int kTries = 10;

bool QuitRequested(CThread* worker) { return worker != nullptr && worker->IsQuit(); }

}  // namespace

Result ReadList(CThread* worker, CParamTarget& sys, const std::vector<CDBPARAMETER>& records, int factoryPermission,
                int storeMode, const Callbacks& cb) {
  Result result;
  CInterfaceModbusRtu* drive = sys.GetDriveAccess();
  const std::vector<CDBPARAMETER> list = records;
  for (size_t i = 0; i < list.size(); ++i) {
    const CDBPARAMETER& rec = list[i];
    if (QuitRequested(worker)) {
      result.stopped = true;
      break;
    }
    if (rec.IsNeedFactoryPassword && factoryPermission == 0) {
      ++result.skipped;
      continue;
    }
    uint32_t value = 0;
    bool ok = false;
    if (rec.Width == 16) ok = drive->ReadRegister16(static_cast<uint16_t>(rec.Address), value, kTries) != 0;
    else if (rec.Width == 32)
      ok = drive->ReadRegister32(static_cast<uint16_t>(rec.Address), value, sys.GetWordOrder(), kTries) != 0;
    if (ok) {
      const int64_t raw = WidenRaw(rec, value);
      if (cb.read) cb.read(rec, raw);
      if (storeMode == kStoreSetValue) {
        sys.UpdateParameter(rec.NUM, [raw](CDBPARAMETER& p) {
          p.CurValue = raw;
          p.ValueValid = 1;
        });
      } else {
        const std::string text = rec.RawToDisplayText(raw);
        sys.UpdateParameter(rec.NUM, [&text](CDBPARAMETER& p) { p.ValueText = text; });
      }
      result.succeeded.push_back(rec.NUM);
    } else {
      result.anyFailed = true;
      result.failedCodes.push_back(rec.NUM);
      if (cb.failed) cb.failed(rec);
    }
    if (cb.progress) cb.progress(static_cast<int>(i) + 1);
  }
  return result;
}

std::vector<CDBPARAMETER> BuildWriteOrder(const std::vector<CDBPARAMETER>& records,
                                          const std::vector<IOConfigParam>& diDefinitions, WriteOrderForm form) {
  auto isDiFunction = [&](const CDBPARAMETER& r) {
    if (r.CurValue != 1) return false;
    if (form == WriteOrderForm::kWriteDialog && r.NUM.find("P03") == std::string::npos) return false;
    for (const IOConfigParam& d : diDefinitions)
      if (textutil::EqualsNoCase(d.FuncName, r.NUM)) return true;
    return false;
  };
  const auto isFirst = [](const CDBPARAMETER& r) { return r.NUM == "P0512" || r.NUM == "P1A00"; };
  std::vector<CDBPARAMETER> order;
  std::optional<CDBPARAMETER> heldBack;
  for (const CDBPARAMETER& r : records)
    if (isFirst(r)) order.push_back(r);
  for (const CDBPARAMETER& r : records) {
    if (isFirst(r) && form == WriteOrderForm::kWriteDialog) continue;
    if (isDiFunction(r)) heldBack = r;
    else order.push_back(r);
  }
  if (heldBack) order.push_back(*heldBack);
  return order;
}

Result WriteList(CThread* worker, CParamTarget& sys, const std::vector<CDBPARAMETER>& records, const Callbacks& cb,
                 WriteOrderForm form) {
  Result result;
  CInterfaceModbusRtu* drive = sys.GetDriveAccess();
  const std::vector<CDBPARAMETER> order = BuildWriteOrder(records, sys.GetDiDefinitions(), form);
  for (size_t i = 0; i < order.size(); ++i) {
    const CDBPARAMETER& rec = order[i];
    if (QuitRequested(worker)) {
      result.stopped = true;
      break;
    }
    bool ok = false;
    const uint64_t raw = static_cast<uint64_t>(rec.CurValue);
    if (rec.Width == 16) ok = drive->WriteRegister16(static_cast<uint16_t>(rec.Address), raw & 0xFFFFu, kTries) != 0;
    else if (rec.Width == 32)
      ok = drive->WriteRegister32(static_cast<uint16_t>(rec.Address), static_cast<uint32_t>(raw), sys.GetWordOrder(),
                                  kTries) != 0;
    if (ok) {
      result.succeeded.push_back(rec.NUM);
    } else {
      result.anyFailed = true;
      result.failedCodes.push_back(rec.NUM);
      if (cb.failed) cb.failed(rec);
    }
    if (cb.progress) cb.progress(static_cast<int>(i) + 1);
  }
  return result;
}

}  // namespace paramtransfer
