#include "IdentifySequence.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "DriveSim.h"
#include "FaultSequence.h"
#include "RegisterMap.h"

namespace sim {

using Clock = std::chrono::steady_clock;

namespace {
enum Run { kNone, kPole, kPhase, kLoop, kHall };

long Since(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}
}  // namespace

struct IdentifySequence::State {
  std::mutex lock;
  IdentifyOptions options;
  std::function<void()> silence;
  Run run = kNone;
  Clock::time_point started;
  Clock::time_point configChanged;
  bool configTouched = false;
  bool struckFault = false, struckStop = false, struckSilence = false;
  bool hallArmed = false;
  bool phaseDone = false;

  bool begun = false;  // a run has been started since the knobs were set

  void Begin(Run r) {
    run = r;
    begun = true;
    started = Clock::now();
    struckFault = struckStop = struckSilence = false;
  }
  bool Over() const { return run != kNone && !options.neverEnds && Since(started) >= options.runMs; }
  bool Failing(const char* which) const {
    return options.failAfterMs >= 0 && options.failRead == which && begun && Since(started) >= options.failAfterMs;
  }
};

namespace {

void Ensure(RegisterMap& m, uint16_t reg, int width, uint32_t value, bool isSigned = false) {
  if (!m.IsDefined(reg)) m.Define(reg, width, value, isSigned);
}

// A run ended by a stop or a fault: the pole and Hall runs drop their busy
// flag (the phase-order and current-loop runs keep theirs).
void EndStopped(IdentifySequence::State& s, RegisterMap& m) {
  switch (s.run) {
    case kPole: m.Set16(0x200B, 0); break;
    case kHall:
      m.Set16(0x200B, 0);
      m.Set16(0x1E05, 0);
      s.hallArmed = false;
      break;
    case kPhase:
    case kLoop:
    case kNone: break;
  }
  s.run = kNone;
}

// Moves the run on: strikes that are due, the end of a run that is over.
void Advance(IdentifySequence::State& s, RegisterMap& m) {
  bool fault = false, stop = false, silence = false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.run == kNone) return;
    const long t = Since(s.started);
    const IdentifyOptions& o = s.options;
    if (o.faultAfterMs >= 0 && !s.struckFault && t >= o.faultAfterMs) fault = s.struckFault = true;
    if (o.estopAfterMs >= 0 && !s.struckStop && t >= o.estopAfterMs) stop = s.struckStop = true;
    if (o.silenceAfterMs >= 0 && !s.struckSilence && t >= o.silenceAfterMs) silence = s.struckSilence = true;
    if (m.Get16(0x2002) != 0 || fault) EndStopped(s, m);  // a stopped drive ends its run
    if (s.Over()) {
      switch (s.run) {
        case kPole:
          m.Set16(0x200B, 0);
          m.Set16(0x3044, 1);
          if (m.Get16(0x1E03) == 1) m.Set16(0x0116, 1);  // the phase order identified with the poles
          m.Set32(0x0107, 0x00012345);
          m.Set16(0x0109, 1234);
          break;
        case kPhase:
          m.Set16(0x1E02, 0);
          m.Set16(0x3045, o.phaseReversed ? 0 : 1);
          // The drive keeps the order it found: adjusted (bit 4 of 0x0115,
          // 0x0116 = 1) when the wiring was right; a reversed wiring is left
          // for the program to swap.
          m.Set16(0x0115, static_cast<uint16_t>(o.phaseReversed ? m.Get16(0x0115) & ~0x10 : m.Get16(0x0115) | 0x10));
          m.Set16(0x0116, 1);
          s.phaseDone = true;
          break;
        case kLoop: {
          m.Set16(0x2010, 0);
          const int settled = std::min(99, m.Get16(0x1E16) + o.levelShift);
          m.Set16(0x1E16, static_cast<uint16_t>(settled));
          break;
        }
        case kHall:
          m.Set16(0x200B, 0);
          m.Set16(0x1E05, 0);
          s.hallArmed = false;
          break;
        case kNone: break;
      }
      s.run = kNone;
    } else if (s.run == kPole) {
      m.Set32(0x0107, m.Get32(0x0107) + 17);
      m.Set16(0x0109, static_cast<uint16_t>((m.Get16(0x0109) + 35) % 3600));
    }
  }
  if (fault) {
    RaiseFault(m, 0x10000E11);
    m.Set16(0x2108, 0x0E11);  // the fault code the EtherCAT form watches
  }
  if (stop) m.Set16(0x2002, 1);
  if (silence && s.silence) s.silence();
}

}  // namespace

