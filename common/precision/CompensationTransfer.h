// The compensation table in the drive: its header registers, the table
// blocks at 0xFFE0 + k, the compensation switch and the live status. Every
// value is checked before the first write: a table the drive cannot hold
// as it stands is refused whole, never cut.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CompensationTable.h"
#include "DriveLink.h"

namespace precision {

namespace reg {
constexpr uint16_t kEnable = 0x1A48;
constexpr uint16_t kCount = 0x1A49;
constexpr uint16_t kStart = 0x1A4A;  // 32-bit
constexpr uint16_t kInterval = 0x1A4C;
constexpr uint16_t kPointInUse = 0x1A4D;
constexpr uint16_t kCorrection = 0x1A4E;
constexpr uint16_t kLoadTravel = 0x1A51;
constexpr uint16_t kBacklash = 0x1A52;
constexpr uint16_t kInvertEngagement = 0x1A53;
constexpr uint16_t kSwapCurves = 0x1A54;
constexpr uint16_t kFirstBlock = 0xFFE0;
constexpr uint16_t kSoftReset = 0x2004;
}  // namespace reg

constexpr int kBlockWords = 100;

// Raw table word of a compensation; false when it does not fit 16 bits.
bool CompensationToRaw(AxisKind kind, double compensation, int16_t& raw);
double RawToCompensation(AxisKind kind, int16_t raw);

// What a download writes: the header values and the table words.
struct DownloadImage {
  int32_t start = 0;      // hundredths
  uint16_t count = 0;     // points per direction
  uint16_t interval = 0;  // hundredths
  bool hasBacklash = false;
  uint16_t backlash = 0;  // hundredths of µm
  std::vector<uint16_t> words;
};

// Checks the table and builds the image; on refusal `error` says why.
// The count written is the smaller of the requested count and the points
// the table holds per direction; below 2 points the table is refused.
bool PrepareDownload(const CompensationTable& table, AxisKind kind, int requestedCount, DownloadImage& image,
                     std::string& error);
// Header, then the blocks in increasing order; the first failed write ends it.
bool DownloadCompensationTable(DriveLink& drive, const DownloadImage& image);
// Empties the table; reads header and blocks; rows only when all succeeded.
bool UploadCompensationTable(DriveLink& drive, AxisKind kind, CompensationTable& table);

struct CompensationStatus {
  bool ok = false;
  std::string position;  // empty while no point is in use
  std::string error;
};
CompensationStatus ReadCompensationStatus(DriveLink& drive, AxisKind kind);

// Mode written to 0x1A48 from the ball-screw page's two selections
// (pitch 0 none, 1 one-way, 2 two-way; backlash 0 none, 1 on).
int BallScrewModeValue(int pitchMode, int backlashMode);

// The download and upload commands with their guards; the text is the
// message the page shows.
struct CommandResult {
  bool ok = false;
  std::string message;
};
CommandResult DownloadCommand(DriveLink& drive, const CompensationTable& table, AxisKind kind, int requestedCount);
CommandResult UploadCommand(DriveLink& drive, AxisKind kind, CompensationTable& table);
// The reset after a successful download (its result is not examined).
void ResetAfterDownload(DriveLink& drive);

}  // namespace precision
