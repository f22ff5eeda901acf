#include "FrfSequence.h"

#include <cstdlib>

#include "DriveSim.h"

namespace sim {

namespace {

constexpr uint16_t kMode = 0x3000, kRunCommand = 0x3001, kServo = 0x3008, kStartCondition = 0x301C,
                   kSampleFrequency = 0x3033, kSpeed = 0x3035, kRun = 0x3036, kSegmentStatus = 0x3037,
                   kTestType = 0x3038, kAmplitude = 0x3039, kErrorWord = 0x303B, kCapabilities = 0x303C,
                   kUploaded = 0x303E, kPrepare = 0x3042, kPattern = 0x3043, kNotch3 = 0x0710, kNotch4 = 0x0713;
constexpr uint16_t kSupported = 0x0008;

uint8_t InRange(const RegisterAccess& a, long low, long high) {
  long v = static_cast<long>(a.value & 0xFFFF);
  if (a.isSigned || low < 0) v = static_cast<int16_t>(a.value & 0xFFFF);
  return v < low || v > high ? kExIllegalValue : 0;
}

}  // namespace

FrfSequence::FrfSequence(DriveSim& drive, FrfOptions options) : drive_(drive), options_(std::move(options)) {
  RegisterMap& m = drive_.Registers();
  for (uint16_t r : {kMode, kRunCommand, kServo, kRun, kSegmentStatus, kTestType, kAmplitude, kErrorWord, kUploaded,
                     kPrepare, kPattern})
    if (!m.IsDefined(r)) m.Define(r, 16, 0);
  if (!m.IsDefined(kSpeed)) m.Define(kSpeed, 16, 0, true);
  if (!m.IsDefined(kStartCondition)) m.Define(kStartCondition, 16, 0x4000);
  if (!m.IsDefined(kCapabilities)) m.Define(kCapabilities, 16, 0x000C);
  if (!m.IsDefined(kNotch3)) m.Define(kNotch3, 16, 5000);
  if (!m.IsDefined(kNotch4)) m.Define(kNotch4, 16, 5000);
  m.Define(kSampleFrequency, 16, options_.sampleFrequency);
  {
    std::lock_guard lock(mutex_);
    ApplyWords();
  }

  hooks_.push_back(m.OnWrite(kMode, [this](RegisterMap&, RegisterAccess& a) {
    std::lock_guard lock(mutex_);
    lastBeat_ = Clock::now();
    if (a.value == 40) state_ = State::Idle;
    return uint8_t{0};
  }));
  hooks_.push_back(m.OnWrite(kServo, [this](RegisterMap&, RegisterAccess& a) {
    std::lock_guard lock(mutex_);
    if (a.value == 0) state_ = State::Idle;
    return uint8_t{0};
  }));
  hooks_.push_back(m.OnWrite(kTestType, [](RegisterMap&, RegisterAccess& a) { return InRange(a, 1, 3); }));
  hooks_.push_back(m.OnWrite(kAmplitude, [](RegisterMap&, RegisterAccess& a) { return InRange(a, 0, 150); }));
  hooks_.push_back(m.OnWrite(kSpeed, [](RegisterMap&, RegisterAccess& a) { return InRange(a, -100, 100); }));
  hooks_.push_back(m.OnWrite(kRun, [this](RegisterMap& map, RegisterAccess& a) {
    std::lock_guard lock(mutex_);
    if (a.value == 1) {
      if (map.Get16(kServo) != 1) return uint8_t{kExDeviceFailure};  // the servo must be on first
      ++run_;
      segment_ = 0;
      state_ = State::Recording;
      lastBeat_ = Clock::now();
      readyAt_ = lastBeat_ + options_.recordTime;
      map.Set16(kSegmentStatus, 0);
      map.Set16(kErrorWord, 0);
    } else {
      state_ = State::Idle;
    }
    return uint8_t{0};
  }));
  hooks_.push_back(m.OnRead(kSegmentStatus, [this](RegisterMap& map, RegisterAccess& a) {
    std::lock_guard lock(mutex_);
    Update(Clock::now());
    a.value = map.Get16(kSegmentStatus);
    return uint8_t{0};
  }));
  hooks_.push_back(m.OnRead(kErrorWord, [this](RegisterMap& map, RegisterAccess& a) {
    std::lock_guard lock(mutex_);
    Update(Clock::now());
    a.value = map.Get16(kErrorWord);
    return uint8_t{0};
  }));
  hooks_.push_back(m.OnWrite(kUploaded, [this](RegisterMap& map, RegisterAccess& a) {
    std::lock_guard lock(mutex_);
    if (a.value == 2 && state_ == State::Ready) {
      map.Set16(kSegmentStatus, 0);
      if (++segment_ < 4) {
        state_ = State::Recording;
        readyAt_ = Clock::now() + options_.recordTime;
      } else {
        state_ = State::Done;
      }
    }
    return uint8_t{0};
  }));
}

FrfSequence::~FrfSequence() {
  for (int id : hooks_) drive_.Registers().RemoveHook(id);
}

void FrfSequence::ApplyWords() {
  RegisterMap& m = drive_.Registers();
  const uint16_t caps = m.Get16(kCapabilities);
  m.Set16(kCapabilities, options_.failure == FrfFailure::NotSupported ? caps & ~kSupported : caps | kSupported);
  m.Set16(kStartCondition, options_.failure == FrfFailure::StartRefused ? 0xC000 : 0x4000);
}

void FrfSequence::SetFailure(FrfFailure failure, int segment, int run) {
  std::lock_guard lock(mutex_);
  options_.failure = failure;
  options_.failureSegment = segment;
  options_.failureRun = run;
  ApplyWords();
}

void FrfSequence::Update(Clock::time_point now) {
  RegisterMap& m = drive_.Registers();
  if (state_ != State::Recording) return;
  if (now - lastBeat_ > options_.heartbeatWatchdog) {
    // The PC went quiet: the drive stops the excitation and reports it.
    m.Set16(kSegmentStatus, 0x0004);
    m.Set16(kErrorWord, 0x0001);
    state_ = State::Error;
    return;
  }
  const bool failing = options_.failure != FrfFailure::None && run_ == options_.failureRun &&
                       segment_ == options_.failureSegment;
  if (failing && options_.failure == FrfFailure::ErrorWord) {
    m.Set16(kErrorWord, 0x0001);
    return;
  }
  if (now < readyAt_ || (failing && options_.failure == FrfFailure::NeverReady)) return;
  if (failing && options_.failure == FrfFailure::SegmentError) {
    m.Set16(kSegmentStatus, 0x0004);
    state_ = State::Error;
    return;
  }
  const int type = m.Get16(kTestType);
  FrfRecording rec = RecordSegment(options_.plant, type, segment_, m.Get16(kSampleFrequency),
                                   static_cast<uint32_t>(run_ + 1));
  if (failing && options_.failure == FrfFailure::ZeroReference) rec.reference.assign(rec.reference.size(), 0);
  drive_.SetSamplePage(0, std::move(rec.response));
  drive_.SetSamplePage(1, std::move(rec.reference));
  m.Set16(kSegmentStatus, 0x0003);
  ++recorded_;
  state_ = State::Ready;
}

int FrfSequence::RunsStarted() const {
  std::lock_guard lock(mutex_);
  return run_ + 1;
}

int FrfSequence::SegmentsRecorded() const {
  std::lock_guard lock(mutex_);
  return recorded_;
}

bool FrfSequence::IsRunning() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Recording || state_ == State::Ready;
}

