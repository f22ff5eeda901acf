#pragma once
#include <cstdint>
#include <string>

// Told of every value the function-code display wrote to the drive.
class INotifyValueChange {
 public:
  virtual ~INotifyValueChange() = default;
  virtual int OnValueChanged(const std::string& code, int32_t raw) = 0;
};
