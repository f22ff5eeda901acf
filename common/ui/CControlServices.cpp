#include "CControlServices.h"

#include "CSysParam.h"
#include "DriveServices.h"
#include "LanguageTexts.h"
#include "ParamOperations.h"

namespace {
CControlServices g_default;
CControlServices* g_services = nullptr;
}  // namespace

CControlServices& CControlServices::Instance() { return g_services ? *g_services : g_default; }
void CControlServices::SetInstance(CControlServices* services) { g_services = services; }

CSysParam* CControlServices::Sys() const { return m_sys ? m_sys : CSysParam::Instance(); }

bool CControlServices::FindParameter(const std::string& code, CDBPARAMETER& out) const {
  CSysParam* sys = Sys();
  return sys && sys->FindParameter(code, out);
}

CDBPARAMETER CControlServices::FindOrAddParameter(const std::string& code) {
  CDBPARAMETER copy;
  UpdateParameter(code, [&copy](CDBPARAMETER& r) { copy = r; });
  return copy;
}

void CControlServices::UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn) {
  if (CSysParam* sys = Sys()) sys->UpdateParameter(code, fn);
}

CInterfaceModbusRtu* CControlServices::Drive() const {
  CSysParam* sys = Sys();
  return sys ? sys->GetDriveAccess() : nullptr;
}

bool CControlServices::IsConnected() const {
  CSysParam* sys = Sys();
  return sys && sys->m_nConnected.load() != 0;
}

int CControlServices::ReadParamValue(const std::string& code, double& value, int tries) {
  return ::ReadParamValue(code, Drive(), value, tries);
}

int CControlServices::ReadParamText(const std::string& code, std::string& text, int tries) {
  return ::ReadParamText(code, Drive(), text, tries);
}

int CControlServices::WriteParamValue(const std::string& code, double value) {
  return ::WriteParamValue(code, Drive(), value);
}

int CControlServices::RefreshParamText(CDBPARAMETER& record, int tries) {
  return ::RefreshParamText(record, Drive(), tries);
}

int CControlServices::CheckParamRange(const std::string& code, double value, std::string& message) const {
  CSysParam* sys = Sys();
  message.clear();
  return sys ? sys->CheckParamRange(code, value, message) : 1;
}

std::string CControlServices::GetHelpPageUrl(const std::string& page) const {
  CSysParam* sys = Sys();
  std::string out;
  return ::GetHelpPageUrl(page, out, sys ? sys->m_nModelCode : 0);
}

void CControlServices::NavigateHelp(const std::string& url) const {
  if (m_navigateHelp) m_navigateHelp(url);
}

std::string CControlServices::LangString(const std::string& key) const {
  if (m_langLookup) return m_langLookup(key);
  return GetLangString(key);
}