uint16_t FrfSequence::TestType() const { return drive_.Registers().Get16(kTestType); }

bool FrfSequence::IsOption(const std::string& opt) { return opt.rfind("--frf-", 0) == 0; }

bool FrfSequence::ParseOption(const std::string& opt, const std::string& value, FrfOptions& out, std::string& error) {
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  const bool numeric = end != value.c_str() && *end == '\0';
  auto bad = [&] {
    error = "bad value for " + opt + ": " + value;
    return false;
  };
  if (opt == "--frf-fail") {
    static const std::pair<const char*, FrfFailure> kKinds[] = {
        {"segment-error", FrfFailure::SegmentError}, {"error-word", FrfFailure::ErrorWord},
        {"zero-reference", FrfFailure::ZeroReference}, {"never-ready", FrfFailure::NeverReady},
        {"start-refused", FrfFailure::StartRefused}, {"not-supported", FrfFailure::NotSupported}};
    const std::string kind = value.substr(0, value.find(':'));
    int segment = 0;
    if (value.find(':') != std::string::npos) {
      segment = std::atoi(value.c_str() + value.find(':') + 1);
      if (segment < 0 || segment > 3) return bad();
    }
    for (const auto& k : kKinds)
      if (kind == k.first) {
        out.failure = k.second;
        out.failureSegment = segment;
        return true;
      }
    return bad();
  }
  if (!numeric) return bad();
  if (opt == "--frf-resonance" && number > 0) out.plant.resonanceHz = number;
  else if (opt == "--frf-antiresonance" && number > 0) out.plant.antiResonanceHz = number;
  else if (opt == "--frf-damping" && number > 0) out.plant.resonanceDamping = out.plant.antiResonanceDamping = number;
  else if (opt == "--frf-fs" && number >= 0 && number <= 65535) out.sampleFrequency = static_cast<uint16_t>(number);
  else if (opt == "--frf-record-ms" && number >= 0) out.recordTime = std::chrono::milliseconds(static_cast<long>(number));
  else if (opt == "--frf-fail-run" && number >= 0) out.failureRun = static_cast<int>(number);
  else {
    error = (opt == "--frf-resonance" || opt == "--frf-antiresonance" || opt == "--frf-damping" || opt == "--frf-fs" ||
             opt == "--frf-record-ms" || opt == "--frf-fail-run")
                ? "bad value for " + opt + ": " + value
                : "unknown option " + opt;
    return false;
  }
  return true;
}

const char* FrfSequence::Usage() {
  return "Frequency-response test (a two-mass plant):\n"
         "  --frf-resonance HZ   resonance of the plant (default 600)\n"
         "  --frf-antiresonance HZ  anti-resonance of the plant (default 380)\n"
         "  --frf-damping Z      damping of both (default 0.05)\n"
         "  --frf-fs HZ          sample frequency, register 0x3033 (default 8000)\n"
         "  --frf-record-ms MS   recording time of one segment (default 10)\n"
         "  --frf-fail KIND[:S]  at segment S (0-3): segment-error, error-word, zero-reference,\n"
         "                       never-ready; or start-refused, not-supported\n"
         "  --frf-fail-run N     the run (from 0) the segment failure strikes (default 0)\n";
}

}  // namespace sim
