#pragma once
#include <cstdint>
#include <string>

#include "CTemplateList.h"

namespace ecat {

// One option of an option-list parameter.
class CVariableItem {
 public:
  CVariableItem() = default;
  CVariableItem(int value, std::string text) : m_nValue(value), m_strText(std::move(text)) {}
  int m_nValue = 0;
  std::string m_strText;
};

// One parameter definition of a drive model's dictionary.
class CGlobalVariable {
 public:
  CGlobalVariable() = default;
  ~CGlobalVariable();
  CGlobalVariable(const CGlobalVariable&) = delete;
  CGlobalVariable& operator=(const CGlobalVariable&) = delete;

  std::string GetCode() const { return m_strCode; }
  std::string GetName() const { return m_strName; }
  std::string GetGroupNo() const { return m_strGroupNo; }
  std::string GetUnit() const { return m_strUnit; }

  // Conversions between the register's raw integer and the engineering value.
  double RawToValue(int64_t raw) const;
  int64_t ValueToRaw(double value) const;
  std::string FormatValue(double value) const;
  double ParseValueText(const std::string& text) const;
  std::string RawToText(int64_t raw) const;
  // The option text for option-list parameters, else RawToText.
  std::string RawToDisplayText(int64_t raw) const;
  std::string GetUnitName() const;
  std::string GetRangeText() const;

  int m_bSign = 0;
  int64_t m_llDefaultValue = 0;
  int64_t m_llMax = 0;
  int m_nMaxRegister = 0;
  int64_t m_llMin = 0;
  int m_nMinRegister = 0;
  int m_nWidth = 16;
  int m_nAddress = 0;
  int m_nInput = 0;
  std::string m_strGroupNo;
  std::string m_strCode;
  std::string m_strName;
  std::string m_strUnit;
  int m_nRW = 2;
  int m_nEffect = 0;
  int m_bIsMotorParam = 0;
  int m_bIsNeedFactoryPassword = 0;
  int m_nShowType = 0;
  int m_nShowLevel = 0;
  int m_nDecimalPlaces = 0;
  int m_nUpperLmtFlag = 0;
  int m_nLowerLmtFlag = 0;
  CTemplateList<CVariableItem*, CVariableItem*> m_Options;  // ascending value; owned
};

// One parameter group; numbers form a hierarchy by prefix.
class CVariableGroup {
 public:
  std::string m_strName;
  std::string m_strNumber;  // upper case
  int m_nShowLevel = 0;
};

// One oscilloscope channel definition.
class CGlobalOscChanel {
 public:
  int m_nAddress = 0;
  std::string m_strName;
  int m_bSign = 0;
  int m_nPrecision = 0;
  double m_dMin = 0;
  double m_dMax = 0;
  std::string m_strNote;
};

}  // namespace ecat
