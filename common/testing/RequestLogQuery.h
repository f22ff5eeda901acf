#pragma once
// What the simulated drive was asked, as the tests look at it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "DriveSim.h"

namespace requestlog {

using Log = std::vector<sim::RequestRecord>;

inline bool IsWrite(const sim::RequestRecord& r) { return r.function == 0x06 || r.function == 0x10; }

// Write requests (0x06 and 0x10).
inline size_t WriteCount(const Log& log) {
  size_t n = 0;
  for (const auto& r : log) n += IsWrite(r);
  return n;
}

// The start register of every write request, in order.
inline std::vector<uint16_t> WrittenRegisters(const Log& log) {
  std::vector<uint16_t> out;
  for (const auto& r : log)
    if (IsWrite(r)) out.push_back(r.address);
  return out;
}

// The start register of every holding-register read (0x03), in order.
inline std::vector<uint16_t> ReadRegisters(const Log& log) {
  std::vector<uint16_t> out;
  for (const auto& r : log)
    if (r.function == 0x03) out.push_back(r.address);
  return out;
}

// The start register of every holding-register read the program asked, in
// order: a read right behind another that takes in its registers and one
// or two beside them is the link asking that read's answer in another
// shape (an equal answer that an earlier reply's copy may have sent), not
// a read of its own.
inline std::vector<uint16_t> ReadRegistersAsked(const Log& log) {
  std::vector<uint16_t> out;
  const sim::RequestRecord* last = nullptr;
  for (const auto& r : log) {
    if (r.function != 0x03) {
      last = nullptr;
      continue;
    }
    const bool check = last && r.station == last->station && r.address <= last->address &&
                       last->address - r.address <= 1 && r.count > last->count &&
                       r.address + r.count >= last->address + last->count;
    if (check) continue;  // (the shape after it refused, the one before follows)
    out.push_back(r.address);
    last = &r;
  }
  return out;
}

// The first word of every write request that starts at reg, in order.
inline std::vector<uint32_t> WritesTo(const Log& log, uint16_t reg) {
  std::vector<uint32_t> out;
  for (const auto& r : log)
    if (IsWrite(r) && r.address == reg && !r.values.empty()) out.push_back(r.values[0]);
  return out;
}

// (register, value) of every single-register write and of every two-word
// write (its value combined, high word first unless lowWordFirst), in order.
inline std::vector<std::pair<uint16_t, uint32_t>> Writes(const Log& log, bool lowWordFirst = false) {
  std::vector<std::pair<uint16_t, uint32_t>> out;
  for (const auto& r : log) {
    if (r.function == 0x06 && !r.values.empty()) out.push_back({r.address, r.values[0]});
    if (r.function == 0x10 && r.values.size() == 2) {
      const uint32_t hi = lowWordFirst ? r.values[1] : r.values[0];
      const uint32_t lo = lowWordFirst ? r.values[0] : r.values[1];
      out.push_back({r.address, (hi << 16) | lo});
    }
  }
  return out;
}

// The index of the first single-register write of reg := value at or after
// index from; -1 when none came.
inline long FirstWrite(const Log& log, size_t from, uint16_t reg, uint16_t value) {
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].function == 0x06 && log[i].address == reg && !log[i].values.empty() && log[i].values[0] == value)
      return static_cast<long>(i);
  return -1;
}

// Every request of function at address.
inline Log Requests(const Log& log, uint8_t function, uint16_t address) {
  Log out;
  for (const auto& r : log)
    if (r.function == function && r.address == address) out.push_back(r);
  return out;
}

}  // namespace requestlog
