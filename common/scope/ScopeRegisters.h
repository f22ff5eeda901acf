// The drive's oscilloscope registers and the exchanges on them: readiness,
// the set-up block of a triggered capture, the stream set-up, stops and the
// base sampling frequency.
#pragma once

#include <cstdint>
#include <string>

#include "ScopeDrive.h"
#include "ScopeTypes.h"

namespace scopereg {
constexpr uint16_t kStatus = 0x303C;         // bit 2: the scope may arm
constexpr uint16_t kPage = 0x3107;           // upload page 0/1
constexpr uint16_t kBaseFrequency = 0x3109;  // Hz
constexpr uint16_t kMode = 0x310A;
constexpr uint16_t kInterval = 0x310B;
constexpr uint16_t kChannels12 = 0x310C;
constexpr uint16_t kChannels34 = 0x310D;
constexpr uint16_t kTriggerA = 0x310E;
constexpr uint16_t kLevelA = 0x310F;  // 32-bit
constexpr uint16_t kLogic = 0x3112;
constexpr uint16_t kDepth = 0x3113;
constexpr uint16_t kRunControl = 0x3114;  // 1 start, 2 stop
constexpr uint16_t kState = 0x3115;       // 2 complete, 1 sampling
constexpr uint16_t kTriggerPosition = 0x3116;
constexpr uint16_t kNoDataMark = 0x3117;
constexpr uint16_t kTriggerB = 0x3118;
constexpr uint16_t kLevelB = 0x3119;  // 32-bit
constexpr int kTries = 10;
constexpr uint16_t kStatusScopeReady = 0x0004;
// Register of each set-up block word and whether it is written as 32 bits.
constexpr uint16_t kBlockRegister[11] = {kMode,   kInterval, kChannels12, kChannels34, kTriggerA, kLevelA,
                                         kTriggerB, kLevelB, kLogic,      kDepth,      kRunControl};
constexpr bool kBlockWide[11] = {false, false, false, false, false, true, false, true, false, false, false};
}  // namespace scopereg

// Channel word of 0x310C / 0x310D: first << 8 | second, 16 bits.
inline int32_t ChannelWord(int first, int second) { return ((first << 8) | second) & 0xFFFF; }

// True when 0x303C reads with bit 2 set.
bool IsScopeReady(const ScopeDrive& drive);

// Writes the set-up block word by word (10 tries each), stopping at the first
// failure; 0x3114 := 1 comes last, so the drive starts only when every word
// was taken. failedWord (when given) receives the index of the refused word
// or -1.
ScopeResult WriteTriggerConfig(const ScopeDrive& drive, const SetupBlock& block, int* failedWord = nullptr);

// The stream set-up: 0x310A := mode, 0x310B := interval, the two channel
// words, then 0x3114 := 1. No trigger register is written.
ScopeResult WriteStreamConfig(const ScopeDrive& drive, const CaptureSetup& setup, int interval);

// 0x3114 := 2 with 10 tries; the result does not matter.
void StopCapture(const ScopeDrive& drive);

// The drive's base sampling frequency (0x3109; 8000 when the read fails),
// the period it gives and the label text shown beside the interval.
struct BaseFrequency {
  int hz = 8000;
  double periodMs = 0.125;
  std::string label = "*125us";
  bool read = false;
};
BaseFrequency BaseFrequencyFromHz(int hz);
// Reads only while connected; otherwise the defaults.
BaseFrequency ReadBaseFrequency(const ScopeDrive& drive);
