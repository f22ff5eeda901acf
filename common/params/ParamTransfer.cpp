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
      result.anyFailed = false;  // as for a write: the window is going
      for (size_t k = i; k < list.size(); ++k)
        if (!list[k].IsNeedFactoryPassword || factoryPermission != 0) result.notDone.push_back(list[k].NUM);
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

namespace {

// The write order, with the length of its leading P0512/P1A00 run and
// whether its last record is a held-back DI assignment.
struct WritePlan {
  std::vector<CDBPARAMETER> order;
  size_t firstPass = 0;
  bool heldBackLast = false;
};

WritePlan PlanWrite(const std::vector<CDBPARAMETER>& records, const std::vector<IOConfigParam>& diDefinitions,
                    WriteOrderForm form) {
  auto isDiFunction = [&](const CDBPARAMETER& r) {
    if (r.CurValue != 1) return false;
    if (form == WriteOrderForm::kWriteDialog && r.NUM.find("P03") == std::string::npos) return false;
    for (const IOConfigParam& d : diDefinitions)
      if (textutil::EqualsNoCase(d.FuncName, r.NUM)) return true;
    return false;
  };
  const auto isFirst = [](const CDBPARAMETER& r) { return r.NUM == "P0512" || r.NUM == "P1A00"; };
  WritePlan plan;
  if (form == WriteOrderForm::kListOrder) {
    plan.order = records;
    return plan;
  }
  std::optional<CDBPARAMETER> heldBack;
  for (const CDBPARAMETER& r : records)
    if (isFirst(r)) plan.order.push_back(r);
  plan.firstPass = plan.order.size();
  for (const CDBPARAMETER& r : records) {
    if (isFirst(r) && form == WriteOrderForm::kWriteDialog) continue;
    if (isDiFunction(r)) heldBack = r;
    else plan.order.push_back(r);
  }
  if (heldBack) {
    plan.order.push_back(*heldBack);
    plan.heldBackLast = true;
  }
  return plan;
}

}  // namespace

std::vector<CDBPARAMETER> BuildWriteOrder(const std::vector<CDBPARAMETER>& records,
                                          const std::vector<IOConfigParam>& diDefinitions, WriteOrderForm form) {
  return PlanWrite(records, diDefinitions, form).order;
}

Result WriteList(CThread* worker, CParamTarget& sys, const std::vector<CDBPARAMETER>& records, const Callbacks& cb,
                 WriteOrderForm form) {
  Result result;
  CInterfaceModbusRtu* drive = sys.GetDriveAccess();
  const WritePlan plan = PlanWrite(records, sys.GetDiDefinitions(), form);
  const std::vector<CDBPARAMETER>& order = plan.order;
  const bool restore = form == WriteOrderForm::kRestore;
  for (size_t i = 0; i < order.size(); ++i) {
    const CDBPARAMETER& rec = order[i];
    const bool heldBack = plan.heldBackLast && i + 1 == order.size();
    // A restore writes its first pass whole and its held-back DI assignment
    // also after a stop; only the records between them wait for the flag.
    const bool stopChecked = !restore || (i >= plan.firstPass && !heldBack);
    if (stopChecked && QuitRequested(worker)) {
      result.stopped = true;
      const bool toHeldBack = restore && plan.heldBackLast && !heldBack;
      for (size_t k = i; k < order.size() - (toHeldBack ? 1 : 0); ++k) result.notDone.push_back(order[k].NUM);
      if (toHeldBack) {
        i = order.size() - 2;  // on to the held-back record
        continue;
      }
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
  // A quit clears the failure flag: the window that asked for it is going.
  // The failures stay listed, and the stop keeps the run from counting as
  // complete.
  if (result.stopped) result.anyFailed = false;
  return result;
}

}  // namespace paramtransfer
