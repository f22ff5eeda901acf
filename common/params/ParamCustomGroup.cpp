#include "ParamCustomGroup.h"

#include "CSysParam.h"

namespace paramcustom {

namespace {

bool RunForEach(CSysParam& sys, const char* statement, const std::vector<std::string>& codes) {
  if (!sys.m_db.IsOpen()) return false;
  for (const std::string& code : codes) {
    sys.m_recordset.Open(statement, &sys.m_db, 0, {code});
    sys.m_recordset.Close();
  }
  // Reloaded whatever the statements did, so the list shows the table.
  sys.LoadCustomTable();
  return true;
}

}  // namespace

bool AddCodes(CSysParam& sys, const std::vector<std::string>& codes) {
  return RunForEach(sys, "insert into CUSTOMS (NUM) values (?)", codes);
}

bool RemoveCodes(CSysParam& sys, const std::vector<std::string>& codes) {
  return RunForEach(sys, "delete from CUSTOMS where NUM = ?", codes);
}

}  // namespace paramcustom
