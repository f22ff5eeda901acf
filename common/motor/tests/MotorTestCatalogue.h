#pragma once
// A small parameter catalogue for the headless motor tests.
#include <map>
#include <string>
#include <vector>

#include "CParamTarget.h"

class MotorTestCatalogue : public CParamTarget {
 public:
  CDBPARAMETER& Add(const std::string& code, int address, int decimals, int64_t min, int64_t max, int64_t def,
                    int showType = 0, int sign = 0, int width = 16) {
    CDBPARAMETER& p = m_records[code];
    p.NUM = code;
    p.Name = "name" + code;
    p.Address = address;
    p.DecimalPlaces = decimals;
    p.Min = min;
    p.Max = max;
    p.DefaultValue = def;
    p.CurValue = def;
    p.ShowType = showType;
    p.Sign = sign;
    p.Width = width;
    p.IsMotorParam = 1;
    m_order.push_back(code);
    return p;
  }
  std::vector<CDBPARAMETER> GetParameterList() override {
    std::vector<CDBPARAMETER> out;
    for (const std::string& c : m_order) out.push_back(m_records[c]);
    return out;
  }
  int FindParameter(const std::string& code, CDBPARAMETER& out) override {
    auto it = m_records.find(code);
    if (it == m_records.end()) return 0;
    out = it->second;
    return 1;
  }
  void UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn) override {
    auto it = m_records.find(code);
    if (it != m_records.end()) fn(it->second);
  }
  std::vector<CGroupsVal> GetGroups() override { return {}; }
  CInterfaceModbusRtu* GetDriveAccess() override { return m_access; }
  int GetWordOrder() override { return 0; }
  bool IsConnected() override { return m_connected; }
  bool FactoryPermissionReported() override { return false; }
  int LinearDirectDrive() override { return 0; }
  std::string DatabaseName() override { return "test"; }
  std::string& DialogFolder() override { return m_folder; }

  std::map<std::string, CDBPARAMETER> m_records;
  std::vector<std::string> m_order;
  CInterfaceModbusRtu* m_access = nullptr;
  bool m_connected = true;
  std::string m_folder;
};
