#include "CCommaSubStr.h"

#include "CNumberText.h"

std::string CCommaSubStr::GetSubStr(int index) const {
  if (m_line.empty() || index < 0) return std::string();
  size_t pos = 0;
  for (int i = 0; i < index; ++i) {
    size_t comma = m_line.find(',', pos);
    if (comma == std::string::npos) return std::string();
    pos = comma + 1;
  }
  size_t end = m_line.find(',', pos);
  if (end == std::string::npos) end = m_line.size();
  return textutil::Trim(m_line.substr(pos, end - pos));
}
