// Upload and download of the checked rows of a motor parameter list, and
// the hand-over of wizard values: plain drive sequences on a MotorLink, for
// the motor dialogs and for any screen that copies motor parameters to
// another axis.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "MotorParamRow.h"

struct MotorLink;
class CThread;

// Parameter code -> value in display units, ordered by code.
using ParameterValueMap = std::map<std::string, double>;

namespace motor {

enum class TransferCode {
  kDone,
  kNotConnected,
  kUnlockFailed,
  kPrepareFailed,  // 0x2006 := 2 refused
  kRowFailed,      // a read or write failed (or a width that is neither 16 nor 32)
  kNothing,        // no row was checked (upload) or written (download)
  kRefused,        // values outside their parameter's range or register: nothing written
  kNotHeld,        // checked rows with no value read or loaded yet (refused: codes): nothing written
  kStopped,        // the worker's quit flag
};

struct TransferResult {
  TransferCode code = TransferCode::kDone;
  int count = 0;              // rows read or written
  std::string failedCode;     // kRowFailed: the row's code
  std::vector<std::string> refused;  // kRefused: one range message per refused row
};

// Reads the checked rows (in row order) into their values. prepare first
// writes 0x2006 := 2 and waits 500 ms. Rows read before a failure keep
// their new values.
TransferResult UploadMotorRows(const MotorLink& link, MotorParamRows& rows, bool prepare, CThread* worker = nullptr);
// Reads every row that holds no value yet, as an upload does (prepare: the
// 0x2006 step); kNothing when every row holds one.
TransferResult ReadMissingMotorRows(const MotorLink& link, MotorParamRows& rows, bool prepare,
                                    CThread* worker = nullptr);
// Writes the checked rows that are not read-only, after checking every one
// of them against its parameter's limits and register width (nothing is
// written when one is refused).
TransferResult DownloadMotorRows(const MotorLink& link, const MotorParamRows& rows, CThread* worker = nullptr);

// The values of a finished motor setup wizard: every known code of the map
// (codes trimmed, empty or unknown ones skipped) is range-checked first;
// with write, each is written by code in code order, stopping at the first
// failure (failedCode). Rows whose code matches ignoring case take the raw
// value, their checks unchanged; entries after a failed write change nothing.
TransferResult ApplyWizardValues(const MotorLink& link, const ParameterValueMap& values, bool write,
                                 MotorParamRows& rows, CThread* worker = nullptr);

}  // namespace motor
