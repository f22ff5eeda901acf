#include "ScopeSequence.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "DriveSim.h"
#include "ScopeSignals.h"

namespace sim {
namespace {

constexpr uint16_t kStatus = 0x303C, kFrequency = 0x3109, kMode = 0x310A, kInterval = 0x310B, kCh12 = 0x310C,
                   kCh34 = 0x310D, kTrigA = 0x310E, kLevelA = 0x310F, kLogic = 0x3112, kDepth = 0x3113,
                   kRun = 0x3114, kState = 0x3115, kPosition = 0x3116, kMark = 0x3117, kTrigB = 0x3118,
                   kLevelB = 0x3119;
constexpr int64_t kSearchLimit = 1'000'000;  // samples searched for a trigger

struct Region {
  int channel;
  size_t offset;  // in units of n
  int width;
  bool gate;
};

// How the drive packs its sample memory per mode: the memory holds
// bytes / bytesPerSample samples of every channel, in these regions.
struct MemoryLayout {
  size_t bytesPerSample = 0;  // 0: no capture in this mode
  std::vector<Region> regions;
};

MemoryLayout Layout(int mode) {
  switch (mode) {
    case 0: return {8, {{0, 0, 2, true}, {1, 2, 2, true}, {2, 4, 2, true}, {3, 6, 2, true}}};
    case 1: return {8, {{0, 0, 4, true}, {2, 4, 2, true}, {3, 6, 2, true}}};
    case 2: return {8, {{0, 0, 4, true}, {2, 4, 4, true}}};
    case 3: return {2, {{0, 0, 2, false}}};
    case 4: return {4, {{0, 0, 4, false}}};
    case 10: return {16, {{0, 0, 4, true}, {1, 4, 4, true}, {2, 8, 4, true}, {3, 12, 4, true}}};
    default: return {};
  }
}

struct Trigger {
  int source = 0;
  int condition = 0;
  int32_t level = 0;
};

// Value the trigger looks at, and whether it is a bit.
int64_t SourceValue(const Trigger& t, const int codes[4], int64_t k, bool& bit) {
  bit = false;
  if (t.source >= 1 && t.source <= 4) return ScopeSignalRaw(t.source - 1, codes[t.source - 1], k);
  bit = true;
  if (t.source >= 16 && t.source < 32) return (ScopeSignalRaw(2, 1, k) >> (t.source - 16)) & 1;
  if (t.source >= 32 && t.source < 48) return (ScopeSignalRaw(3, 2, k) >> (t.source - 32)) & 1;
  return 0;
}

bool Fires(const Trigger& t, const int codes[4], int64_t k) {
  bool bit;
  const int64_t cur = SourceValue(t, codes, k, bit), prev = SourceValue(t, codes, k - 1, bit);
  const int64_t L = t.level;
  if (bit) {
    switch (t.condition) {
      case 0: return prev == 0 && cur == 1;
      case 1: return prev == 1 && cur == 0;
      case 2: return prev != cur;
      case 3: return cur > L;
      case 4: return cur < L;
      default: return false;
    }
  }
  switch (t.condition) {
    case 0: return prev < L && cur >= L;
    case 1: return prev > L && cur <= L;
    case 2: return (prev < L && cur >= L) || (prev > L && cur <= L);
    case 3: return cur > L;
    case 4: return cur < L;
    default: return false;
  }
}

void PutLe(std::vector<uint8_t>& img, size_t at, uint32_t v, int width) {
  for (int b = 0; b < width; ++b) img[at + static_cast<size_t>(b)] = static_cast<uint8_t>(v >> (8 * b));
}

}  // namespace

ScopeSequence::ScopeSequence(DriveSim& drive, const ScopeSimOptions& options)
    : ScopeSequence(drive.Registers(),
                    ScopeMemory{[&drive](uint16_t page, std::vector<uint8_t> bytes) { drive.SetSamplePage(page, std::move(bytes)); },
                                [&drive](std::function<void(uint8_t, uint8_t*)> g) { drive.SetStreamGenerator(std::move(g)); }},
                    options) {}

ScopeSequence::ScopeSequence(RegisterMap& regs, ScopeMemory memory, const ScopeSimOptions& options)
    : m_regs(regs), m_memory(std::move(memory)), m_options(options) {
  if (options.notReady) regs.Set16(kStatus, static_cast<uint16_t>(regs.Get16(kStatus) & ~0x0004));
  if (options.baseHz >= 0) regs.Set16(kFrequency, static_cast<uint16_t>(options.baseHz));
  m_hooks.push_back(regs.OnWrite(kRun, [this](RegisterMap& m, RegisterAccess& a) -> uint8_t {
    const uint16_t mode = m.Get16(kMode);
    if (a.value == 1 && mode != 11) {
      Arm();
    } else if (a.value == 1) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_streamK = 0;
      m_streamCodes[0] = m.Get16(kCh12) >> 8, m_streamCodes[1] = m.Get16(kCh12) & 0xFF;
      m_streamCodes[2] = m.Get16(kCh34) >> 8, m_streamCodes[3] = m.Get16(kCh34) & 0xFF;
    } else if (a.value == 2) {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_phase == Phase::Armed) m_phase = Phase::Idle;
    }
    return 0;
  }));
  m_hooks.push_back(regs.OnRead(kState, [this](RegisterMap&, RegisterAccess& a) -> uint8_t {
    a.value = static_cast<uint32_t>(State());
    return 0;
  }));
  m_hooks.push_back(regs.OnRead(kPosition, [this](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> guard(m_lock);
    a.value = static_cast<uint32_t>(m_options.triggerPosition >= 0 ? m_options.triggerPosition : m_capture.ringPosition) & 0xFFFF;
    return 0;
  }));
  m_hooks.push_back(regs.OnRead(kMark, [this](RegisterMap&, RegisterAccess& a) -> uint8_t {
    std::lock_guard<std::mutex> guard(m_lock);
    a.value = static_cast<uint32_t>(m_capture.noDataMark) & 0xFFFF;
    return 0;
  }));
  if (m_memory.setStreamGenerator) m_memory.setStreamGenerator([this](uint8_t, uint8_t* data) { FillStream(data); });
}

