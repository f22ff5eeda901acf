#pragma once
#include <string>
#include <vector>

// The fault codes one device model can raise, in table order (a code
// listed twice is held twice).
class CDeviceError {
 public:
  explicit CDeviceError(std::string name) : Name(std::move(name)) {}
  virtual ~CDeviceError() = default;

  void AddCode(const std::string& key) { Codes.push_back(key); }
  // The key at `index`, or "" when out of range.
  std::string GetCodeAt(int index) const;
  int GetCount() const { return static_cast<int>(Codes.size()); }

  std::string Name;  // as stored
  std::vector<std::string> Codes;
};
