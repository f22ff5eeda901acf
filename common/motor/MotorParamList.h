// The rows of the two motor parameter dialogs and what differs between the
// programs' forms of them.
#pragma once

#include <string>
#include <vector>

#include "MotorFile.h"
#include "MotorParamRow.h"

class CParamTarget;

enum class MotorDialogKind {
  kRotary,  // every motor parameter of the catalogue; .motor files
  kLinear,  // a fixed set of direct-drive codes; .lmotor files and the motor setup wizard
};

struct MotorDialogForm {
  MotorDialogKind kind = MotorDialogKind::kRotary;
  // Linear dialog: its codes in list order (codes the catalogue lacks get no row).
  std::vector<std::string> codes;
  MotorFileApply openRule = MotorFileApply::kUpdateAnyCaseAndCheck;
  std::string filter, defaultExtension;
  // Upload first commands 0x2006 := 2 and waits 500 ms.
  bool uploadPrepares = false;
  // The end of a download stores through 0x2006 (else: the ready wait and
  // the restart question).
  bool downloadStores = false;
  // The rows are the program's own parameter records: they start from the
  // records' values and check marks and changes go back into them.
  bool rowsInCatalogue = false;
  // Rows without a value yet (records never read) are read from the drive
  // when the dialog opens; a download refuses a checked row still without one.
  bool readOnOpen = false;
};

namespace motor {

// Tarnwick: rotary (neither direct-drive choice), linear with the DDL or the DDR choice.
MotorDialogForm TarnwickMotorForm(bool directDriveLinear, bool directDriveRotary);
// Quillfen: rotary, or linear with the linear direct-drive choice.
MotorDialogForm QuillfenMotorForm(bool directDriveLinear);

// The initial rows of a form: the catalogue's default values, unchecked;
// rowsInCatalogue forms take the records' values, check marks and whether
// a value is held.
MotorParamRows BuildMotorRows(CParamTarget& catalogue, const MotorDialogForm& form);
// Stores rows back into the records of a rowsInCatalogue form.
void StoreMotorRows(CParamTarget& catalogue, const MotorParamRows& rows);

}  // namespace motor
