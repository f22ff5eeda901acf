#pragma once
#include <cstdint>
#include <string>

// One fault of the dictionary (value type).
class CGlbError {
 public:
  CGlbError() = default;
  CGlbError(std::string code, std::string mainName, std::string subName, int32_t level,
            int32_t resettable, std::string cause, std::string detection, std::string remedy);
  CGlbError(const CGlbError&) = default;
  CGlbError& operator=(const CGlbError&) = default;

  void CopyFrom(const CGlbError& other) { *this = other; }

  std::string GetCode() const { return Code; }
  std::string GetMainName() const { return MainName; }
  std::string GetSubName() const { return SubName; }
  std::string GetCause() const { return Cause; }
  std::string GetDetection() const { return Detection; }
  std::string GetRemedy() const { return Remedy; }

  std::string Code;      // code key, e.g. "E11.1"
  std::string MainName;
  std::string SubName;
  int32_t Level = 0;       // 0 none, 1 class-1 fault, 2 class-2 fault, 3 warning
  int32_t Resettable = 0;  // nonzero when the fault can be reset
  std::string Cause;
  std::string Detection;
  std::string Remedy;
};
