#pragma once
#include <string>

namespace ecat {

// One parameter that a transfer could not move (or that a whole-machine
// operation refused to move), as the failure window lists it.
class CRWDataItem {
 public:
  int m_nStation = 0;
  int m_nAddress = 0;  // register address of the parameter's entry
  std::string m_strCode;
  std::string m_strName;
  std::string m_strResult;  // "Fail" for a failed transfer
  std::string m_strReason;  // why, in the user's language (empty when not known)
};

}  // namespace ecat
