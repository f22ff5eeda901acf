#pragma once

#include <fstream>
#include <string>

// The process's resident memory in KiB, from /proc/self/status (0 if unknown).
inline long ResidentKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    std::getline(in, key);
  }
  return 0;
}
