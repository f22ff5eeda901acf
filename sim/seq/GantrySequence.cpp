#include "GantrySequence.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "DefaultRegisters.h"
#include "FaultSequence.h"
#include "IdentifySequence.h"

namespace sim {

namespace {
using Clock = std::chrono::steady_clock;

constexpr uint16_t kData = 0x093B, kAddress = 0x093D, kCommand = 0x093E;
constexpr uint16_t kLink = 0x2218, kHandshake = 0x2231, kSyncStart = 0x221B, kSyncAck = 0x221A;
constexpr uint16_t kDone = 3, kRefused = 4;
constexpr uint16_t kPoleDone = 0x3044;

}  // namespace

class GantrySequence {
 public:
  explicit GantrySequence(const GantryOptions& o) : opt(o), linked(!o.unlinked), answers(!o.neverAnswers) {}

  // Carries out the pending access on the slave; the status the master answers.
  uint16_t Forward(RegisterMap& master, int command, uint16_t address, uint32_t value) {
    const int width = slave.WidthAt(address);
    const uint16_t order = slave.WordOrder();
    if (width == 0) return kRefused;
    if (command == 1) {
      std::vector<uint16_t> words;
      if (slave.ReadWords(address, static_cast<uint16_t>(width / 16), words, 0x03) != 0) return kRefused;
      uint32_t v = 0;
      if (width == 16) {
        v = words[0];
        // A signed 16-bit value travels sign-extended.
        if (slave.IsSignedAt(address) && (v & 0x8000)) v |= 0xFFFF0000u;
      } else {
        v = order == 0 ? (uint32_t(words[0]) << 16) | words[1] : (uint32_t(words[1]) << 16) | words[0];
      }
      master.Set32(kData, v);
      ++reads;
      return kDone;
    }
    std::vector<uint16_t> words;
    if (width == 16) {
      words = {static_cast<uint16_t>(value & 0xFFFF)};
    } else {
      const uint16_t hi = static_cast<uint16_t>(value >> 16), lo = static_cast<uint16_t>(value & 0xFFFF);
      words = order == 0 ? std::vector<uint16_t>{hi, lo} : std::vector<uint16_t>{lo, hi};
    }
    if (slave.WriteWords(address, words, width == 16 ? 0x06 : 0x10) != 0) return kRefused;
    ++writes;
    return kDone;
  }

  GantryOptions opt;
  RegisterMap slave;
  std::shared_ptr<MotionSequence> slaveMotion;
  std::unique_ptr<IdentifySequence> slaveIdentify;
  std::mutex mutex;
  bool linked, answers;
  int pending = 0;  // 1 read, 2 write, 0 none
  Clock::time_point commandAt;
  uint16_t address = 0;
  uint32_t value = 0;
  int reads = 0, writes = 0;
};

namespace {

void DefineIfMissing(RegisterMap& m, uint16_t addr, int width, uint32_t value, bool isSigned = false) {
  if (!m.IsDefined(addr)) m.Define(addr, width, value, isSigned);
}

}  // namespace

void InstallGantryAxisRegisters(RegisterMap& m) {
  // Direction, the speed and inertia JOG words, the estimate, inertia
  // ratio, response level and estimation set-up, motor configuration,
  // pole method, phase-order flag, store ready, call.
  const uint16_t plain[] = {0x0401, 0x1406, 0x2000, 0x200A, 0x3031, 0x060A, 0x1A01, 0x1A05, 0x1A06,
                            0x1A07, 0x0115, 0x1E00, 0x3045, 0x2026, 0x2023};
  for (uint16_t r : plain) DefineIfMissing(m, r, 16, r == 0x2023 ? 1 : 0);
  DefineIfMissing(m, 0x303D, 16, 1);
  // Gantry parameters: sync flag, deviation, gains, axis mode, alignment,
  // maximum deviation (32-bit), follow enable, offset type.
  for (uint16_t r : {0x221F, 0x2222, 0x2223, 0x222A, 0x2230, 0x223B, 0x1335}) DefineIfMissing(m, r, 16, 0);
  DefineIfMissing(m, 0x2221, 16, 0, true);
  DefineIfMissing(m, 0x221C, 32, 10000);
  // Digital input functions DI1-DI9 (even registers) and polarities.
  for (uint16_t i = 0; i < 9; ++i) {
    DefineIfMissing(m, static_cast<uint16_t>(0x0300 + 2 * i), 16, i + 1u);
    DefineIfMissing(m, static_cast<uint16_t>(0x0301 + 2 * i), 16, 0);
  }
  DefineIfMissing(m, kPoleDone, 16, 1);
}

std::shared_ptr<GantrySequence> InstallGantrySequence(RegisterMap& master, const GantryOptions& options) {
  auto s = std::make_shared<GantrySequence>(options);
  InstallDefaultRegisters(s->slave);
  if (options.prepareSlave) options.prepareSlave(s->slave);
  InstallFaultSequence(s->slave);
  s->slaveMotion = InstallMotionSequence(s->slave, options.slaveMotion);
  InstallGantryAxisRegisters(s->slave);
  InstallGantryAxisRegisters(master);
  s->slave.Set16(0x3044, 1);
  s->slaveIdentify = std::make_unique<IdentifySequence>(s->slave, options.slaveIdentify, nullptr);
  if (options.slaveFault) RaiseFault(s->slave, options.slaveFault);

  for (uint16_t r : {kAddress, kCommand, kSyncStart, kSyncAck, kLink, kHandshake}) DefineIfMissing(master, r, 16, 0);
  DefineIfMissing(master, kData, 32, 0);
  master.OnRead(kLink, [s](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->mutex);
    a.value = s->linked ? 1 : 0;
    return 0;
  });
  master.OnRead(kHandshake, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->mutex);
    a.value = s->linked && map.Get16(kSyncStart) == 1 ? 2 : 0;
    return 0;
  });
  master.OnWrite(kCommand, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> g(s->mutex);
    const uint32_t v = a.value & 0xFFFF;
    if (v == 1 || v == 2) {
      s->pending = static_cast<int>(v);
      s->commandAt = Clock::now();
      s->address = map.Get16(kAddress);
      s->value = map.Get32(kData);
    } else {
      s->pending = 0;
    }
    return 0;
  });
  master.OnRead(kCommand, [s](RegisterMap& map, RegisterAccess& a) -> uint8_t {
    int command;
    uint16_t address;
    uint32_t value;
    {
      std::lock_guard<std::mutex> g(s->mutex);
      if (!s->pending || !s->linked || !s->answers ||
          Clock::now() - s->commandAt < std::chrono::milliseconds(s->opt.answerMs))
        return 0;
      command = s->pending;
      address = s->address;
      value = s->value;
      s->pending = 0;
    }
    const uint16_t status = s->Forward(map, command, address, value);
    map.Set16(kCommand, status);
    a.value = status;
    return 0;
  });
  return s;
}