IdentifySequence::IdentifySequence(RegisterMap& m, const IdentifyOptions& options, std::function<void()> silence)
    : m_state(std::make_shared<State>()) {
  m_state->options = options;
  m_state->silence = std::move(silence);
  for (uint16_t r : {0x0109, 0x0116, 0x1E00, 0x1E02, 0x1E03, 0x1E05, 0x2002, 0x2004, 0x200B, 0x2010, 0x2108,
                     0x3044, 0x3045, 0x0911, 0x0500})
    Ensure(m, r, 16, 0);
  Ensure(m, 0x0107, 32, 0);
  Ensure(m, 0x0115, 16, 0x0008);
  Ensure(m, 0x1E16, 16, 50);
  Ensure(m, 0x303D, 16, 1);
  Ensure(m, 0x2102, 16, options.hallWord);
  Ensure(m, 0x0924, 32, 0, true);
  if (options.poleBusyAtStart) m.Set16(0x200B, 1);
  std::shared_ptr<State> s = m_state;

  m.OnWrite(0x200B, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (a.value == 1 && s->run == kNone) s->Begin(s->hallArmed ? kHall : kPole);
    return 0;
  });
  m.OnWrite(0x1E02, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (a.value == 1 && s->run == kNone) {
      s->Begin(kPhase);
      s->phaseDone = false;
    }
    return 0;
  });
  m.OnWrite(0x2010, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (a.value == 3 && s->run == kNone) s->Begin(kLoop);
    return 0;
  });
  m.OnWrite(0x1E05, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    s->hallArmed = a.value != 0;
    if (a.value == 0 && s->run == kHall) s->run = kNone;
    return 0;
  });
  m.OnWrite(0x0115, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (((a.value ^ a.previous) & 0x10) != 0) {
      s->configTouched = true;
      s->configChanged = Clock::now();
    }
    return 0;
  });
  m.OnWrite(0x2002, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (a.value != 0) EndStopped(*s, map);
    return 0;
  });
  auto failing = [s](const char* which) {
    std::lock_guard<std::mutex> g(s->lock);
    return s->Failing(which);
  };
  for (uint16_t busy : {0x200B, 0x1E02, 0x2010, 0x1E05})
    m.OnRead(busy, [s, failing](RegisterMap& map, RegisterAccess& a) -> uint8_t {
      if (failing("busy")) return kExDeviceFailure;
      Advance(*s, map);
      a.value = map.Get16(a.address);
      return 0;
    });
  m.OnRead(0x3045, [failing](RegisterMap&, RegisterAccess&) -> uint8_t {
    return failing("result") ? kExDeviceFailure : 0;
  });
  m.OnRead(0x0115, [failing](RegisterMap&, RegisterAccess&) -> uint8_t {
    return failing("config") ? kExDeviceFailure : 0;
  });
  m.OnRead(0x2102, [failing](RegisterMap&, RegisterAccess&) -> uint8_t {
    return failing("hall") ? kExDeviceFailure : 0;
  });
  m.OnRead(0x303D, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (s->configTouched && (s->options.readyStuck || Since(s->configChanged) < s->options.readyMs)) a.value = 0;
    return 0;
  });
  for (uint16_t watched : {0x2028, 0x2002, 0x2108, 0x0107})
    m.OnRead(watched, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
      Advance(*s, map);
      a.value = a.width == 32 ? map.Get32(a.address) : map.Get16(a.address);
      return 0;
    });
}

