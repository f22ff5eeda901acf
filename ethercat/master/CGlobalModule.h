#pragma once
#include <memory>
#include <string>
#include <vector>

#include "CGlobalVariable.h"
#include "CTemplateList.h"

namespace ecat {

// One parameter dictionary: the contents of one drive-model database file.
// Shared by every slave of that model; read-only once loaded.
class CGlobalModule {
 public:
  CGlobalModule() = default;
  ~CGlobalModule();
  CGlobalModule(const CGlobalModule&) = delete;
  CGlobalModule& operator=(const CGlobalModule&) = delete;

  std::string GetName() const { return m_strName; }

  CTemplateList<std::string, CGlobalVariable*> m_Variables;        // ascending NUM; owned
  CTemplateList<CVariableGroup*, CVariableGroup*> m_Groups;         // owned
  CTemplateList<CGlobalOscChanel*, CGlobalOscChanel*> m_OscChanels; // owned
  std::string m_strName;
};

// The dictionary registry, by module name. A module stays alive as long as
// any project module still refers to it, also after the registry is cleared.
class CGlobalModuleAgent {
 public:
  virtual ~CGlobalModuleAgent() = default;

  int Add(std::shared_ptr<CGlobalModule> module);  // refuses null and a name already present
  std::shared_ptr<CGlobalModule> Find(const std::string& name) const;
  int GetCount() const { return static_cast<int>(m_Modules.size()); }
  std::shared_ptr<CGlobalModule> GetAt(int i) const { return m_Modules[static_cast<size_t>(i)]; }
  void Clear() { m_Modules.clear(); }

 private:
  std::vector<std::shared_ptr<CGlobalModule>> m_Modules;
};

}  // namespace ecat
