#include "MotorSequence.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "FaultSequence.h"
#include "RegisterMap.h"

namespace sim {

using Clock = std::chrono::steady_clock;

namespace {
bool Passed(Clock::time_point since, int ms) { return Clock::now() - since >= std::chrono::milliseconds(ms); }
}  // namespace

// The curve a drive leaves the factory with, as the block carries it (each
// word high byte first): motor 1, 0.40 kW, and at the block's currents
// (115 % + 6.4 % a point) the time 100 s / ((I / 100 %)^2 - 1) in 0.1 s.
std::vector<uint8_t> FactoryOverloadCurve() {
  std::vector<uint8_t> b(120, 0);
  auto put = [&b](int word, int v) {
    b[size_t(2 * word)] = static_cast<uint8_t>(v >> 8);
    b[size_t(2 * word + 1)] = static_cast<uint8_t>(v & 0xFF);
  };
  put(0, 1);
  put(1, 40);
  for (int i = 0; i < 55; ++i) {
    const double ratio = (115 + 6.4 * i) / 100.0;
    put(5 + i, static_cast<int>(std::lround(std::min(6553.5, 100.0 / (ratio * ratio - 1)) * 10)));
  }
  return b;
}

struct MotorSequence::State {
  std::mutex lock;
  MotorOptions options;
  // A command in progress: its value and when it was written.
  int storeCommand = 0;
  Clock::time_point storeAt;
  bool storeCounted = false;
  int stores = 0;
  Clock::time_point notReadyFrom = Clock::time_point::min();
  bool identifying = false;
  Clock::time_point identifyAt;
  int curveCommand = 0;
  Clock::time_point curveAt;
  std::vector<uint8_t> curves[2] = {FactoryOverloadCurve(), FactoryOverloadCurve()};

};

std::vector<uint8_t> MotorSequence::CurveStore(int which) const {
  std::lock_guard<std::mutex> g(m_state->lock);
  return m_state->curves[which ? 1 : 0];
}
void MotorSequence::SetCurveStore(int which, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> g(m_state->lock);
  bytes.resize(120, 0);
  m_state->curves[which ? 1 : 0] = std::move(bytes);
}
int MotorSequence::Stores() const {
  std::lock_guard<std::mutex> g(m_state->lock);
  return m_state->stores;
}
MotorOptions& MotorSequence::Options() { return m_state->options; }

std::shared_ptr<MotorSequence> InstallMotorSequence(RegisterMap& m, const MotorOptions& options) {
  auto s = std::make_shared<MotorSequence::State>();
  s->options = options;
  for (uint16_t addr : {uint16_t(0x2006), uint16_t(0x303D), uint16_t(0x2011), uint16_t(0x3003), uint16_t(0x0817),
                        uint16_t(0x080E), uint16_t(0x0825)})
    if (!m.IsDefined(addr)) m.Define(addr, 16, 0, false);
  if (m.Get16(0x0817) == 0) m.Set16(0x0817, 100);
  if (m.Get16(0x080E) == 0) m.Set16(0x080E, 100);
  m.Set16(0x303D, 1);
  if (!m.IsBlock(0xFFC0)) m.DefineBlock(0xFFC0, 120);

  // 0x2006: 1 stores, 2 prepares an upload; anything else is refused.
  m.OnWrite(0x2006, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    const uint32_t v = a.value & 0xFFFF;
    if (v != 1 && v != 2) return kExIllegalValue;
    std::lock_guard<std::mutex> g(s->lock);
    s->storeCommand = static_cast<int>(v);
    s->storeAt = Clock::now();
    s->storeCounted = false;
    return 0;
  });
  // The register itself holds the state read, so later hooks see it too.
  m.OnRead(0x2006, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    {
      std::lock_guard<std::mutex> g(s->lock);
      if (s->storeCommand == 0) {
        a.value = 0;
      } else if (s->options.storeStuck || !Passed(s->storeAt, s->options.storeMs)) {
        a.value = static_cast<uint32_t>(s->storeCommand);
      } else {
        a.value = s->storeCommand == 1 ? static_cast<uint32_t>(s->options.storeResult) : 0;
        if (s->storeCommand == 1 && !s->storeCounted && s->options.storeResult == 0) {
          s->storeCounted = true;
          ++s->stores;
          s->notReadyFrom = Clock::now();
        }
      }
    }
    map.Set16(0x2006, static_cast<uint16_t>(a.value));
    return 0;
  });

  // 0x303D: 0 while a change is taken in.
  m.OnRead(0x303D, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (s->notReadyFrom == Clock::time_point::min()) {
      a.value = 1;
      return 0;
    }
    a.value = s->options.readyStuck || !Passed(s->notReadyFrom, s->options.readyMs) ? 0 : 1;
    return 0;
  });
  m.OnWrite(0x2004, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    if ((a.value & 0xFFFF) == 1) {
      std::lock_guard<std::mutex> g(s->lock);
      s->notReadyFrom = Clock::now();
    }
    return 0;
  });

  // 0x2011 := 2 starts the identification (only from the ready state).
  m.OnWrite(0x2011, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    if ((a.value & 0xFFFF) != 2) return kExIllegalValue;
    if (((map.Get16(kStatusWordRegister) >> 12) & 3) != 1) return kExDeviceFailure;
    std::lock_guard<std::mutex> g(s->lock);
    s->identifying = true;
    s->identifyAt = Clock::now();
    return 0;
  });
  m.OnRead(0x2011, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    bool finish = false, fault = false;
    {
      std::lock_guard<std::mutex> g(s->lock);
      if (!s->identifying) {
        a.value = 0;
        return 0;
      }
      if (!Passed(s->identifyAt, s->options.identifyMs)) {
        a.value = 2;
        return 0;
      }
      s->identifying = false;
      fault = s->options.identifyFault;
      finish = !fault;
    }
    if (fault) {
      RaiseFault(map, 0x10000E21);
      a.value = 2;
      return 0;
    }
    if (finish) {
      const MotorOptions& o = s->options;
      for (uint16_t reg : {uint16_t(0x0016), uint16_t(0x0017), uint16_t(0x0018)})
        if (!map.IsDefined(reg)) map.Define(reg, 16, 0, false);
      map.Set16(0x0016, o.identifiedResistance);
      map.Set16(0x0017, o.identifiedInductance);
      map.Set16(0x0018, o.identifiedInductance);
    }
    a.value = 0;
    return 0;
  });

  // 0x3003: 1/2 take the window into the drive's/motor's store, 3/4 put a
  // store into the window.
  m.OnWrite(0x3003, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    const int v = static_cast<int>(a.value & 0xFFFF);
    if (v < 1 || v > 4) return kExIllegalValue;
    std::vector<uint8_t> window = map.Block(0xFFC0);
    std::lock_guard<std::mutex> g(s->lock);
    s->curveCommand = v;
    s->curveAt = Clock::now();
    if (s->options.curveResult == 0 && !s->options.curveStuck) {
      if (v <= 2) {
        window.resize(120, 0);
        s->curves[v - 1] = window;
      } else {
        map.SetBlock(0xFFC0, s->curves[v - 3]);
      }
    }
    return 0;
  });
  m.OnRead(0x3003, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    {
      std::lock_guard<std::mutex> g(s->lock);
      if (s->curveCommand == 0) {
        a.value = 0;
      } else if (s->options.curveStuck || !Passed(s->curveAt, s->options.curveMs)) {
        a.value = static_cast<uint32_t>(s->curveCommand);
      } else {
        a.value = static_cast<uint32_t>(s->options.curveResult);
        if (s->options.curveResult == 0) s->curveCommand = 0;
      }
    }
    map.Set16(0x3003, static_cast<uint16_t>(a.value));
    return 0;
  });
  return std::make_shared<MotorSequence>(s);
}

