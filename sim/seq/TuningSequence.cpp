#include "TuningSequence.h"

#include <cmath>
#include <cstdlib>

#include "DriveSim.h"
#include "FaultSequence.h"

namespace sim {

using Clock = std::chrono::steady_clock;

struct TuningSequence::State {
  std::mutex lock;
  std::function<void()> silence;
  TuningOptions options;
  // Automatic tuning.
  bool tuning = false;
  bool watchdogTripped = false;
  Clock::time_point started, lastKeepAlive;
  uint32_t lastCounter = 0xFFFFFFFF;
  int stage = 0;
  // Inertia estimate.
  int motionCycles = 0;
  // Strikes.
  bool armed = false;
  Clock::time_point strikeBase;
  bool struckFault = false, struckStop = false, struckSilence = false;

  void Arm() {
    if (armed) return;
    armed = true;
    strikeBase = Clock::now();
    struckFault = struckStop = struckSilence = false;
  }
  long SinceArm() const {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - strikeBase).count());
  }
};

namespace {

void Ensure(RegisterMap& m, uint16_t reg, int width, uint32_t value, bool isSigned = false) {
  if (!m.IsDefined(reg)) m.Define(reg, width, value, isSigned);
}

// Strikes that are due, checked whenever a watched register is polled.
void Strike(TuningSequence::State& s, RegisterMap& m) {
  bool fault = false, stop = false, silence = false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.armed) return;
    const long t = s.SinceArm();
    const TuningOptions& o = s.options;
    if (o.faultAfterMs >= 0 && !s.struckFault && t >= o.faultAfterMs) fault = s.struckFault = true;
    if (o.estopAfterMs >= 0 && !s.struckStop && t >= o.estopAfterMs) stop = s.struckStop = true;
    if (o.silenceAfterMs >= 0 && !s.struckSilence && t >= o.silenceAfterMs) silence = s.struckSilence = true;
  }
  if (fault) RaiseFault(m, 0x10000E11);
  if (stop) m.Set16(0x2002, 1);
  if (silence && s.silence) s.silence();
}

int StageAt(const TuningSequence::State& s, Clock::time_point now) {
  const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - s.started).count());
  const long step = ms / std::max(1, s.options.stageMs);
  static const int kStages[] = {1, 3, 4, 5, 7};
  int stage = kStages[std::min<long>(step, 4)];
  if (stage == 7 && s.options.noCompletion) stage = 5;
  if (stage == 7 && s.options.retuneAfterMs >= 0) {
    const long back = 4L * std::max(1, s.options.stageMs) + s.options.retuneAfterMs;
    if (ms >= back && ms < back + std::max(1, s.options.stageMs)) stage = 5;
  }
  return stage;
}

}  // namespace

