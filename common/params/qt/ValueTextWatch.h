#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CDriveCommands.h"

class CParamTarget;

// The codes a window's watch reads for the rows it shows: set on the
// window's thread whenever the rows on screen change, read by the pass on
// the queue's worker.
class WatchedCodes {
 public:
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_codes;
  }
  void Set(std::vector<std::string> codes) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_codes = std::move(codes);
  }

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_codes;
};

// The watch pass of a window that shows current values: each code of the
// snapshot read with one try (CParaDisplay::ReadPass, pauseMs after each
// read, ended by the queue's interruption), and each text stored as the
// catalogue record's ValueText on the window's thread, only while the
// window exists. The pass holds the snapshot and the target, never the
// window.
std::function<int(const CDriveCommands::Context&)> ValueTextPass(std::shared_ptr<WatchedCodes> codes, CParamTarget* sys,
                                                                 int pauseMs);
