#pragma once
#include <string>

// Splits one comma-separated line into trimmed fields.
class CCommaSubStr {
 public:
  explicit CCommaSubStr(const std::string& line) : m_line(line) {}
  virtual ~CCommaSubStr() = default;

  // Field number index (0 first), trimmed; empty when the line has fewer.
  std::string GetSubStr(int index) const;

  std::string m_line;
};
