#include "TaskSequence.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "Crc16.h"

namespace sim {

namespace {
using Clock = std::chrono::steady_clock;
constexpr uint16_t kRunMode = 0x1700, kCount = 0x1701, kCommandType = 0x1704, kStart = 0x1705, kRunning = 0x175C,
                   kCommand = 0x302F, kMac = 0xFFC0;
constexpr uint16_t kStartValue = 90, kAliveA = 0xC35A, kAliveB = 0x035A;

}  // namespace

class TaskSequence {
 public:
  TaskSequence(const TaskOptions& o, std::shared_ptr<MotionSequence> m) : opt(o), motion(std::move(m)) {}

  // Counts the task has moved the axis by `ms` into the run.
  double Travelled(RegisterMap& m, double ms) const {
    const int count = std::max<int>(1, m.Get16(kCount));
    const int start = m.Get16(kStart);
    const bool cyclic = m.Get16(kRunMode) == 1;
    const double segment = std::max(1, opt.segmentMs);
    const auto distance = [&](int i) {
      const int s = (start + i) % 16;
      return static_cast<double>(static_cast<int32_t>(m.Get32(static_cast<uint16_t>(0x170C + 5 * s))));
    };
    double pass = 0;
    for (int i = 0; i < count; ++i) pass += distance(i);
    long step = static_cast<long>(ms / segment);
    double out = 0;
    if (step >= count) {
      if (!cyclic) return pass;
      out += pass * static_cast<double>(step / count);
      step %= count;
      ms = std::fmod(ms, segment * count);
    }
    for (long i = 0; i < step; ++i) out += distance(static_cast<int>(i));
    return out + distance(static_cast<int>(step)) * (ms - step * segment) / segment;
  }
  // The axis moved on to `at` of the run.
  void Move(RegisterMap& m, Clock::time_point at) {
    if (!motion) return;
    const double total = Travelled(m, std::chrono::duration<double, std::milli>(at - began).count());
    MoveMotion(motion, total - moved);
    moved = total;
  }

  // Moves the run on to now. Runs under mutex.
  void Advance(RegisterMap& m) {
    if (!running) return;
    const auto now = Clock::now();
    if (now - alive > std::chrono::milliseconds(opt.watchdogMs)) {
      Move(m, alive + std::chrono::milliseconds(opt.watchdogMs));
      ++watchdogTrips;
      running = false;
      return;
    }
    Move(m, now);
    const int count = std::max<int>(1, m.Get16(kCount));
    const int start = m.Get16(kStart);
    const bool cyclic = m.Get16(kRunMode) == 1;
    long step = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - began).count() /
                                  std::max(1, opt.segmentMs));
    if (step >= count) {
      if (!cyclic) {
        step = count - 1;
        running = false;
      } else {
        step %= count;
      }
    }
    m.Set16(kRunning, static_cast<uint16_t>(start + step + 1));
  }

  uint8_t OnCommand(RegisterMap& m, uint16_t value) {
    Advance(m);
    const auto now = Clock::now();
    if (value == 0) {
      running = false;
      armed = true;
      lastAlive = -1;
    } else if (value == kStartValue) {
      if (!armed) return kExIllegalValue;  // a start without the stop before it
      armed = false;
      running = true;
      ++runsStarted;
      began = alive = now;
      moved = 0;
      m.Set16(kRunning, static_cast<uint16_t>(m.Get16(kStart) + 1));
    } else if (value == kAliveA || value == kAliveB) {
      ++keepAlives;
      if (value == lastAlive) ++repeats;
      lastAlive = value;
      alive = now;
    } else {
      return kExIllegalValue;
    }
    return 0;
  }

  TaskOptions opt;
  std::shared_ptr<MotionSequence> motion;
  double moved = 0;  // counts this run has moved the axis by
  std::mutex mutex;
  bool running = false, armed = true;
  Clock::time_point began{}, alive{};
  int watchdogTrips = 0, runsStarted = 0, keepAlives = 0, repeats = 0;
  int lastAlive = -1;
};

std::shared_ptr<TaskSequence> InstallTaskSequence(RegisterMap& m, const TaskOptions& options,
                                                  std::shared_ptr<MotionSequence> motion) {
  auto seq = std::make_shared<TaskSequence>(options, std::move(motion));
  for (int i = 0; i < 16; ++i) {
    const uint16_t base = static_cast<uint16_t>(0x170C + 5 * i);
    if (!m.IsDefined(base)) m.Define(base, 32, 10000, true);
    for (uint16_t k = 2; k <= 4; ++k)
      if (!m.IsDefined(static_cast<uint16_t>(base + k))) m.Define(static_cast<uint16_t>(base + k), 16, 0);
  }
  for (uint16_t r : {kRunMode, kCount, kCommandType, kStart, kRunning, kCommand})
    if (!m.IsDefined(r)) m.Define(r, 16, 0);
  m.OnWrite(kCommand, [seq](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> lock(seq->mutex);
    return seq->OnCommand(map, static_cast<uint16_t>(a.value));
  });
  m.OnRead(kRunning, [seq](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> lock(seq->mutex);
    seq->Advance(map);
    a.value = map.Get16(kRunning);
    return 0;
  });
  // The MAC address block: an address whose CRC does not match is refused.
  m.OnBlockWrite(kMac, [](RegisterMap&, uint16_t, std::vector<uint8_t>& bytes) -> uint8_t {
    if (bytes.size() != 8) return 0;  // other transfers through the data window
    const uint16_t crc = ModbusCrc16(bytes.data(), 6);
    return bytes[6] == (crc >> 8) && bytes[7] == (crc & 0xFF) ? 0 : kExIllegalValue;
  });
  return seq;
}

bool TaskRunning(const std::shared_ptr<TaskSequence>& s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  return s->running;
}
int TaskWatchdogTrips(const std::shared_ptr<TaskSequence>& s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  return s->watchdogTrips;
}
int TaskRunsStarted(const std::shared_ptr<TaskSequence>& s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  return s->runsStarted;
}
int TaskKeepAlives(const std::shared_ptr<TaskSequence>& s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  return s->keepAlives;
}
int TaskKeepAliveRepeats(const std::shared_ptr<TaskSequence>& s) {
  std::lock_guard<std::mutex> lock(s->mutex);
  return s->repeats;
}

}  // namespace sim