ScopeSequence::~ScopeSequence() {
  if (m_memory.setStreamGenerator) m_memory.setStreamGenerator({});
  for (int id : m_hooks) m_regs.RemoveHook(id);
}

ScopeSimOptions ScopeSequence::Options() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_options;
}

void ScopeSequence::SetOptions(const ScopeSimOptions& options) {
  RegisterMap& regs = m_regs;
  if (options.notReady) regs.Set16(kStatus, static_cast<uint16_t>(regs.Get16(kStatus) & ~0x0004));
  if (options.baseHz >= 0) regs.Set16(kFrequency, static_cast<uint16_t>(options.baseHz));
  std::lock_guard<std::mutex> guard(m_lock);
  m_options = options;
}

ScopeCaptureTruth ScopeSequence::LastCapture() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_capture;
}

int64_t ScopeSequence::StreamSamples() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_streamK;
}

void ScopeSequence::Arm() {
  RegisterMap& m = m_regs;
  const int mode = m.Get16(kMode);
  const int interval = std::max<int>(1, m.Get16(kInterval));
  const int hz = m.Get16(kFrequency);
  int codes[4] = {m.Get16(kCh12) >> 8, m.Get16(kCh12) & 0xFF, m.Get16(kCh34) >> 8, m.Get16(kCh34) & 0xFF};
  Trigger a{m.Get16(kTrigA) >> 8, m.Get16(kTrigA) & 0xFF, static_cast<int32_t>(m.Get32(kLevelA))};
  Trigger b{m.Get16(kTrigB) >> 8, m.Get16(kTrigB) & 0xFF, static_cast<int32_t>(m.Get32(kLevelB))};
  const int logic = m.Get16(kLogic);
  const int depth = m.Get16(kDepth);

  std::lock_guard<std::mutex> guard(m_lock);
  const size_t pages = m_options.onePageBelowMode10 && mode < 10 ? 1 : 2;
  const size_t bytes = static_cast<size_t>(std::max(m_options.points, 0) * 2 / 128) * 128 * pages;
  const MemoryLayout layout = Layout(mode);
  const int n = layout.bytesPerSample ? static_cast<int>(bytes / layout.bytesPerSample) : 0;
  m_capture = ScopeCaptureTruth{};
  m_capture.mode = mode;
  m_capture.samples = n;
  m_capture.depth = depth;
  std::copy(codes, codes + 4, m_capture.codes);
  m_capture.image.assign(bytes, 0xA5);
  m_capture.shift = m_arms++ * static_cast<int64_t>(m_options.seriesShift);

  const bool none = (a.source == 0 && b.source == 0) || (logic == 0 && a.source == 0);
  int64_t kt = -1;
  if (none) {
    kt = depth;
  } else {
    for (int64_t k = 1; k < kSearchLimit; ++k) {
      const bool fa = a.source != 0 && Fires(a, codes, k);
      const bool fb = b.source != 0 && Fires(b, codes, k);
      bool fire;
      if (logic == 1) fire = (a.source == 0 || fa) && (b.source == 0 || fb);
      else if (logic == 2) fire = fa || fb;
      else fire = fa;
      if (fire) {
        kt = k;
        break;
      }
    }
  }
  m_triggerSample = kt;
  m_endSample = kt + (n - depth);
  m_samplesPerSecond = (hz > 0 ? hz : 8000) / static_cast<double>(interval);
  m_armTime = std::chrono::steady_clock::now();
  m_phase = Phase::Armed;
}

