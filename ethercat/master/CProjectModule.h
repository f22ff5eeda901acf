#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CGlobalModule.h"
#include "CTemplateList.h"

namespace ecat {

// One parameter of one slave.
class CProjectVariable {
 public:
  CProjectVariable(std::string code, CGlobalVariable* entry) : m_strCode(std::move(code)), m_pGlobalVariable(entry) {}

  std::string GetValueText() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_strValueText;
  }
  void SetValueText(const std::string& text) {
    std::lock_guard<std::mutex> g(m_lock);
    m_strValueText = text;
  }

  std::string m_strCode;
  int64_t m_llValueToWrite = 0;
  CGlobalVariable* m_pGlobalVariable = nullptr;  // in the module's dictionary
  int m_nFirstMark = 0;
  int m_nCheckMark = 0;

 private:
  mutable std::mutex m_lock;
  std::string m_strValueText;
};

// One slave of the project, named by its station number. It keeps its
// dictionary alive, so its variables' entries stay valid while it exists.
class CProjectModule {
 public:
  CProjectModule(std::string name, std::shared_ptr<CGlobalModule> dictionary)
      : m_strName(std::move(name)), m_pDictionary(std::move(dictionary)) {}
  ~CProjectModule() { m_Variables.DeleteAll(); }
  CProjectModule(const CProjectModule&) = delete;
  CProjectModule& operator=(const CProjectModule&) = delete;

  std::string GetName() const { return m_strName; }
  CGlobalModule* GetDictionary() const { return m_pDictionary.get(); }

  std::string m_strName;
  CTemplateList<std::string, CProjectVariable*> m_Variables;  // owned
  std::shared_ptr<CGlobalModule> m_pDictionary;
};

// The project: one module per slave, in scan order.
class CProjectModuleAgent {
 public:
  virtual ~CProjectModuleAgent() = default;

  int Add(std::shared_ptr<CProjectModule> module);  // refuses null and a module already present
  // First module whose name equals the text, ignoring letter case.
  std::shared_ptr<CProjectModule> FindModule(const std::string& name) const;
  int GetCount() const { return static_cast<int>(m_Modules.size()); }
  std::shared_ptr<CProjectModule> GetAt(int i) const { return m_Modules[static_cast<size_t>(i)]; }
  void Clear() { m_Modules.clear(); }

 private:
  std::vector<std::shared_ptr<CProjectModule>> m_Modules;
};

// Reads one database file into a new dictionary named name; null when the
// database cannot be opened.
std::shared_ptr<CGlobalModule> LoadGlobalModule(const std::string& name, const std::string& path);
int RegisterGlobalModule(const std::shared_ptr<CGlobalModule>& module, CGlobalModuleAgent* registry);
std::shared_ptr<CProjectModule> BuildProjectModule(const std::shared_ptr<CGlobalModule>& dictionary,
                                                   const std::string& name);
CProjectVariable* FindProjectVariable(const std::string& code, const CProjectModule* module);
CGlobalVariable* FindGlobalVariable(const std::string& code, const CGlobalModule* dictionary);

}  // namespace ecat
