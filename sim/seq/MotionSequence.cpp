#include "MotionSequence.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <mutex>

#include "FaultSequence.h"

namespace sim {

namespace {
using Clock = std::chrono::steady_clock;

constexpr uint16_t kMode = 0x3000, kServo = 0x3008, kJogSpeed = 0x3009, kJogDir = 0x300B, kRunSelect = 0x300C,
                   kDistance = 0x3014, kRunMode = 0x3016, kRunCmd = 0x3017, kRunWait = 0x3018, kRunSpeed = 0x301E,
                   kInPosition = 0x3041, kHomingResult = 0x302D, kHomingCmd = 0x302E, kHomingMethod = 0x132D,
                   kOffset = 0x1333, kCommandWord = 0x2000, kSpeedJogSpeed = 0x1406, kEStop = 0x2002,
                   kResolution = 0x0105, kPosition = 0x0924, kPosition2 = 0x2212, kTorqueOut = 0x0902,
                   kSpeedOut = 0x0904, kPositionOut = 0x0922, kHomed = 0x3028, kInertiaJog = 0x200A,
                   kInertiaSpeed = 0x1A06;
}  // namespace

class MotionSequence {
 public:
  explicit MotionSequence(const MotionOptions& o)
      : opt(o), start(Clock::now()), last(Clock::now()), alive(Clock::now()) {}

  bool Due(int afterMs, Clock::time_point now) const {
    return afterMs >= 0 && now - start >= std::chrono::milliseconds(afterMs);
  }
  void Inject(RegisterMap& m, Clock::time_point now) {
    if (!estopDone && Due(opt.estopAfterMs, now)) {
      estopDone = true;
      m.Set16(kEStop, 1);
    }
    if (!faultDone && Due(opt.faultAfterMs, now)) {
      faultDone = true;
      RaiseFault(m, opt.faultCode);
    }
    if (!linkDone && Due(opt.linkLossAfterMs, now)) {
      linkDone = true;
      if (opt.loseLink) opt.loseLink();
    }
  }

  // Moves the state on to now. Runs under mutex.
  void Advance(RegisterMap& m) {
    const auto now = Clock::now();
    Inject(m, now);
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    const bool fault = (m.Get16(kStatusWordRegister) & 0x3000) == 0x3000;
    const bool moving = jogDir != 0 || runActive || speedDir != 0 || homingActive || inertiaDir != 0;
    if (inertiaDir != 0 && std::chrono::duration_cast<std::chrono::milliseconds>(now - inertiaAlive).count() > opt.watchdogMs) {
      ++watchdogTrips;
      inertiaDir = 0;
    }
    if (servo && std::chrono::duration_cast<std::chrono::milliseconds>(now - alive).count() > opt.watchdogMs &&
        (mode == 60 || mode == 70 || speedJog)) {
      ++watchdogTrips;
      StopAll(m);
      SetServo(m, false);
      return;
    }
    if (fault || m.Get16(kEStop) != 0) {
      if (moving) StopAll(m);
      if (fault) servo = false;
      return;
    }
    // The inertia estimation's JOG enables the axis itself.
    if (inertiaDir != 0) pos += inertiaDir * m.Get16(kInertiaSpeed) * CountsPerUnit(m) * dt;
    if (!servo) return;
    const double perUnit = CountsPerUnit(m);
    if (jogDir != 0 && mode == 60) pos += (jogDir == 1 ? 1 : -1) * m.Get16(kJogSpeed) * perUnit * dt;
    if (speedDir != 0) pos += speedDir * m.Get16(kSpeedJogSpeed) * perUnit * dt;
    while (runActive && dt > 0) {
      if (runWaitLeft > 0) {
        const double w = std::min(dt, runWaitLeft);
        runWaitLeft -= w;
        dt -= w;
        continue;
      }
      const double speed = std::max(1.0, m.Get16(kRunSpeed) * perUnit);
      const double left = runTarget - pos;
      const double step = speed * dt;
      if (std::fabs(left) <= step) {
        dt -= std::fabs(left) / speed;
        pos = runTarget;
        if (m.Get16(kRunMode) == 1) {  // back and forth until stopped
          runTarget = runTarget == runEnd ? runStart : runEnd;
          runWaitLeft = m.Get16(kRunWait) / 1000.0;
        } else {
          runActive = false;
          m.Set16(kInPosition, 1);
        }
      } else {
        pos += left > 0 ? step : -step;
        dt = 0;
      }
    }
    if (homingActive) {
      // The axis travels to the origin during the homing time.
      const double total = std::max(1, opt.homingMs) / 1000.0;
      const double left = std::max(0.0, std::chrono::duration<double>(homingEnd - now).count());
      if (!opt.homingFails) pos = homingFrom * std::min(1.0, left / total);
    }
    if (homingActive && now >= homingEnd) {
      homingActive = false;
      if (opt.homingFails) {
        m.Set16(kHomingResult, 2);
      } else {
        pos = 0;
        m.Set16(kHomingResult, 1);
        m.Set16(kHomed, 1);
      }
    }
  }