int ScopeSequence::State() {
  bool complete = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_options.stuck) return m_phase == Phase::Idle ? 0 : 1;
    if (m_phase == Phase::Done) return 2;
    if (m_phase == Phase::Idle) return 0;
    if (m_triggerSample < 0) return 0;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_armTime).count();
    const double samples = m_options.speed <= 0 ? 1e18 : elapsed * m_samplesPerSecond * m_options.speed;
    if (samples < static_cast<double>(m_triggerSample)) return 0;
    if (samples < static_cast<double>(m_endSample)) return 1;
    complete = true;
  }
  if (complete) Complete();
  return 2;
}

void ScopeSequence::Complete() {
  std::vector<uint8_t> page0, page1;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_phase != Phase::Armed) return;
    ScopeCaptureTruth& c = m_capture;
    const int n = c.samples;
    c.triggerSample = m_triggerSample;
    c.firstSample = m_triggerSample - c.depth;
    c.ringPosition = n > 0 ? static_cast<int>(((m_triggerSample % n) + n) % n) : 0;
    // A trigger before the pre-trigger part was recorded leaves its start empty.
    c.noDataMark = m_triggerSample < c.depth ? static_cast<int>(m_triggerSample + 1) : 0;
    for (const Region& r : Layout(c.mode).regions) {
      if (r.gate && c.codes[r.channel] == 0) continue;
      for (int64_t k = c.firstSample; k < c.firstSample + n; ++k) {
        const size_t ring = static_cast<size_t>(((k % n) + n) % n);
        const uint32_t v = static_cast<uint32_t>(Recorded(r.channel, c.codes[r.channel], k + c.shift));
        PutLe(c.image, r.offset * static_cast<size_t>(n) + ring * static_cast<size_t>(r.width), v, r.width);
      }
    }
    c.complete = true;
    m_phase = Phase::Done;
    const bool onePage = m_options.onePageBelowMode10 && c.mode < 10;
    const size_t half = onePage ? c.image.size() : c.image.size() / 2;
    page0.assign(c.image.begin(), c.image.begin() + static_cast<long>(half));
    page1.assign(c.image.begin() + static_cast<long>(half), c.image.end());
  }
  m_memory.setPage(0, std::move(page0));
  if (!page1.empty()) m_memory.setPage(1, std::move(page1));
}

int32_t ScopeSequence::Recorded(int channel, int code, int64_t k) const {
  if (code > 0 && code == m_options.moveCommandCode) return MoveCommandRaw(k);
  if (code > 0 && code == m_options.moveDeviationCode) return MoveDeviationRaw(k);
  return ScopeSignalRaw(channel, code, k);
}

void ScopeSequence::FillStream(uint8_t* data) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (int c = 0; c < 4; ++c)
    for (int j = 0; j < 8; ++j) {
      const uint32_t v = m_streamCodes[c] ? static_cast<uint32_t>(ScopeSignalRaw(c, m_streamCodes[c], m_streamK + j)) : 0;
      uint8_t* p = data + c * 32 + j * 4;
      p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF, p[3] = static_cast<uint8_t>(v >> 24);
    }
  m_streamK += 8;
}

std::unique_ptr<ScopeSequence> InstallScopeSequence(DriveSim& drive, const ScopeSimOptions& options) {
  return std::make_unique<ScopeSequence>(drive, options);
}

const char kScopeUsage[] =
    "Scope knobs:\n"
    "  --scope-points N     sample-memory words per page (default 4096)\n"
    "  --scope-speed X      the drive's sample time runs X times faster (0: captures complete at once)\n"
    "  --scope-stuck        the capture state 0x3115 never reaches 2\n"
    "  --scope-trigger-pos N  answer N for the trigger position 0x3116\n"
    "  --scope-not-ready    0x303C bit 2 clear (the scope may not arm)\n"
    "  --base-frequency HZ  base sampling frequency 0x3109 (default 8000)\n"
    "  --refuse-write 0xADDR  answer writes of that register with exception 4\n"
    "  --block-fault KIND:N  the next N block reads fail: short, error, sum or header\n"
    "  --stream-bad-sum N   corrupt the sum of the next N stream frames\n"
    "  --stream-skip N      skip N sequence numbers once\n"
    "  --stream-seq N       the next stream frame carries sequence number N\n";