RegisterMap& SlaveRegisters(const std::shared_ptr<GantrySequence>& seq) { return seq->slave; }
std::shared_ptr<MotionSequence> SlaveMotion(const std::shared_ptr<GantrySequence>& seq) { return seq->slaveMotion; }

void SetGantryLinked(const std::shared_ptr<GantrySequence>& seq, bool linked) {
  std::lock_guard<std::mutex> g(seq->mutex);
  seq->linked = linked;
}
void SetSlaveAnswers(const std::shared_ptr<GantrySequence>& seq, bool answers) {
  std::lock_guard<std::mutex> g(seq->mutex);
  seq->answers = answers;
}
void SetAnswerTime(const std::shared_ptr<GantrySequence>& seq, int ms) {
  std::lock_guard<std::mutex> g(seq->mutex);
  seq->opt.answerMs = ms;
}
int ForwardedReads(const std::shared_ptr<GantrySequence>& seq) {
  std::lock_guard<std::mutex> g(seq->mutex);
  return seq->reads;
}
int ForwardedWrites(const std::shared_ptr<GantrySequence>& seq) {
  std::lock_guard<std::mutex> g(seq->mutex);
  return seq->writes;
}

const char kGantryUsage[] =
    "Gantry (a slave drive behind the pass-through registers 0x093B-0x093E):\n"
    "  --gantry             serve a slave drive behind this drive\n"
    "  --gantry-answer-ms MS  time the master takes to forward a slave access (default 3)\n"
    "  --gantry-no-answer   the master never answers 3 to a slave access\n"
    "  --gantry-unlinked    the gantry link is down (0x2218 = 0, nothing forwarded)\n"
    "  --slave-fault CODE   raise the 32-bit fault CODE on the slave at start\n";

int ParseGantryOption(int argc, char** argv, int& i, GantryOptions& o, bool& enabled, std::string& error) {
  const std::string opt = argv[i];
  if (opt == "--gantry") return enabled = true, 1;
  if (opt == "--gantry-no-answer") return enabled = true, o.neverAnswers = true, 1;
  if (opt == "--gantry-unlinked") return enabled = true, o.unlinked = true, 1;
  long* number = nullptr;
  long v = 0;
  if (opt == "--gantry-answer-ms" || opt == "--slave-fault") number = &v;
  if (!number) return 0;
  if (i + 1 >= argc) return error = "missing value for " + opt, -1;
  char* end = nullptr;
  const char* text = argv[++i];
  v = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || v < 0) return error = "bad number for " + opt + ": " + text, -1;
  enabled = true;
  if (opt == "--gantry-answer-ms") o.answerMs = static_cast<int>(v);
  else o.slaveFault = static_cast<uint32_t>(v);
  return 1;
}

}  // namespace sim