  // The speed the axis moves at now, in the JOG speeds' unit (rpm, mm/s).
  double Speed(RegisterMap& m) const {
    if (inertiaDir != 0) return inertiaDir * double(m.Get16(kInertiaSpeed));
    if (!servo) return 0;
    if (jogDir != 0 && mode == 60) return (jogDir == 1 ? 1 : -1) * double(m.Get16(kJogSpeed));
    if (speedDir != 0) return speedDir * double(m.Get16(kSpeedJogSpeed));
    if (runActive && runWaitLeft <= 0) return (runTarget >= pos ? 1 : -1) * std::max(1.0, double(m.Get16(kRunSpeed)));
    if (homingActive && !opt.homingFails) return -homingFrom / (std::max(1, opt.homingMs) / 1000.0) / CountsPerUnit(m);
    return 0;
  }

  double CountsPerUnit(RegisterMap& m) const {
    const uint32_t res = m.IsDefined(kResolution) ? m.Get32(kResolution) : 0;
    return (res ? res : 1048576.0) / 60.0;  // rpm -> counts per second
  }

  void StopAll(RegisterMap&) {
    jogDir = 0;
    runActive = false;
    speedDir = 0;
    homingActive = false;
    inertiaDir = 0;
  }

  void SetServo(RegisterMap& m, bool on) {
    if (on != servo) m.Set16(kHomed, 0);  // a new enable asks for a new homing
    servo = on;
    uint16_t sw = m.Get16(kStatusWordRegister);
    if ((sw & 0x3000) == 0x3000) return;  // a fault stays
    sw = static_cast<uint16_t>((sw & ~0x3000) | (on ? 0x2000 : 0x1000));
    m.Set16(kStatusWordRegister, sw);
    if (!on) StopAll(m);
  }

