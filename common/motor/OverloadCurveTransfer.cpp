#include "OverloadCurveTransfer.h"

#include <cmath>

#include "DriveServices.h"
#include "LinkOperations.h"
#include "MotorLink.h"

namespace overload {
namespace {

const char* const kStopState = "操作失败，可能原因：需停机状态设定；设备通信失败。";
const char* const kDownloadFailed = "下载电机过载曲线参数失败！";
constexpr uint16_t kCompression = 0x0817, kGain = 0x080E, kSelection = 0x0825, kRestart = 0x2004;

Step End(std::string message) { return Step{{std::move(message)}, false}; }
Step GoOn() { return Step{{}, true}; }
bool IsStopped(const Stopped& stopped) { return stopped && stopped(); }

}  // namespace

Step StartUpload(const MotorLink& link, Store store, Factors& factors, const Stopped& stopped) {
  if (GetDriveState(link.access, 10) == kDriveEnabled) return End("伺服使能状态下无法读取补偿参数！");
  uint32_t compression = 0, gain = 0;
  if (!link.Read16(kCompression, compression, 10)) return End("读取P0823参数失败");
  if (!link.Read16(kGain, gain, 10)) return End("读取P0814参数失败");
  if (IsStopped(stopped)) return {};
  if (!link.Write16(kCommandRegister, store == Store::kDrive ? 3 : 4, 10)) return End(kStopState);
  factors.compression = static_cast<int>(compression);
  factors.gain = static_cast<int>(gain);
  return GoOn();
}

Step FinishUpload(const MotorLink& link, OverloadCurveData& curve) {
  uint8_t bytes[2 * kBlockWords + 8] = {};
  int count = 0;
  OverloadCurveData read;
  if (!ReadHoldingRegisters(bytes, count, link.access, kBlockStart, kBlockWords) ||
      !DecodeBlock(bytes, static_cast<size_t>(count), read))
    return End("上传过载曲线参数失败！");
  curve = std::move(read);
  return Step{{"上传过载曲线成功！"}, true};
}

Step StartDownload(const MotorLink& link, Store store, bool directDrive, const OverloadCurveData& curve,
                   const Stopped& stopped) {
  if (GetDriveState(link.access, 10) == kDriveEnabled) return End("伺服使能状态下无法下载！");
  double rated = 0;
  if (link.ReadValue(directDrive ? "P0011" : "P0012", rated, 10) && rated != curve.power)
    return End(directDrive ? "设置的电机电流与当前连接的电机不匹配！" : "设置的电机功率与当前连接的电机不匹配！");
  if (curve.points.empty()) return End("过载曲线没有数据点，未下载。");
  for (size_t i = 0; i < curve.points.size() && i < static_cast<size_t>(kPoints); ++i) {
    const double t = curve.points[i].time;
    if (!std::isfinite(t) || t < 0 || t > kMaxTime)
      return End("第" + std::to_string(i + 1) + "点的过载时间超出范围[0, 6553.5]，未下载。");
  }
  if (IsStopped(stopped)) return {};
  const std::vector<uint8_t> block = EncodeBlock(curve);
  if (!WriteDataBlock(block.data(), link.access, static_cast<int>(block.size()))) return End(kDownloadFailed);
  // The block alone changes no store: a download stopped here leaves both
  // stores as they were.
  if (IsStopped(stopped)) return {};
  if (!link.Write16(kCommandRegister, store == Store::kDrive ? 1 : 2, 10))
    return Step{{kStopState, kDownloadFailed}, false};
  return GoOn();
}

std::string DownloadEnd(bool stored) { return stored ? "下载电机过载曲线参数成功！" : kDownloadFailed; }

bool Restart(const MotorLink& link) { return link.Write16(kRestart, 1, 10); }

bool CheckFactors(const Factors& f, std::string& message) {
  if (f.compression < 25 || f.compression > 400) {
    message = "电流压缩倍数超出范围[25,400]。";
    return false;
  }
  if (f.gain < 25 || f.gain > 400) {
    message = "过载保护增益超出范围[25,400]。";
    return false;
  }
  return true;
}

Step WriteFactors(const MotorLink& link, const Factors& f) {
  std::string message;
  if (!CheckFactors(f, message)) return End(message);
  if (!link.Write16(kCompression, static_cast<uint32_t>(f.compression), 10)) return End("下载P0823参数失败");
  if (!link.Write16(kGain, static_cast<uint32_t>(f.gain), 10)) return End("下载P0814参数失败");
  return Step{{"更新成功"}, true};
}

Step ReadSelection(const MotorLink& link, int& selection) {
  uint32_t v = 0;
  if (!link.Read16(kSelection, v, 10) || v > 2) return End("上传过载曲线选择参数失败");
  selection = static_cast<int>(v);
  return GoOn();
}

Step WriteSelection(const MotorLink& link, int selection) {
  if (selection < 0 || !link.Write16(kSelection, static_cast<uint32_t>(selection), 10))
    return End("下载过载曲线选择参数失败");
  return GoOn();
}

}  // namespace overload
