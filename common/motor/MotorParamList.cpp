#include "MotorParamList.h"

#include "CParamTarget.h"

namespace motor {
namespace {

const char* const kRotaryFilter = "Motor Parameters(*.motor)|*.motor|All Files(*.*)|*.*||";
const char* const kLinearFilter = "Line Motor Parameters(*.lmotor)|*.lmotor|All Files(*.*)|*.*||";

}  // namespace

MotorDialogForm TarnwickMotorForm(bool ddl, bool ddr) {
  MotorDialogForm f;
  if (!ddl && !ddr) {
    f.kind = MotorDialogKind::kRotary;
    f.openRule = MotorFileApply::kUpdateAnyCaseAndCheck;
    f.filter = kRotaryFilter;
    f.defaultExtension = "motor";
    f.uploadPrepares = true;
    f.downloadStores = true;
    return f;
  }
  f.kind = MotorDialogKind::kLinear;
  if (ddl)
    f.codes = {"P0011", "P0013", "P0015", "P0017", "P0018", "P0019", "P0022", "P0023", "P0025", "P0024",
               "P0029", "P0814", "P0823", "P0121", "P0005", "P0124", "P0125", "P0030", "P0100"};
  else
    f.codes = {"P0011", "P0013", "P0015", "P0017", "P0018", "P0025", "P0021", "P0019",
               "P0022", "P0023", "P0024", "P0026", "P0105", "P0100", "P0814", "P0823"};
  f.openRule = MotorFileApply::kReplaceRows;
  f.filter = kLinearFilter;
  f.defaultExtension = "lmotor";
  return f;
}

MotorDialogForm QuillfenMotorForm(bool ddl) {
  MotorDialogForm f;
  f.rowsInCatalogue = true;
  // A slave's parameter records hold no value until read.
  f.readOnOpen = true;
  f.defaultExtension = "motor";  // also for the linear dialog
  if (!ddl) {
    f.kind = MotorDialogKind::kRotary;
    f.openRule = MotorFileApply::kUpdateAnyCaseAndCheck;
    f.filter = kRotaryFilter;
    f.uploadPrepares = true;
    f.downloadStores = true;
    return f;
  }
  f.kind = MotorDialogKind::kLinear;
  f.codes = {"P0011", "P0013", "P0015", "P0017", "P0018", "P0019", "P0022", "P0023", "P0024",
             "P0029", "P0814", "P0823", "P0121", "P0005", "P0123", "P0124", "P0125", "P0030"};
  f.openRule = MotorFileApply::kUpdateExact;
  f.filter = kLinearFilter;
  return f;
}

MotorParamRows BuildMotorRows(CParamTarget& catalogue, const MotorDialogForm& form) {
  MotorParamRows rows;
  auto add = [&](const CDBPARAMETER& p) {
    if (form.rowsInCatalogue) rows.push_back({p.NUM, p.CurValue, p.Selected != 0, p.ValueValid != 0});
    else rows.push_back({p.NUM, p.DefaultValue, false});
  };
  if (form.kind == MotorDialogKind::kRotary) {
    for (const CDBPARAMETER& p : catalogue.GetParameterList())
      if (p.IsMotorParam) add(p);
    return rows;
  }
  for (const std::string& code : form.codes) {
    CDBPARAMETER p;
    if (catalogue.FindParameter(code, p)) add(p);
  }
  return rows;
}

void StoreMotorRows(CParamTarget& catalogue, const MotorParamRows& rows) {
  for (const MotorParamRow& row : rows)
    catalogue.UpdateParameter(row.code, [&row](CDBPARAMETER& p) {
      p.CurValue = row.value;
      p.Selected = row.checked ? 1 : 0;
      if (row.held) p.ValueValid = 1;
    });
}

}  // namespace motor
