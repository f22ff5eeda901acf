// The overload curve card's drive sequences, step by step: the curve
// through the 0xFFC0 block and the transfer command 0x3003, the two overload
// factors and the curve selection. Plain C++. Each step is drive work for
// the card's queue and shows nothing itself: the texts it leaves are shown
// on the window's thread after it. The wait for 0x3003 and the restart
// question lie between two steps, on the window's side:
//   upload:   StartUpload, the wait (kUploadWaitText), FinishUpload;
//   download: StartDownload, the wait (kDownloadWaitText), kRestartQuestion,
//             Restart on Yes, DownloadEnd.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "OverloadCurve.h"

struct MotorLink;

namespace overload {

enum class Store { kDrive = 0, kMotor = 1 };

struct Factors {
  int compression = 100;  // P0823
  int gain = 100;         // P0814
};

// What a step leaves: the texts to show after it, in order, and whether the
// sequence goes on with its next step.
struct Step {
  std::vector<std::string> messages;
  bool goOn = false;
};

// True once the sequence is to end (its window went): a step writes nothing
// more after that and leaves no texts.
using Stopped = std::function<bool()>;

// The wait after the transfer command: 0x3003 reads 0 when the drive is
// done, 5 when it failed; given up after 10 s.
inline constexpr uint16_t kCommandRegister = 0x3003;
inline constexpr int kCommandDone = 0;
inline constexpr int kCommandFailed = 5;
inline constexpr int kCommandLimitMs = 10000;
inline constexpr const char* kUploadWaitText = "过载曲线参数上传中...";
inline constexpr const char* kDownloadWaitText = "过载曲线参数下载中...";
// Asked once the drive has stored a download; Yes: Restart.
inline constexpr const char* kRestartQuestion = "写入成功，重新上电后生效，点击“是”重新上电，否则点击“否”";

// Upload up to its wait: the drive state (servo on refuses), P0823 and
// P0814 into factors, 0x3003 := 3 (drive store) or 4 (motor store).
Step StartUpload(const MotorLink& link, Store store, Factors& factors, const Stopped& stopped = {});
// Upload after the wait ended done: the block read into curve (55 points)
// and the success text. On failure the curve is left as it was.
Step FinishUpload(const MotorLink& link, OverloadCurveData& curve);
// Download up to its wait: the drive state, the motor's power or current
// as the drive reports it (a failed read lets the download go on), the
// curve's check (at least one point, times within [0, 6553.5] s: nothing is
// sent otherwise), the block, 0x3003 := 1 or 2. A failed write ends with
// the download's failure text.
Step StartDownload(const MotorLink& link, Store store, bool directDrive, const OverloadCurveData& curve,
                   const Stopped& stopped = {});
// The download's last text: success only when the drive reported the curve
// stored.
std::string DownloadEnd(bool stored);
// The drive's restart after a stored download (0x2004 := 1).
bool Restart(const MotorLink& link);

// Range checks of the two factors ([25, 400]); message on refusal.
bool CheckFactors(const Factors& f, std::string& message);
// The checks, then P0823 and P0814; "更新成功" or the failure text.
Step WriteFactors(const MotorLink& link, const Factors& f);
// Register 0x0825 (P0837), the curve the drive prefers.
Step ReadSelection(const MotorLink& link, int& selection);
Step WriteSelection(const MotorLink& link, int selection);

}  // namespace overload