IdentifySequence::~IdentifySequence() = default;

void IdentifySequence::SetOptions(const IdentifyOptions& options) {
  std::lock_guard<std::mutex> g(m_state->lock);
  m_state->options = options;
  m_state->begun = false;
}

void IdentifySequence::Reset() {
  std::lock_guard<std::mutex> g(m_state->lock);
  m_state->run = kNone;
  m_state->begun = false;
  m_state->hallArmed = false;
  m_state->configTouched = false;
}

std::unique_ptr<IdentifySequence> InstallIdentifySequence(DriveSim& drive, const IdentifyOptions& options) {
  return std::make_unique<IdentifySequence>(drive.Registers(), options,
                                            [&drive] { drive.GetFaults().DropReplies(Faults::kAlways); });
}

int ParseIdentifyOption(const std::string& opt, const char* value, IdentifyOptions& out, std::string& error) {
  if (opt == "--ident-busy-at-start") return out.poleBusyAtStart = true, 1;
  if (opt == "--ident-never-ends") return out.neverEnds = true, 1;
  if (opt == "--ident-phase-reversed") return out.phaseReversed = true, 1;
  if (opt == "--ident-ready-stuck") return out.readyStuck = true, 1;
  if (opt == "--ident-fail-read") {
    const std::string v = value ? value : "";
    if (v != "busy" && v != "result" && v != "config" && v != "hall") {
      error = "bad register kind for " + opt;
      return -1;
    }
    out.failRead = v;
    if (out.failAfterMs < 0) out.failAfterMs = 0;
    return 2;
  }
  int* target = nullptr;
  if (opt == "--ident-run-ms") target = &out.runMs;
  else if (opt == "--ident-ready-ms") target = &out.readyMs;
  else if (opt == "--ident-fail-after") target = &out.failAfterMs;
  else if (opt == "--ident-hall-word") target = nullptr;
  else if (opt == "--ident-fault-after") target = &out.faultAfterMs;
  else if (opt == "--ident-estop-after") target = &out.estopAfterMs;
  else if (opt == "--ident-silence-after") target = &out.silenceAfterMs;
  else return 0;
  char* end = nullptr;
  const long v = value ? std::strtol(value, &end, 0) : 0;
  if (!value || end == value || *end != '\0' || v < -1 || v > 1000000) {
    error = "bad number for " + opt;
    return -1;
  }
  if (opt == "--ident-hall-word") {
    if (v < 0 || v > 0xFFFF) {
      error = "bad number for " + opt;
      return -1;
    }
    out.hallWord = static_cast<uint16_t>(v);
  } else {
    *target = static_cast<int>(v);
  }
  return 2;
}

const char* IdentifyUsage() {
  return "Identification sequences:\n"
         "  --ident-run-ms MS          every identification run lasts MS (default 300)\n"
         "  --ident-busy-at-start      0x200B reads 1 before any start\n"
         "  --ident-never-ends         the busy flags never clear\n"
         "  --ident-phase-reversed     the phase-order run finds the wiring reversed\n"
         "  --ident-ready-ms MS        0x303D reads 0 for MS after the phase order changes\n"
         "  --ident-ready-stuck        ... and never 1 again\n"
         "  --ident-fail-read KIND     reads fail during a run: busy, result, config or hall\n"
         "  --ident-fail-after MS      ... once the run has gone MS (default 0)\n"
         "  --ident-hall-word N        the Hall word 0x2102 (default 0xA000)\n"
         "  --ident-fault-after MS     raise a fault MS after a run starts\n"
         "  --ident-estop-after MS     set the emergency stop MS after a run starts\n"
         "  --ident-silence-after MS   stop answering MS after a run starts\n";
}

}  // namespace sim
