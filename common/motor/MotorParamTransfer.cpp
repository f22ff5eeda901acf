#include "MotorParamTransfer.h"

#include <algorithm>

#include "CDBPARAMETER.h"
#include "CNumberText.h"
#include "CThread.h"
#include "MotorLink.h"

namespace motor {
namespace {

bool Quit(CThread* worker) { return worker && worker->IsQuit(); }

}  // namespace

namespace {

// Reads the rows pick chooses, in row order; rows read before a failure
// keep their new values.
template <class Pick>
TransferResult ReadMotorRows(const MotorLink& link, MotorParamRows& rows, bool prepare, CThread* worker, Pick pick) {
  TransferResult r;
  if (!link.Connected()) return {TransferCode::kNotConnected};
  if (!link.Unlock()) return {TransferCode::kUnlockFailed};
  if (prepare) {
    if (!link.Write16(0x2006, 2, 10)) return {TransferCode::kPrepareFailed};
    link.Sleep(500);
  }
  for (MotorParamRow& row : rows) {
    if (!pick(row)) continue;
    if (Quit(worker)) {
      r.code = TransferCode::kStopped;
      return r;
    }
    CDBPARAMETER p;
    int64_t raw = 0;
    if (!link.Find(row.code, p) || !link.ReadRaw(p, raw, 10)) {
      r.code = TransferCode::kRowFailed;
      r.failedCode = row.code;
      return r;
    }
    row.value = raw;
    row.held = true;
    ++r.count;
  }
  if (r.count == 0) r.code = TransferCode::kNothing;
  return r;
}

}  // namespace

TransferResult UploadMotorRows(const MotorLink& link, MotorParamRows& rows, bool prepare, CThread* worker) {
  return ReadMotorRows(link, rows, prepare, worker, [](const MotorParamRow& row) { return row.checked; });
}

TransferResult ReadMissingMotorRows(const MotorLink& link, MotorParamRows& rows, bool prepare, CThread* worker) {
  const bool any = std::any_of(rows.begin(), rows.end(), [](const MotorParamRow& row) { return !row.held; });
  if (!any) return {TransferCode::kNothing};
  return ReadMotorRows(link, rows, prepare, worker, [](const MotorParamRow& row) { return !row.held; });
}

TransferResult DownloadMotorRows(const MotorLink& link, const MotorParamRows& rows, CThread* worker) {
  TransferResult r;
  if (!link.Connected()) return {TransferCode::kNotConnected};
  std::vector<std::pair<CDBPARAMETER, int64_t>> writes;
  // A row with no value of its own would write a placeholder.
  for (const MotorParamRow& row : rows)
    if (row.checked && !row.held) r.refused.push_back(row.code);
  if (!r.refused.empty()) {
    r.code = TransferCode::kNotHeld;
    return r;
  }
  for (const MotorParamRow& row : rows) {
    if (!row.checked) continue;
    CDBPARAMETER p;
    if (!link.Find(row.code, p)) {
      r.refused.push_back(row.code);
      continue;
    }
    if (p.RW == 2) continue;
    if (!RawFits(p, row.value)) {
      r.refused.push_back(RangeMessage(p) + "：" + p.RawToDisplayText(row.value));
      continue;
    }
    writes.emplace_back(p, row.value);
  }
  if (!r.refused.empty()) {
    r.code = TransferCode::kRefused;
    return r;
  }
  if (!link.Unlock()) return {TransferCode::kUnlockFailed};
  for (const auto& [p, raw] : writes) {
    if (Quit(worker)) {
      r.code = TransferCode::kStopped;
      return r;
    }
    if (!link.WriteRaw(p, raw, 10)) {
      r.code = TransferCode::kRowFailed;
      r.failedCode = p.NUM;
      return r;
    }
    ++r.count;
  }
  if (r.count == 0) r.code = TransferCode::kNothing;
  return r;
}

TransferResult ApplyWizardValues(const MotorLink& link, const ParameterValueMap& values, bool write,
                                 MotorParamRows& rows, CThread* worker) {
  TransferResult r;
  std::vector<std::pair<CDBPARAMETER, double>> known;
  for (const auto& [key, value] : values) {
    const std::string code = textutil::Trim(key);
    CDBPARAMETER p;
    if (code.empty() || !link.Find(code, p)) continue;
    std::string message;
    if (!CheckRange(link, code, value, message)) {
      r.refused.push_back(message);
      continue;
    }
    known.emplace_back(p, value);
  }
  if (!r.refused.empty()) {
    r.code = TransferCode::kRefused;
    return r;
  }
  for (const auto& [p, value] : known) {
    if (Quit(worker)) {
      r.code = TransferCode::kStopped;
      return r;
    }
    if (write) {
      if (!link.WriteRaw(p, p.ValueToRaw(value), 10)) {
        r.code = TransferCode::kRowFailed;
        r.failedCode = p.NUM;
        return r;
      }
      ++r.count;
    }
    for (MotorParamRow& row : rows)
      if (textutil::EqualsNoCase(row.code, p.NUM)) {
        row.value = p.ValueToRaw(value);
        row.held = true;
      }
  }
  return r;
}

}  // namespace motor