  // The feedback position and the status read-outs: position, speed and a
  // torque that follows the motion.
  void Publish(RegisterMap& m) {
    const int32_t p = static_cast<int32_t>(std::llround(pos));
    m.Set32(kPosition, static_cast<uint32_t>(p));
    m.Set32(kPosition2, static_cast<uint32_t>(p));
    m.Set32(kPositionOut, static_cast<uint32_t>(p));
    const double v = std::clamp(Speed(m), -32767.0, 32767.0);
    m.Set16(kSpeedOut, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
    const double torque = v == 0 ? 0 : (v > 0 ? 1 : -1) * std::min(3000.0, 20 + std::fabs(v) / 50);
    m.Set16(kTorqueOut, static_cast<uint16_t>(static_cast<int16_t>(std::lround(torque))));
  }

  MotionOptions opt;
  std::mutex mutex;
  Clock::time_point start, last, alive, homingEnd, inertiaAlive;
  bool estopDone = false, faultDone = false, linkDone = false;
  double pos = 0;
  bool servo = false, speedJog = false, runActive = false, homingActive = false;
  int mode = 0, jogDir = 0, speedDir = 0, inertiaDir = 0, watchdogTrips = 0;
  double runTarget = 0, runStart = 0, runEnd = 0, runWaitLeft = 0, homingFrom = 0;
};

std::shared_ptr<MotionSequence> InstallMotionSequence(RegisterMap& m, const MotionOptions& options) {
  auto s = std::make_shared<MotionSequence>(options);
  const uint16_t plain[] = {kMode, 0x3001, kServo, kJogSpeed, 0x300A, kJogDir, kRunSelect, 0x300D, kRunMode,
                            kRunCmd, kRunWait, 0x301D, kRunSpeed, 0x301F, kInPosition, kHomingResult, kHomingCmd,
                            kCommandWord, kSpeedJogSpeed, 0x1408, 0x1409, 0x0011, 0x2200, 0x3044, 0x2006, kHomed,
                            kInertiaJog, kInertiaSpeed};
  for (uint16_t r : plain)
    if (!m.IsDefined(r)) m.Define(r, 16, r == 0x0011 ? 3000 : 0);
  const uint16_t wide[] = {kDistance, 0x300E, 0x3010, kPosition, kPosition2, kResolution, 0x2203, kOffset};
  for (uint16_t r : wide)
    if (!m.IsDefined(r)) m.Define(r, 32, r == kResolution || r == 0x2203 ? 131072 : 0, r != kResolution);
  if (!m.IsDefined(kHomingMethod)) m.Define(kHomingMethod, 16, 35, true);
  for (uint16_t r : {kTorqueOut, kSpeedOut})
    if (!m.IsDefined(r)) m.Define(r, 16, 0, true);
  if (!m.IsDefined(kPositionOut)) m.Define(kPositionOut, 32, 0, true);
  for (uint16_t r : {uint16_t(0x132E), uint16_t(0x132F), uint16_t(0x1330), uint16_t(0x1331)})
    if (!m.IsDefined(r)) m.Define(r, 16, 0);

  // Every access first moves the state on; writes then act.
  auto advance = [s](RegisterMap& map, RegisterAccess&) -> uint8_t {
    std::lock_guard<std::mutex> g(s->mutex);
    s->Advance(map);
    s->Publish(map);
    return 0;
  };
  m.OnRead(kPosition, kPosition + 1, advance);
  m.OnRead(kPosition2, kPosition2 + 1, advance);
  m.OnRead(kInPosition, advance);
  m.OnRead(kHomingResult, advance);
  m.OnRead(kStatusWordRegister, advance);
  m.OnRead(kTorqueOut, advance);
  m.OnRead(kSpeedOut, advance);
  m.OnRead(kPositionOut, kPositionOut + 1, advance);

  m.OnWrite(0x3000, 0x3041, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->mutex);
    s->Advance(map);
    const uint32_t v = a.value & 0xFFFF;
    switch (a.address) {
      case kMode:
        s->mode = static_cast<int>(v);
        s->alive = Clock::now();
        break;
      case kServo:
        s->SetServo(map, v == 1 && (map.Get16(kStatusWordRegister) & 0x3000) != 0x3000);
        if (v == 1) s->alive = Clock::now();
        break;
      case kJogDir: s->jogDir = s->servo && s->mode == 60 ? static_cast<int>(v) : 0; break;
      case kRunCmd:
        if (v == 0) {
          s->runActive = false;
        } else if (s->servo && s->mode == 60 && map.Get16(kRunSelect) == 1) {
          const double d = static_cast<int32_t>(map.Get32(kDistance));
          s->runStart = s->pos;
          s->runEnd = s->pos + (v == 1 ? d : -d);
          s->runTarget = s->runEnd;
          s->runWaitLeft = 0;
          s->runActive = true;
          map.Set16(kInPosition, 0);
        }
        break;
      case kHomingCmd:
        if (v == 1 && s->servo) {
          s->homingActive = true;
          s->homingFrom = s->pos;
          map.Set16(kHomed, 0);
          s->homingEnd = Clock::now() + std::chrono::milliseconds(s->opt.homingMs);
          map.Set16(kHomingResult, 0);
        } else if (v == 0) {
          s->homingActive = false;
        }
        break;
      default: break;
    }
    s->Publish(map);
    return 0;
  });
  // The inertia estimation's JOG word: 17 forward, 33 reverse, 1 at rest, 65 off.
  m.OnWrite(kInertiaJog, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->mutex);
    s->Advance(map);
    const uint32_t v = a.value & 0xFFFF;
    s->inertiaAlive = Clock::now();
    const bool blocked = (map.Get16(kStatusWordRegister) & 0x3000) == 0x3000 || map.Get16(kEStop) != 0;
    s->inertiaDir = blocked ? 0 : v == 17 ? 1 : v == 33 ? -1 : 0;
    s->Publish(map);
    return 0;
  });
  m.OnWrite(kCommandWord, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->mutex);
    s->Advance(map);
    const uint32_t v = a.value & 0xFFFF;
    s->alive = Clock::now();
    if (v == 0x41) {
      s->speedJog = false;
      s->speedDir = 0;
      s->SetServo(map, false);
    } else if (v == 0x01 || v == 0x11 || v == 0x21) {
      const bool blocked = (map.Get16(kStatusWordRegister) & 0x3000) == 0x3000 || map.Get16(kEStop) != 0;
      if (!blocked) {
        if (!s->servo) s->SetServo(map, true);
        s->speedJog = true;
        s->speedDir = v == 0x11 ? 1 : v == 0x21 ? -1 : 0;
      }
    }
    s->Publish(map);
    return 0;
  });
  return s;
}

