#include "CProjectModule.h"

#include <algorithm>

#include "CNumberText.h"

namespace ecat {

CGlobalModule::~CGlobalModule() {
  // Each list deletes its own values; a text-keyed list could hold a value
  // twice in its array but not in its map, so delete through the map.
  m_Variables.DeleteAll();
  m_Groups.DeleteAll();
  m_OscChanels.DeleteAll();
}

int CGlobalModuleAgent::Add(std::shared_ptr<CGlobalModule> module) {
  if (!module || Find(module->GetName())) return 0;
  m_Modules.push_back(std::move(module));
  return 1;
}

std::shared_ptr<CGlobalModule> CGlobalModuleAgent::Find(const std::string& name) const {
  for (const auto& m : m_Modules)
    if (m->GetName() == name) return m;
  return nullptr;
}

int CProjectModuleAgent::Add(std::shared_ptr<CProjectModule> module) {
  if (!module || std::find(m_Modules.begin(), m_Modules.end(), module) != m_Modules.end()) return 0;
  m_Modules.push_back(std::move(module));
  return 1;
}

std::shared_ptr<CProjectModule> CProjectModuleAgent::FindModule(const std::string& name) const {
  for (const auto& m : m_Modules)
    if (textutil::EqualsNoCase(m->GetName(), name)) return m;
  return nullptr;
}

int RegisterGlobalModule(const std::shared_ptr<CGlobalModule>& module, CGlobalModuleAgent* registry) {
  if (registry == nullptr) return 0;
  return registry->Add(module);
}

std::shared_ptr<CProjectModule> BuildProjectModule(const std::shared_ptr<CGlobalModule>& dictionary,
                                                   const std::string& name) {
  auto module = std::make_shared<CProjectModule>(name, dictionary);
  if (dictionary) {
    for (CGlobalVariable* v : dictionary->m_Variables.m_array) {
      auto* pv = new CProjectVariable(v->GetCode(), v);
      if (!module->m_Variables.Add(pv->m_strCode, pv, 1)) delete pv;
    }
  }
  return module;
}

CProjectVariable* FindProjectVariable(const std::string& code, const CProjectModule* module) {
  return module ? module->m_Variables.Find(code) : nullptr;
}

CGlobalVariable* FindGlobalVariable(const std::string& code, const CGlobalModule* dictionary) {
  return dictionary ? dictionary->m_Variables.Find(code) : nullptr;
}

}  // namespace ecat