TuningSequence::TuningSequence(RegisterMap& m, const TuningOptions& options, std::function<void()> silence)
    : m_state(std::make_shared<State>()) {
  m_state->silence = std::move(silence);
  m_state->options = options;
  // Registers of the sequences (the parameter database defines most of them).
  for (uint16_t r : {0x0400, 0x0507, 0x0532, 0x0533, 0x0534, 0x0535, 0x1A00, 0x1A03, 0x1A05, 0x1A06, 0x1A07,
                     0x200A, 0x3000, 0x3001, 0x3006, 0x3008, 0x3009, 0x300A, 0x300B, 0x300C, 0x301D, 0x301E,
                     0x301F, 0x3020, 0x3022, 0x3023, 0x3024, 0x3031, 0x200F})
    Ensure(m, r, 16, 0);
  Ensure(m, 0x0011, 16, 3000);
  Ensure(m, 0x0012, 16, 3000);
  Ensure(m, 0x1A01, 16, 12);
  Ensure(m, 0x3021, 16, 80);
  Ensure(m, 0x060A, 16, 100);
  Ensure(m, 0x0924, 32, 0, true);
  Ensure(m, 0x300E, 32, 0, true);
  Ensure(m, 0x3010, 32, 0, true);
  for (size_t i = 0; i < sizeof kTunedGainRegisters / sizeof kTunedGainRegisters[0]; ++i)
    Ensure(m, kTunedGainRegisters[i], 16, 100);

  std::shared_ptr<State> s = m_state;
  // Tuning command: 1 starts, 0 aborts, 2 accepts (the tuned gains stay).
  m.OnWrite(0x3023, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (a.value == 1 && !s->tuning) {
      s->tuning = true;
      s->watchdogTripped = false;
      s->started = s->lastKeepAlive = Clock::now();
      s->lastCounter = 0xFFFFFFFF;
      s->stage = 1;
      s->Arm();
    } else if (a.value == 0) {
      s->tuning = false;
      s->stage = 0;
      s->armed = false;
    } else if (a.value == 2) {
      if (s->tuning && s->stage == 7)
        for (size_t i = 0; i < sizeof kTunedGainRegisters / sizeof kTunedGainRegisters[0]; ++i)
          map.Set16(kTunedGainRegisters[i], kTunedGainValues[i]);
      s->tuning = false;
      s->stage = 0;
      s->armed = false;
    }
    return 0;
  });
  m.OnWrite(0x3006, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (a.value != s->lastCounter) {
      s->lastCounter = a.value;
      s->lastKeepAlive = Clock::now();
    }
    return 0;
  });
  m.OnRead(0x3024, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    Strike(*s, map);
    std::lock_guard<std::mutex> g(s->lock);
    const Clock::time_point now = Clock::now();
    if (s->tuning) {
      if (now - s->lastKeepAlive > std::chrono::milliseconds(s->options.watchdogMs)) {
        s->tuning = false;
        s->watchdogTripped = true;
        s->stage = 0;
      } else {
        s->stage = StageAt(*s, now);
      }
    }
    a.value = static_cast<uint32_t>(s->stage);
    return 0;
  });
  // The limit-setting JOG (its motion is the motion sequence's) arms the strikes.
  m.OnWrite(0x3008, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (a.value == 1) s->Arm();
    else s->armed = false;
    return 0;
  });
  // The estimate converges while the estimation runs with motion.
  m.OnWrite(0x200A, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (a.value == 65) {
      s->armed = false;
      return 0;
    }
    s->Arm();
    ++s->motionCycles;
    return 0;
  });
  m.OnRead(0x3031, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    const double target = s->options.inertiaTarget;
    a.value = static_cast<uint32_t>(std::lround(target * (1.0 - std::pow(0.7, s->motionCycles))));
    return 0;
  });
  // The manual test command arms the strikes.
  m.OnWrite(0x0532, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->lock);
    if (a.value != 0) s->Arm();
    else s->armed = false;
    return 0;
  });
  for (uint16_t watched : {0x2028, 0x2002})
    m.OnRead(watched, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
      Strike(*s, map);
      if (a.address == 0x2028) a.value = map.Get16(0x2028);
      if (a.address == 0x2002) a.value = map.Get16(0x2002);
      return 0;
    });
}

TuningSequence::~TuningSequence() = default;

int TuningSequence::Stage() {
  std::lock_guard<std::mutex> g(m_state->lock);
  return m_state->stage;
}

bool TuningSequence::TuningRunning() {
  std::lock_guard<std::mutex> g(m_state->lock);
  return m_state->tuning;
}

bool TuningSequence::WatchdogTripped() {
  std::lock_guard<std::mutex> g(m_state->lock);
  return m_state->watchdogTripped;
}

std::unique_ptr<TuningSequence> InstallTuningSequence(DriveSim& drive, const TuningOptions& options) {
  return std::make_unique<TuningSequence>(drive.Registers(), options,
                                          [&drive] { drive.GetFaults().DropReplies(Faults::kAlways); });
}

int ParseTuningOption(const std::string& opt, const char* value, TuningOptions& out, std::string& error) {
  int* target = nullptr;
  if (opt == "--tune-stage-ms") target = &out.stageMs;
  else if (opt == "--tune-watchdog-ms") target = &out.watchdogMs;
  else if (opt == "--inertia-estimate") target = &out.inertiaTarget;
  else if (opt == "--tune-fault-after") target = &out.faultAfterMs;
  else if (opt == "--tune-estop-after") target = &out.estopAfterMs;
  else if (opt == "--tune-silence-after") target = &out.silenceAfterMs;
  else if (opt == "--tune-retune-after") target = &out.retuneAfterMs;
  else if (opt == "--tune-no-completion") {
    out.noCompletion = true;
    return 1;
  } else {
    return 0;
  }
  char* end = nullptr;
  const long v = value ? std::strtol(value, &end, 0) : 0;
  if (!value || end == value || *end != '\0' || v < 0 || v > 1000000) {
    error = "bad number for " + opt;
    return -1;
  }
  *target = static_cast<int>(v);
  return 2;
}

const char* TuningUsage() {
  return "Tuning sequences:\n"
         "  --tune-stage-ms MS       automatic tuning moves one stage on every MS (default 300)\n"
         "  --tune-watchdog-ms MS    tuning stops when 0x3006 is unchanged for MS (default 600)\n"
         "  --tune-no-completion     the tuning stages never reach 7\n"
         "  --tune-retune-after MS   MS after reaching 7 the tuning reports 5 again, then 7\n"
         "  --inertia-estimate N     the estimate 0x3031 converges to N (default 356)\n"
         "  --tune-fault-after MS    raise a fault MS after a test, tuning, JOG or estimation starts\n"
         "  --tune-estop-after MS    set the emergency stop 0x2002 MS after such a start\n"
         "  --tune-silence-after MS  stop answering MS after such a start\n";
}

}  // namespace sim
