#pragma once
// Small dictionaries and projects built in memory for the whole-machine
// tests.
#include <memory>
#include <string>

#include "CProjectModule.h"

namespace mtest {

struct EntrySpec {
  const char* code;
  const char* group;
  int address;
  int width = 16;
  int decimals = 0;
  int showType = 0;
  int rw = 0;
  int showLevel = 0;
  int64_t min = 0;
  int64_t max = 65535;
  int sign = 0;
};

inline ecat::CGlobalVariable* AddEntry(ecat::CGlobalModule& d, const EntrySpec& s, const char* name = nullptr) {
  auto* v = new ecat::CGlobalVariable;
  v->m_strCode = s.code;
  v->m_strName = name ? name : std::string("参数") + s.code;
  v->m_strGroupNo = s.group;
  v->m_nAddress = s.address;
  v->m_nWidth = s.width;
  v->m_nDecimalPlaces = s.decimals;
  v->m_nShowType = s.showType;
  v->m_nRW = s.rw;
  v->m_nShowLevel = s.showLevel;
  v->m_llMin = s.min;
  v->m_llMax = s.max;
  v->m_bSign = s.sign;
  d.m_Variables.Add(v->m_strCode, v, 1);
  return v;
}

// Options 0 and 1 with the texts off and on.
inline void AddOnOff(ecat::CGlobalVariable& v, const char* off, const char* on) {
  v.m_nInput = 1;
  auto* a = new ecat::CVariableItem(0, off);
  auto* b = new ecat::CVariableItem(1, on);
  v.m_Options.Add(a, a);
  v.m_Options.Add(b, b);
}

inline void AddGroup(ecat::CGlobalModule& d, const char* number, const char* name) {
  auto* g = new ecat::CVariableGroup;
  g->m_strNumber = number;
  g->m_strName = name;
  d.m_Groups.Add(g, g);
}

inline std::shared_ptr<ecat::CGlobalModule> MakeDictionary(const std::string& name) {
  auto d = std::make_shared<ecat::CGlobalModule>();
  d->m_strName = name;
  return d;
}

inline void SetValue(ecat::CProjectModule& m, const char* code, int64_t raw) {
  ecat::FindProjectVariable(code, &m)->m_llValueToWrite = raw;
}

}  // namespace mtest