int ParseMotorOption(const std::string& opt, const char* value, MotorOptions& o, std::string& error) {
  if (opt == "--store-stuck") return o.storeStuck = true, 1;
  if (opt == "--ready-stuck") return o.readyStuck = true, 1;
  if (opt == "--identify-fault") return o.identifyFault = true, 1;
  if (opt == "--curve-stuck") return o.curveStuck = true, 1;
  int* target = nullptr;
  if (opt == "--store-result") target = &o.storeResult;
  else if (opt == "--store-ms") target = &o.storeMs;
  else if (opt == "--ready-ms") target = &o.readyMs;
  else if (opt == "--identify-ms") target = &o.identifyMs;
  else if (opt == "--curve-result") target = &o.curveResult;
  else if (opt == "--curve-ms") target = &o.curveMs;
  else return 0;
  char* end = nullptr;
  const long v = value ? std::strtol(value, &end, 10) : 0;
  if (!value || *end != '\0' || v < 0 || v > 600000) {
    error = "bad value for " + opt;
    return -1;
  }
  *target = static_cast<int>(v);
  return 2;
}

const char* MotorUsage() {
  return "Motor set-up:\n"
         "  --store-result N   0x2006 ends with N (0 done, 3 failed)\n"
         "  --store-ms MS      0x2006 stays busy this long (300)\n"
         "  --store-stuck      0x2006 never ends\n"
         "  --ready-ms MS      0x303D reads 0 this long after a store or restart (300)\n"
         "  --ready-stuck      0x303D stays 0 after a store or restart\n"
         "  --identify-ms MS   the resistance/inductance identification takes this long (600)\n"
         "  --identify-fault   the identification ends in a drive fault\n"
         "  --curve-result N   0x3003 ends with N (0 done, 5 failed)\n"
         "  --curve-ms MS      0x3003 stays busy this long (300)\n"
         "  --curve-stuck      0x3003 never ends\n";
}

}  // namespace sim
