#include "ParamBackup.h"

#include <algorithm>

#include "CInterfaceModbusRtu.h"
#include "CNumberText.h"
#include "CSysParam.h"
#include "ParamTextFile.h"
#include "ProtectedAccess.h"

namespace parambackup {

bool Unlock(CInterfaceModbusRtu* drive) {
  return drive != nullptr && drive->WriteRegister16(kProtectedAccessRegister, kProtectedAccessUnlockValue, 10) != 0;
}

BackupResult ReadAll(CThread* worker, CSysParam& sys, const std::function<void(int, int)>& progress) {
  BackupResult out;
  const std::vector<CDBPARAMETER> list = sys.GetParameterList();
  const int n = static_cast<int>(list.size());
  paramtransfer::Callbacks cb;
  cb.progress = [&](int position) {
    if (progress) progress(position, n);
  };
  cb.read = [&out](const CDBPARAMETER& rec, int64_t raw) {
    CDBPARAMETER value = rec;
    value.CurValue = raw;
    out.values.push_back(std::move(value));
  };
  const paramtransfer::Result r =
      paramtransfer::ReadList(worker, sys, list, 1, paramtransfer::kStoreCurrentText, cb);
  out.failedCodes = r.failedCodes;
  out.stopped = r.stopped;
  return out;
}

bool BackupFileText(CSysParam& sys, const std::vector<CDBPARAMETER>& values, std::string& text, std::string* why) {
  text.clear();
  std::vector<std::string> header;
  const bool versioned = paramfile::DriveHeaderLines(sys.GetDriveAccess(), sys.GetWordOrder(), header, why);
  text = paramfile::BuildFileText(sys.m_strDSN, header, values);
  return versioned;
}

RestorePlan ReadRestoreFile(CSysParam& sys, const std::string& path) {
  RestorePlan plan;
  std::vector<paramfile::Entry> entries;
  if (!paramfile::ReadEntries(path, entries, nullptr, &plan.why)) return plan;
  if (!paramfile::ReadDatabaseLine(path, plan.databaseName)) return plan;
  plan.opened = true;
  for (const paramfile::Entry& e : entries) {
    if (textutil::EqualsNoCase(e.code, "P0500") && !e.cut) continue;
    CDBPARAMETER rec;
    int64_t raw = 0;
    std::string reason = paramfile::CheckEntry(sys, e, rec, raw);
    // A backup holds the read-only parameters too; they are never written back.
    if (reason.empty() && rec.RW == 2) {
      ++plan.readOnly;
      continue;
    }
    if (reason.empty() && rec.Width != 16 && rec.Width != 32) reason = "无法写入";
    if (!reason.empty()) {
      plan.rejected.push_back(paramfile::RejectedLineText(e, reason));
      plan.rejectedCodes.push_back(e.code);
      continue;
    }
    rec.CurValue = raw;
    plan.records.push_back(std::move(rec));
  }
  return plan;
}

bool IsOtherDatabase(const CSysParam& sys, const RestorePlan& plan) {
  return !textutil::EqualsNoCase(plan.databaseName, sys.m_strDSN);
}

paramtransfer::Result WriteAll(CThread* worker, CSysParam& sys, const std::vector<CDBPARAMETER>& records,
                               const std::function<void(int, int)>& progress) {
  const int n = static_cast<int>(records.size());
  paramtransfer::Callbacks cb;
  cb.progress = [&](int position) {
    if (progress) progress(std::min(position, n), n);
  };
  return paramtransfer::WriteList(worker, sys, records, cb, paramtransfer::WriteOrderForm::kRestore);
}

}  // namespace parambackup
