// The overload curve card's drive sequences: the curve through the 0xFFC0
// block and the transfer command 0x3003, the two overload factors and the
// curve selection. Plain C++; the card calls them on a worker.
#pragma once

#include <functional>
#include <string>

#include "OverloadCurve.h"

struct MotorLink;

namespace overload {

// What the sequences show and ask, and the progress window that waits for
// 0x3003 (true when it read the done value).
struct CurvePrompts {
  std::function<void(const std::string&)> message = [](const std::string&) {};
  std::function<bool(const std::string&)> ask = [](const std::string&) { return false; };
  std::function<bool(const std::string& text, uint16_t reg, int done, int failed, int limitMs)> poll;
};

enum class Store { kDrive = 0, kMotor = 1 };

struct Factors {
  int compression = 100;  // P0823
  int gain = 100;         // P0814
};

// Reads the factors and the curve of a store. On success the curve holds 55
// points and the success message was shown; on any failure curve and
// factors are left as they were.
bool UploadCurve(const MotorLink& link, Store store, OverloadCurveData& curve, Factors& factors,
                 const CurvePrompts& prompts);
// Writes the curve (checked first: at least one point, times within
// [0, 6553.5] s, the motor's power or current as the drive reports it) and
// stores it; success only when the store reported done.
bool DownloadCurve(const MotorLink& link, Store store, bool directDrive, const OverloadCurveData& curve,
                   const CurvePrompts& prompts);
// Range checks of the two factors ([25, 400]); message on refusal.
bool CheckFactors(const Factors& f, std::string& message);
bool WriteFactors(const MotorLink& link, const Factors& f, const CurvePrompts& prompts);
// Register 0x0825 (P0837), the curve the drive prefers.
bool ReadSelection(const MotorLink& link, int& selection, const CurvePrompts& prompts);
bool WriteSelection(const MotorLink& link, int selection, const CurvePrompts& prompts);

}  // namespace overload