const char* ScopeSequenceUsage() {
  return "Scope knobs:\n"
         "  --scope-points N     sample-memory words per page (default 4096)\n"
         "  --scope-speed X      the drive's sample time runs X times faster (0: captures complete at once)\n"
         "  --scope-stuck        the capture state 0x3115 never reaches 2\n"
         "  --scope-trigger-pos N  answer N for the trigger position 0x3116\n"
         "  --scope-not-ready    0x303C bit 2 clear (the scope may not arm)\n"
         "  --base-frequency HZ  base sampling frequency 0x3109 (default 8000)\n";
}

int ParseScopeSequenceOption(const std::string& opt, const char* value, ScopeSimOptions& o, std::string& error) {
  if (opt == "--scope-stuck") return o.stuck = true, 1;
  if (opt == "--scope-not-ready") return o.notReady = true, 1;
  if (opt != "--scope-points" && opt != "--scope-speed" && opt != "--scope-trigger-pos" && opt != "--base-frequency")
    return 0;
  if (value == nullptr) return error = "missing value for " + opt, -1;
  char* end = nullptr;
  errno = 0;
  if (opt == "--scope-speed") {
    const double v = std::strtod(value, &end);
    if (errno || end == value || *end || v < 0) return error = "bad value for " + opt + ": " + value, -1;
    o.speed = v;
    return 2;
  }
  const long v = std::strtol(value, &end, 0);
  if (errno || end == value || *end || v < -1 || v > 65535) return error = "bad number for " + opt + ": " + value, -1;
  if (opt == "--scope-points") o.points = static_cast<int>(v);
  else if (opt == "--scope-trigger-pos") o.triggerPosition = static_cast<int>(v);
  else o.baseHz = static_cast<int>(v);
  return 2;
}

int ParseScopeOption(int argc, char** argv, int& i, ScopeSimOptions& o, DriveSim& drive, std::string& error) {
  const std::string opt = argv[i];
  if (opt == "--scope-stuck") return o.stuck = true, 1;
  if (opt == "--scope-not-ready") return o.notReady = true, 1;
  static const char* const kValued[] = {"--scope-points", "--scope-speed", "--scope-trigger-pos", "--base-frequency",
                                        "--refuse-write", "--block-fault", "--stream-bad-sum", "--stream-skip",
                                        "--stream-seq"};
  bool known = false;
  for (const char* k : kValued) known = known || opt == k;
  if (!known) return 0;
  if (i + 1 >= argc) return error = "missing value for " + opt, -1;
  const std::string val = argv[++i];
  char* end = nullptr;
  errno = 0;
  if (opt == "--scope-speed") {
    o.speed = std::strtod(val.c_str(), &end);
    if (errno || end == val.c_str() || *end || o.speed < 0) return error = "bad value for " + opt + ": " + val, -1;
    return 1;
  }
  if (opt == "--block-fault") {
    const size_t colon = val.find(':');
    const std::string kind = val.substr(0, colon);
    const int count = colon == std::string::npos ? 1 : std::atoi(val.c_str() + colon + 1);
    BlockFault f;
    if (kind == "short") f = BlockFault::Short;
    else if (kind == "error") f = BlockFault::ErrorWord;
    else if (kind == "sum") f = BlockFault::BadSum;
    else if (kind == "header") f = BlockFault::BadHeader;
    else return error = "bad block fault " + val, -1;
    drive.GetFaults().SetBlockFault(f, count);
    return 1;
  }
  const long v = std::strtol(val.c_str(), &end, 0);
  if (errno || end == val.c_str() || *end) return error = "bad number for " + opt + ": " + val, -1;
  if (opt == "--scope-points") o.points = static_cast<int>(v);
  else if (opt == "--scope-trigger-pos") o.triggerPosition = static_cast<int>(v);
  else if (opt == "--base-frequency") o.baseHz = static_cast<int>(v);
  else if (opt == "--refuse-write") drive.GetFaults().SetException(static_cast<uint16_t>(v), kExDeviceFailure, Faults::kAlways, 0x06),
                                    drive.GetFaults().SetException(static_cast<uint16_t>(v), kExDeviceFailure, Faults::kAlways, 0x10);
  else if (opt == "--stream-bad-sum") drive.GetFaults().StreamBadSum(static_cast<int>(v));
  else if (opt == "--stream-skip") drive.GetFaults().StreamSkip(static_cast<int>(v));
  else if (opt == "--stream-seq") drive.SetStreamSequence(static_cast<uint8_t>(v));
  return 1;
}

}  // namespace sim