void SetEmergencyStop(RegisterMap& map, bool active) { map.Set16(kEStop, active ? 1 : 0); }

int32_t MotionPosition(const std::shared_ptr<MotionSequence>& seq) {
  std::lock_guard<std::mutex> g(seq->mutex);
  return static_cast<int32_t>(std::llround(seq->pos));
}

void SetMotionPosition(const std::shared_ptr<MotionSequence>& seq, int32_t counts) {
  std::lock_guard<std::mutex> g(seq->mutex);
  seq->pos = counts;
}

void MoveMotion(const std::shared_ptr<MotionSequence>& seq, double counts) {
  std::lock_guard<std::mutex> g(seq->mutex);
  seq->pos += counts;
}

void SetHomingFails(const std::shared_ptr<MotionSequence>& seq, bool fails) {
  std::lock_guard<std::mutex> g(seq->mutex);
  seq->opt.homingFails = fails;
}

void SetHomingMs(const std::shared_ptr<MotionSequence>& seq, int ms) {
  std::lock_guard<std::mutex> g(seq->mutex);
  seq->opt.homingMs = ms;
}

int MotionWatchdogTrips(const std::shared_ptr<MotionSequence>& seq) {
  std::lock_guard<std::mutex> g(seq->mutex);
  return seq->watchdogTrips;
}

}  // namespace sim

namespace sim {

const char kMotionUsage[] =
    "Motion (homing and JOG):\n"
    "  --homing-ms MS       time a homing takes (default 1500)\n"
    "  --homing-fail        homing ends failed (0x302D = 2)\n"
    "  --watchdog-ms MS     keep-alive time-out of the JOG and homing modes (default 600)\n"
    "  --estop-after MS     emergency stop (0x2002 = 1) MS after start\n"
    "  --fault-after MS     raise fault E10.0 MS after start\n"
    "  --link-loss-after MS stop answering MS after start\n";

int ParseMotionOption(int argc, char** argv, int& i, MotionOptions& o, std::string& error) {
  const std::string opt = argv[i];
  if (opt == "--homing-fail") {
    o.homingFails = true;
    return 1;
  }
  int* target = nullptr;
  if (opt == "--homing-ms") target = &o.homingMs;
  else if (opt == "--watchdog-ms") target = &o.watchdogMs;
  else if (opt == "--estop-after") target = &o.estopAfterMs;
  else if (opt == "--fault-after") target = &o.faultAfterMs;
  else if (opt == "--link-loss-after") target = &o.linkLossAfterMs;
  else return 0;
  if (i + 1 >= argc) {
    error = "missing value for " + opt;
    return -1;
  }
  char* end = nullptr;
  const long v = std::strtol(argv[++i], &end, 10);
  if (!end || *end != '\0' || v < 0 || v > 86400000) {
    error = "bad number for " + opt + ": " + argv[i];
    return -1;
  }
  *target = static_cast<int>(v);
  return 1;
}

}  // namespace sim
