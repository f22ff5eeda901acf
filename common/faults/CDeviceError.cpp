#include "CDeviceError.h"

std::string CDeviceError::GetCodeAt(int index) const {
  if (index < 0 || index >= static_cast<int>(Codes.size())) return {};
  return Codes[static_cast<size_t>(index)];
}
