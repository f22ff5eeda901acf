#include "MachineRecipe.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <unistd.h>

#include "CNumberText.h"
#include "EcatSysParam.h"
#include "common/ini/GbkText.h"

namespace ecat {

ModuleList ProjectModules(const CSysParam& sys) {
  ModuleList out;
  if (!sys.m_pProjectModuleAgent) return out;
  for (int i = 0; i < sys.m_pProjectModuleAgent->GetCount(); ++i) out.push_back(sys.m_pProjectModuleAgent->GetAt(i));
  return out;
}

int ModuleStation(const CProjectModule& module) {
  const std::string key = textutil::Trim(module.GetName());
  int station = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), station);
  if (ec != std::errc() || end != key.data() + key.size() || key.empty()) return -1;
  return station;
}

bool IsMachineVariable(const CProjectVariable& variable) {
  return variable.m_pGlobalVariable != nullptr && variable.m_pGlobalVariable->m_nShowLevel != 2;
}

std::vector<CProjectVariable*> MachineVariables(const CProjectModule& module) {
  std::vector<CProjectVariable*> out;
  for (CProjectVariable* v : module.m_Variables.m_array)
    if (IsMachineVariable(*v)) out.push_back(v);
  return out;
}

std::string BuildRecipeText(const ModuleList& modules, const std::set<const CProjectVariable*>& leaveOut) {
  std::string text;
  for (const auto& module : modules) {
    const CGlobalModule* dictionary = module ? module->GetDictionary() : nullptr;
    if (dictionary == nullptr) continue;
    text += "[" + module->GetName() + "-" + dictionary->GetName() + "]\n";
    for (CProjectVariable* v : MachineVariables(*module))
      if (leaveOut.count(v) == 0)
        text += v->m_pGlobalVariable->GetCode() + "=" + v->m_pGlobalVariable->RawToText(v->m_llValueToWrite) + "\n";
  }
  return text;
}

std::set<const CProjectVariable*> UnreadVariables(const ModuleList& modules, const std::vector<CRWDataItem*>& failures) {
  std::set<const CProjectVariable*> out;
  for (const CRWDataItem* f : failures)
    for (const auto& module : modules)
      if (module && ModuleStation(*module) == f->m_nStation)
        if (const CProjectVariable* v = FindProjectVariable(f->m_strCode, module.get())) out.insert(v);
  return out;
}

bool WriteRecipeFile(const std::string& path, const std::string& utf8Text) {
  return tw::WriteGbkTextFile(path, utf8Text);
}

bool CMachineRecipeFile::Load(const std::string& path) { return m_doc.Load(path); }

std::vector<std::string> CMachineRecipeFile::ReadRecipeSectionNames() const { return m_doc.SectionNames(); }

std::map<std::string, std::string> CMachineRecipeFile::ReadRecipeSection(const std::string& section) const {
  std::map<std::string, std::string> out;
  for (const std::string& entry : m_doc.Section(section)) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    out.emplace(textutil::Trim(entry.substr(0, eq)), textutil::Trim(entry.substr(eq + 1)));
  }
  return out;
}

std::vector<std::string> CMachineRecipeFile::ReadRecipeSectionEntries(const std::string& section) const {
  return m_doc.Section(section);
}

std::shared_ptr<CProjectModule> FindSectionSlave(const ModuleList& modules, const std::string& section) {
  const std::string station = section.substr(0, section.find('-'));
  for (const auto& module : modules)
    if (module && textutil::EqualsNoCase(module->GetName(), station)) return module;
  return nullptr;
}

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The integer forms the hexadecimal parameters take: "0x" and hexadecimal
// digits, or decimal digits, after an optional '-'.
bool IsIntegerText(const std::string& t) {
  size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
  if (t.size() > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    i += 2;
    if (i == t.size() || t.size() - i > 8) return false;
    for (; i < t.size(); ++i)
      if (!IsHexDigit(t[i])) return false;
    return true;
  }
  if (i == t.size() || t.size() - i > 10) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

const CProjectVariable* VariableAt(const CProjectModule& module, int64_t address) {
  for (const CProjectVariable* v : module.m_Variables.m_array)
    if (v->m_pGlobalVariable != nullptr && v->m_pGlobalVariable->m_nAddress == address) return v;
  return nullptr;
}

}  // namespace

bool ParseRecipeValue(const CGlobalVariable& entry, const std::string& text, int64_t& raw, std::string& reason) {
  const std::string t = textutil::Trim(text);
  reason.clear();
  if (entry.m_nShowType == 1) {
    if (!IsIntegerText(t)) {
      reason = "不是有效数值";
      return false;
    }
    raw = entry.ValueToRaw(entry.ParseValueText(t));
    return true;
  }
  double value = 0;
  if (!numtext::ParseDecimal(t, &value)) {
    reason = "不是有效数值";
    return false;
  }
  raw = entry.ValueToRaw(value);
  return true;
}

