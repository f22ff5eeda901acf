#include "MotorParamTransfer.h"

#include "CDBPARAMETER.h"
#include "CNumberText.h"
#include "CThread.h"
#include "MotorLink.h"

namespace motor {
namespace {

bool Quit(CThread* worker) { return worker && worker->IsQuit(); }

}  // namespace

TransferResult UploadMotorRows(const MotorLink& link, MotorParamRows& rows, bool prepare, CThread* worker) {
  TransferResult r;
  if (!link.Connected()) return {TransferCode::kNotConnected};
  if (!link.Unlock()) return {TransferCode::kUnlockFailed};
  if (prepare) {
    if (!link.Write16(0x2006, 2, 10)) return {TransferCode::kPrepareFailed};
    link.Sleep(500);
  }
  for (MotorParamRow& row : rows) {
    if (!row.checked) continue;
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
    ++r.count;
  }
  if (r.count == 0) r.code = TransferCode::kNothing;
  return r;
}

TransferResult DownloadMotorRows(const MotorLink& link, const MotorParamRows& rows, CThread* worker) {
  TransferResult r;
  if (!link.Connected()) return {TransferCode::kNotConnected};
  std::vector<std::pair<CDBPARAMETER, int64_t>> writes;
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
      if (textutil::EqualsNoCase(row.code, p.NUM)) row.value = p.ValueToRaw(value);
  }
  return r;
}

}  // namespace motor
