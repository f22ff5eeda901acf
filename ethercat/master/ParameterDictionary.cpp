#include "ParameterDictionary.h"

#include "CADODataBase.h"
#include "CADORecordset.h"
#include "CNumberText.h"
#include "DataPrompts.h"

namespace ecat {

namespace {
std::string& PasswordStorage() {
  static std::string pw;
  return pw;
}

int ReadInt(CADORecordset& rs, const char* column) {
  int v = 0;
  rs.GetFieldValue(column, v);
  return v;
}
double ReadDouble(CADORecordset& rs, const char* column) {
  double v = 0;
  rs.GetFieldValue(column, v);
  return v;
}
std::string ReadText(CADORecordset& rs, const char* column) {
  std::string v;
  rs.GetFieldValue(column, v);
  return v;
}
}  // namespace

void SetDatabasePassword(const std::string& password) { PasswordStorage() = password; }
const std::string& DatabasePassword() { return PasswordStorage(); }

int LoadParameterDatabase(CGlobalModule* module, CADODataBase* connection, const std::string& path) {
  if (module == nullptr || connection == nullptr) return 0;
  std::string cs = numtext::Format("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s;Jet OLEDB:Database Password=%s;",
                                   path.c_str(), DatabasePassword().c_str());
  if (!connection->Open(cs)) {
    dataprompt::Show(nullptr, connection->GetLastErrorString());
    return 0;
  }
  LoadParameterTable(module, connection);
  LoadGroupTable(module, connection);
  LoadOscChannelTable(module, connection);
  return 1;
}

int LoadParameterTable(CGlobalModule* module, CADODataBase* connection) {
  if (connection == nullptr || !connection->IsOpen()) return 0;
  CADORecordset rs(connection);
  if (!rs.Open("select * from parameter where isshow  = true order by NUM asc", connection)) {
    dataprompt::Show(nullptr, "table parameter open failed.");
    return 0;
  }
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
    auto* v = new CGlobalVariable();
    v->m_nRW = 2;
    v->m_strCode = ReadText(rs, "NUM");
    v->m_strGroupNo = ReadText(rs, "GroupNO");
    v->m_strName = ReadText(rs, "Name");
    v->m_nAddress = ReadInt(rs, "Address");
    v->m_llDefaultValue = static_cast<int64_t>(ReadDouble(rs, "DefaultValue"));
    v->m_nUpperLmtFlag = ReadInt(rs, "UpperLmtFlag");
    double mx = ReadDouble(rs, "Max");
    if (v->m_nUpperLmtFlag == 1)
      v->m_nMaxRegister = static_cast<int>(mx);
    else
      v->m_llMax = static_cast<int64_t>(mx);
    v->m_nLowerLmtFlag = ReadInt(rs, "LowerLmtFlag");
    double mn = ReadDouble(rs, "Min");
    if (v->m_nLowerLmtFlag == 1)
      v->m_nMinRegister = static_cast<int>(mn);
    else
      v->m_llMin = static_cast<int64_t>(mn);
    v->m_strUnit = ReadText(rs, "Unit");
    v->m_bSign = ReadInt(rs, "Sign") != 0;
    v->m_nWidth = ReadInt(rs, "Width");
    v->m_nInput = ReadInt(rs, "Input");
    v->m_nRW = ReadInt(rs, "RW");
    v->m_nEffect = ReadInt(rs, "Effect");
    v->m_bIsMotorParam = ReadInt(rs, "IsMotorParam") != 0;
    v->m_nShowLevel = ReadInt(rs, "ShowLevel");
    v->m_bIsNeedFactoryPassword = ReadInt(rs, "IsNeedFactoryPassword") != 0;
    v->m_nShowType = ReadInt(rs, "ShowType");
    v->m_nDecimalPlaces = ReadInt(rs, "DecimalPlaces");
    if (v->m_nInput == 1) {
      CADORecordset opts(connection);
      // The code is bound as a value, so a quote in it cannot change the query.
      if (opts.Open("select * from selects where NUM = ? order by VALUE", connection, CADORecordset::openUnknown,
                    {v->m_strCode})) {
        for (opts.MoveFirst(); !opts.IsEOF(); opts.MoveNext()) {
          auto* item = new CVariableItem(ReadInt(opts, "VALUE"), ReadText(opts, "DESCRIPTION"));
          v->m_Options.Add(item, item);
        }
        opts.Close();
      }
    }
    if (!module->m_Variables.Add(v->m_strCode, v, 1)) delete v;
  }
  rs.Close();
  return 1;
}

int LoadGroupTable(CGlobalModule* module, CADODataBase* connection) {
  if (connection == nullptr || !connection->IsOpen()) return 0;
  CADORecordset rs(connection);
  if (!rs.Open("select * from GROUPS order by GROUPNO", connection)) {
    dataprompt::Show(nullptr, "Open table Groups failed");
    return 0;
  }
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
    auto* g = new CVariableGroup();
    g->m_strNumber = textutil::ToUpper(ReadText(rs, "GroupNO"));
    g->m_strName = ReadText(rs, "GroupName");
    g->m_nShowLevel = ReadInt(rs, "ShowLevel");
    module->m_Groups.Add(g, g);
  }
  rs.Close();
  return 1;
}

int LoadOscChannelTable(CGlobalModule* module, CADODataBase* connection) {
  if (connection == nullptr || !connection->IsOpen()) return 0;
  CADORecordset rs(connection);
  if (!rs.Open("select * from OSCChanel", connection)) {
    dataprompt::Show(nullptr, "Open table Osc failed");
    return 0;
  }
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
    auto* c = new CGlobalOscChanel();
    c->m_nAddress = ReadInt(rs, "ChanelAddress");
    c->m_strName = ReadText(rs, "ChanelName");
    c->m_bSign = ReadInt(rs, "Sign") != 0;
    c->m_nPrecision = ReadInt(rs, "Precision");
    c->m_dMin = ReadDouble(rs, "Min");
    c->m_dMax = ReadDouble(rs, "Max");
    c->m_strNote = ReadText(rs, "Note");
    module->m_OscChanels.Add(c, c);
  }
  rs.Close();
  return 1;
}

std::shared_ptr<CGlobalModule> LoadGlobalModule(const std::string& name, const std::string& path) {
  CADODataBase db;
  auto module = std::make_shared<CGlobalModule>();
  int ok = LoadParameterDatabase(module.get(), &db, path);
  db.Close();
  if (!ok) return nullptr;
  module->m_strName = name;
  return module;
}

}  // namespace ecat
