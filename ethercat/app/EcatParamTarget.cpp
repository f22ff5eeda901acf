#include "EcatParamTarget.h"

#include "EcatSysParam.h"

namespace ecat {

EcatParamTarget::EcatParamTarget(CSysParam& sys) : m_sys(sys), m_drive(sys) {}

CDBPARAMETER EcatParamTarget::MakeRecord(const CGlobalVariable& g) {
  CDBPARAMETER r;
  r.NUM = g.m_strCode;
  r.Name = g.m_strName;
  r.GroupNO = g.m_strGroupNo;
  r.Unit = g.m_strUnit;
  r.Sign = g.m_bSign;
  r.DefaultValue = g.m_llDefaultValue;
  r.Min = g.m_llMin;
  r.Max = g.m_llMax;
  r.LowerLmtFlag = g.m_nLowerLmtFlag;
  r.UpperLmtFlag = g.m_nUpperLmtFlag;
  r.LowerLmtParam = g.m_nMinRegister;
  r.UpperLmtParam = g.m_nMaxRegister;
  r.Width = g.m_nWidth;
  r.Address = g.m_nAddress;
  r.Input = g.m_nInput;
  r.RW = g.m_nRW;
  r.Effect = g.m_nEffect;
  r.IsMotorParam = g.m_bIsMotorParam;
  r.IsNeedFactoryPassword = g.m_bIsNeedFactoryPassword;
  r.ShowType = g.m_nShowType;
  r.ShowLevel = g.m_nShowLevel;
  r.DecimalPlaces = g.m_nDecimalPlaces;
  for (const CVariableItem* item : g.m_Options.m_array) {
    CSelectVal o;
    o.value = item->m_nValue;
    o.text = item->m_strText;
    r.Options.push_back(std::move(o));
  }
  return r;
}

CDBPARAMETER EcatParamTarget::MakeRecord(const CProjectVariable& v) {
  CDBPARAMETER r = v.m_pGlobalVariable ? MakeRecord(*v.m_pGlobalVariable) : CDBPARAMETER();
  r.NUM = v.m_strCode;
  r.CurValue = v.m_llValueToWrite;
  r.ValueValid = v.m_nFirstMark;
  r.Selected = v.m_nCheckMark;
  const std::string text = v.GetValueText();
  r.ValueText = text.empty() ? "--" : text;
  return r;
}

std::vector<CDBPARAMETER> EcatParamTarget::GetParameterList() {
  std::vector<CDBPARAMETER> out;
  std::shared_ptr<CProjectModule> module = m_sys.GetSelectedModule();
  if (!module) return out;
  for (const CProjectVariable* v : module->m_Variables.m_array)
    if (v->m_pGlobalVariable) out.push_back(MakeRecord(*v));
  return out;
}

int EcatParamTarget::FindParameter(const std::string& code, CDBPARAMETER& out) {
  std::shared_ptr<CProjectModule> module = m_sys.GetSelectedModule();
  const CProjectVariable* v = FindProjectVariable(code, module.get());
  if (v == nullptr || v->m_pGlobalVariable == nullptr) return 0;
  out = MakeRecord(*v);
  return 1;
}

void EcatParamTarget::UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn) {
  std::shared_ptr<CProjectModule> module = m_sys.GetSelectedModule();
  CProjectVariable* v = FindProjectVariable(code, module.get());
  if (v == nullptr || v->m_pGlobalVariable == nullptr) return;
  const CDBPARAMETER before = MakeRecord(*v);
  CDBPARAMETER after = before;
  fn(after);
  if (after.CurValue != before.CurValue) v->m_llValueToWrite = after.CurValue;
  if (after.ValueValid != before.ValueValid) v->m_nFirstMark = after.ValueValid;
  if (after.Selected != before.Selected) v->m_nCheckMark = after.Selected;
  if (after.ValueText != before.ValueText) v->SetValueText(after.ValueText);
}

std::vector<CGroupsVal> EcatParamTarget::GetGroups() {
  std::vector<CGroupsVal> out;
  std::shared_ptr<CProjectModule> module = m_sys.GetSelectedModule();
  const CGlobalModule* dictionary = module ? module->GetDictionary() : nullptr;
  if (dictionary == nullptr) return out;
  for (const CVariableGroup* g : dictionary->m_Groups.m_array) {
    CGroupsVal val;
    val.GroupNO = g->m_strNumber;
    val.GroupName = g->m_strName;
    val.ShowLevel = g->m_nShowLevel;
    out.push_back(std::move(val));
  }
  return out;
}

int EcatParamTarget::GetWordOrder() { return m_sys.m_nWordOrder; }
bool EcatParamTarget::IsConnected() { return m_sys.m_bConnected != 0; }
bool EcatParamTarget::FactoryPermissionReported() { return m_sys.m_nUnlockState == 1; }
int EcatParamTarget::LinearDirectDrive() { return m_sys.m_bDirectDriveLinear; }
std::string EcatParamTarget::DatabaseName() { return m_sys.m_strDatabaseName; }
std::string& EcatParamTarget::DialogFolder() { return m_sys.m_strRecipeFolder; }
void EcatParamTarget::OnParameterEditorClosed() { m_sys.m_bParamUserLogin = 0; }

}  // namespace ecat