bool RawInRange(const CGlobalVariable& entry, const CProjectModule& module, int64_t raw, std::string& reason,
                const std::map<const CProjectVariable*, int64_t>* pending) {
  const auto valueOf = [pending](const CProjectVariable* v) {
    if (pending) {
      auto it = pending->find(v);
      if (it != pending->end()) return it->second;
    }
    return v->m_llValueToWrite;
  };
  int64_t lo = entry.m_llMin;
  int64_t hi = entry.m_llMax;
  bool hasLo = true, hasHi = true;
  // A limit given by another parameter: that parameter's value.
  if (entry.m_nLowerLmtFlag) {
    const CProjectVariable* limit = VariableAt(module, entry.m_nMinRegister);
    hasLo = limit != nullptr;
    if (limit) lo = valueOf(limit);
  }
  if (entry.m_nUpperLmtFlag) {
    const CProjectVariable* limit = VariableAt(module, entry.m_nMaxRegister);
    hasHi = limit != nullptr;
    if (limit) hi = valueOf(limit);
  }
  if ((hasLo && raw < lo) || (hasHi && raw > hi)) {
    reason = numtext::Format("超出设定范围[%s, %s]", hasLo ? entry.RawToText(lo).c_str() : "",
                             hasHi ? entry.RawToText(hi).c_str() : "");
    return false;
  }
  reason.clear();
  return true;
}

RecipeImportPlan PlanRecipeImport(const CMachineRecipeFile& file, const ModuleList& modules) {
  RecipeImportPlan plan;
  const auto problem = [&plan](const std::shared_ptr<CProjectModule>& module, const CGlobalVariable& entry,
                               const std::string& text, const std::string& reason) {
    plan.problems.push_back(
        CRWDataItem{ModuleStation(*module), entry.m_nAddress, entry.GetCode(), entry.GetName(), text + ": " + reason});
  };
  for (const std::string& section : file.ReadRecipeSectionNames()) {
    std::shared_ptr<CProjectModule> module = FindSectionSlave(modules, section);
    if (!module) continue;
    const std::map<std::string, std::string> entries = file.ReadRecipeSection(section);
    // A line of the slave's section that gives no parameter of the slave
    // (no "=", or a code its dictionary lacks: a typing slip) is refused by
    // name, as a bad value is, rather than left out without a word.
    std::set<std::string> codes;
    for (const CProjectVariable* v : module->m_Variables.m_array)
      if (v->m_pGlobalVariable != nullptr) codes.insert(v->m_strCode);
    for (const std::string& line : file.ReadRecipeSectionEntries(section)) {
      const std::string trimmed = textutil::Trim(line);
      if (trimmed.empty() || trimmed[0] == ';') continue;
      const size_t eq = line.find('=');
      const std::string key = textutil::Trim(line.substr(0, eq));
      if (eq != std::string::npos && codes.count(key)) continue;
      plan.problems.push_back(CRWDataItem{ModuleStation(*module), 0, key, std::string(),
                                          line + ": " + (eq == std::string::npos ? "不是“代码=数值”的形式"
                                                                                 : "从站的参数表中没有该参数")});
    }
    const size_t first = plan.assignments.size();
    for (CProjectVariable* v : module->m_Variables.m_array) {
      const CGlobalVariable* entry = v->m_pGlobalVariable;
      if (entry == nullptr) continue;
      auto it = entries.find(v->m_strCode);
      if (it == entries.end()) continue;
      int64_t raw = 0;
      std::string reason;
      if (!ParseRecipeValue(*entry, it->second, raw, reason)) {
        problem(module, *entry, it->second, reason);
        continue;
      }
      const bool mark = entry->m_nRW != 2 && entry->m_nShowType != 4;
      plan.assignments.push_back({module, v, raw, mark});
    }
    // Limits given by other parameters are checked against the values the
    // import brings, so the section is checked as it will stand.
    std::map<const CProjectVariable*, int64_t> pending;
    for (size_t i = first; i < plan.assignments.size(); ++i) pending[plan.assignments[i].variable] = plan.assignments[i].raw;
    for (size_t i = first; i < plan.assignments.size(); ++i) {
      const auto& a = plan.assignments[i];
      std::string reason;
      if (a.mark && !RawInRange(*a.variable->m_pGlobalVariable, *module, a.raw, reason, &pending))
        problem(module, *a.variable->m_pGlobalVariable, entries.at(a.variable->m_strCode), reason);
    }
  }
  return plan;
}

void ApplyRecipeImport(const RecipeImportPlan& plan) {
  for (const auto& a : plan.assignments) {
    a.variable->m_llValueToWrite = a.raw;
    if (a.mark) {
      a.variable->m_nFirstMark = 1;
      a.variable->m_nCheckMark = 1;
    }
  }
}

}  // namespace ecat
