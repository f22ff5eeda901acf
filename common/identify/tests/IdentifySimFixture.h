// The identification sequences against the simulated drive on a pty: the
// tuning fixture's drive with the identification sequences installed and a
// small catalogue of the parameters these sequences use by code.
#pragma once

#include <map>

#include "../../tuning/tests/TuningSimFixture.h"
#include "IdentifySequence.h"

class IdentifySim : public TuningSim {
 protected:
  virtual sim::IdentifyOptions Identify() {
    sim::IdentifyOptions o;
    o.runMs = 250;
    o.readyMs = 200;
    return o;
  }
  void SetUp() override {
    TuningSim::SetUp();
    if (HasFatalFailure()) return;
    identify = std::make_unique<sim::IdentifySequence>(drive.Registers(), Identify(),
                                                       [this] { drive.GetFaults().DropReplies(sim::Faults::kAlways); });
    // Register and scale of each parameter the sequences use by code.
    static const std::map<std::string, std::pair<uint16_t, double>> kCodes = {
        {"P1E00", {0x1E00, 1}}, {"P1E02", {0x1E02, 1}}, {"P1E05", {0x1E05, 1}},
        {"P0121", {0x0115, 1}}, {"P0917", {0x0911, 10}}, {"P1E22", {0x1E16, 1}}};
    target.readParam = [this](const std::string& code, double& v, int tries) {
      if (code == "P0936") {
        int32_t raw = 0;
        if (!target.read32(0x0924, raw, tries)) return false;
        v = raw;
        return true;
      }
      auto it = kCodes.find(code);
      uint32_t raw = 0;
      if (it == kCodes.end() || !target.read16(it->second.first, raw, tries)) return false;
      v = raw / it->second.second;
      return true;
    };
    target.writeParam = [this](const std::string& code, double v) {
      auto it = kCodes.find(code);
      return it != kCodes.end() && target.write16(it->second.first, static_cast<uint32_t>(v * it->second.second), 10);
    };
    target.paramOptions = [](const std::string& code) {
      std::vector<std::pair<int, std::string>> out;
      if (code == "P1E00")
        for (int v = 0; v <= 6; ++v) out.push_back({v, "method " + std::to_string(v)});
      return out;
    };
    target.unlockValue = 0x5AA5;
    drive.ClearRequestLog();
  }
  void TearDown() override {
    identify.reset();
    TuningSim::TearDown();
  }
  // Waits for the end report and hands it to onEnd; -1 when none came.
  template <class OnEnd>
  int AwaitEnd(OnEnd onEnd, int endMsg = 0x401, int timeoutMs = 6000) {
    int outcome = -1;
    Pump(
        [&](int m, int64_t w, int64_t) {
          if (m == endMsg && outcome < 0) {
            outcome = static_cast<int>(w);
            onEnd(outcome);
          }
          if (m == 0x402) ++values;
        },
        [&] { return outcome >= 0; }, timeoutMs);
    return outcome;
  }
  bool Wrote(uint16_t reg) const { return !Writes(reg).empty(); }
  // Values written to reg, a request repeated by the link's tries counted once.
  std::vector<uint32_t> Sent(uint16_t reg) const {
    std::vector<uint32_t> out;
    uint32_t last = 0;
    size_t lastIndex = 0;
    const auto log = drive.RequestLog();
    for (size_t i = 0; i < log.size(); ++i) {
      const sim::RequestRecord& r = log[i];
      if (!((r.function == 0x06 || r.function == 0x10) && r.address == reg && !r.values.empty())) continue;
      // A retry follows its request with nothing in between.
      if (!out.empty() && r.values[0] == last && lastIndex + 1 == i) {
        lastIndex = i;
        continue;
      }
      out.push_back(last = r.values[0]);
      lastIndex = i;
    }
    return out;
  }

  std::unique_ptr<sim::IdentifySequence> identify;
  int values = 0;
};
