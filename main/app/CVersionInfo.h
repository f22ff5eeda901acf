#pragma once
#include <string>
#include <vector>

// One release of History.ini: its header line (upper-cased, trimmed) and
// the note lines that follow it, each as read.
class CVersionInfo {
 public:
  std::string m_strHeader;
  std::vector<std::string> m_notes;
};
