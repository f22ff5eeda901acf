#include "SimRegisterLoader.h"

#include "CADODataBase.h"
#include "CADORecordset.h"
#include "RegisterMap.h"

int LoadSimRegistersFromDatabase(const std::string& path, sim::RegisterMap& map, std::string* error) {
  CADODataBase db;
  if (!db.Open("Data Source=" + path + ";")) {
    if (error) *error = db.GetLastErrorString();
    return -1;
  }
  CADORecordset rs(&db);
  if (!rs.Open("select Address, Width, Sign, DefaultValue from parameter order by Address", &db, 0)) {
    if (error) *error = rs.GetLastErrorString();
    return -1;
  }
  int count = 0;
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
    int address = 0, width = 16, sign = 0;
    double value = 0;
    rs.GetFieldValue("Address", address);
    rs.GetFieldValue("Width", width);
    rs.GetFieldValue("Sign", sign);
    rs.GetFieldValue("DefaultValue", value);
    if (address < 0 || address > 0xFFFF || (width != 16 && width != 32)) continue;
    const int64_t raw = static_cast<int64_t>(value);
    map.Define(static_cast<uint16_t>(address), width, static_cast<uint32_t>(raw), sign != 0);
    ++count;
  }
  return count;
}
