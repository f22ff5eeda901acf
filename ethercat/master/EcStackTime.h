#pragma once
#include <chrono>
#include <string>

// Deadlines and message texts shared by the stack's sources.
namespace ecat::stack {

using Clock = std::chrono::steady_clock;

inline Clock::time_point After(int us) { return Clock::now() + std::chrono::microseconds(us); }
inline int LeftUs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// printf-style formatting into a string (up to 511 characters).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ecat::stack
