#pragma once
#include <functional>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "IOConfigParam.h"

class CParamTarget;
class CThread;

// Reading and writing lists of parameters through the drive-access object
// of the settings object (16- and 32-bit accesses, 10 tries each). The
// routines run on a transfer worker; they check the worker's quit flag
// before each parameter.
namespace paramtransfer {

// What a read stores in the catalogue record of each parameter read.
enum StoreMode : int {
  kStoreCurrentText = 0,  // the display text as ValueText (the current-value column)
  kStoreSetValue = 1,     // the raw value as CurValue with ValueValid (the set-value column)
};

struct Callbacks {
  // Position of the progress bar after a parameter (1-based).
  std::function<void(int position)> progress;
  // A parameter that could not be transferred.
  std::function<void(const CDBPARAMETER& record)> failed;
  // A parameter read, with its raw value widened as the record says.
  std::function<void(const CDBPARAMETER& record, int64_t raw)> read;
};

struct Result {
  // At least one parameter failed; cleared when the quit flag ended the
  // transfer (failedCodes still lists them).
  bool anyFailed = false;
  // The quit flag ended the transfer before its last parameter.
  bool stopped = false;
  // Codes transferred successfully, in transfer order.
  std::vector<std::string> succeeded;
  std::vector<std::string> failedCodes;
  // Codes the stop left untransferred, in transfer order (empty unless
  // stopped; skipped factory parameters are not among them).
  std::vector<std::string> notDone;
  // Factory parameters left out for want of permission.
  int skipped = 0;

  // Every listed parameter (skipped ones aside) was transferred.
  bool Complete() const { return !anyFailed && !stopped; }
};

// Reads every listed parameter. Factory-password parameters are skipped
// (no read, no progress step) while factoryPermission is 0. Widths other
// than 16 and 32 always fail. A failed read leaves the record unchanged.
Result ReadList(CThread* worker, CParamTarget& sys, const std::vector<CDBPARAMETER>& records, int factoryPermission,
                int storeMode, const Callbacks& callbacks);

// Who writes a list: the write dialog, the restore of a backup file, or a
// write dialog that writes in list order (no record moved, none left out).
enum class WriteOrderForm { kWriteDialog, kRestore, kListOrder };

// Order of a write: P0512 and P1A00 first (in list order), then the others in
// list order, and last one DI function assignment with the value 1 (a code
// that the DI definitions name as a function parameter; the write dialog
// also wants "P03" in it): a DI terminal takes that function only once, so a
// later such assignment replaces an earlier one, which is not written. The
// restore writes P0512 and P1A00 first and again in their place.
// The quit flag is checked before each record of the write dialog's order;
// a restore checks it only in its second pass, and writes its held-back DI
// assignment also when the stop ended that pass.
std::vector<CDBPARAMETER> BuildWriteOrder(const std::vector<CDBPARAMETER>& records,
                                          const std::vector<IOConfigParam>& diDefinitions,
                                          WriteOrderForm form = WriteOrderForm::kWriteDialog);

// Writes each record's CurValue in the write order above.
Result WriteList(CThread* worker, CParamTarget& sys, const std::vector<CDBPARAMETER>& records, const Callbacks& callbacks,
                 WriteOrderForm form = WriteOrderForm::kWriteDialog);

}  // namespace paramtransfer
