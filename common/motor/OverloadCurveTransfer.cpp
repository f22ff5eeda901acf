#include "OverloadCurveTransfer.h"

#include <cmath>

#include "DriveServices.h"
#include "LinkOperations.h"
#include "MotorLink.h"

namespace overload {
namespace {

const char* const kStopState = "操作失败，可能原因：需停机状态设定；设备通信失败。";
constexpr uint16_t kCommand = 0x3003, kCompression = 0x0817, kGain = 0x080E, kSelection = 0x0825;

bool Poll(const CurvePrompts& prompts, const std::string& text) {
  return prompts.poll && prompts.poll(text, kCommand, 0, 5, 10000);
}

}  // namespace

bool UploadCurve(const MotorLink& link, Store store, OverloadCurveData& curve, Factors& factors,
                 const CurvePrompts& prompts) {
  if (GetDriveState(link.access, 10) == kDriveEnabled) {
    prompts.message("伺服使能状态下无法读取补偿参数！");
    return false;
  }
  uint32_t compression = 0, gain = 0;
  if (!link.Read16(kCompression, compression, 10)) {
    prompts.message("读取P0823参数失败");
    return false;
  }
  if (!link.Read16(kGain, gain, 10)) {
    prompts.message("读取P0814参数失败");
    return false;
  }
  factors.compression = static_cast<int>(compression);
  factors.gain = static_cast<int>(gain);
  if (!link.Write16(kCommand, store == Store::kDrive ? 3 : 4, 10)) {
    prompts.message(kStopState);
    return false;
  }
  if (!Poll(prompts, "过载曲线参数上传中...")) return false;
  uint8_t bytes[2 * kBlockWords + 8] = {};
  int count = 0;
  OverloadCurveData read;
  if (!ReadHoldingRegisters(bytes, count, link.access, kBlockStart, kBlockWords) ||
      !DecodeBlock(bytes, static_cast<size_t>(count), read)) {
    prompts.message("上传过载曲线参数失败！");
    return false;
  }
  curve = std::move(read);
  prompts.message("上传过载曲线成功！");
  return true;
}

bool DownloadCurve(const MotorLink& link, Store store, bool directDrive, const OverloadCurveData& curve,
                   const CurvePrompts& prompts) {
  if (GetDriveState(link.access, 10) == kDriveEnabled) {
    prompts.message("伺服使能状态下无法下载！");
    return false;
  }
  double rated = 0;
  if (link.ReadValue(directDrive ? "P0011" : "P0012", rated, 10) && rated != curve.power) {
    prompts.message(directDrive ? "设置的电机电流与当前连接的电机不匹配！" : "设置的电机功率与当前连接的电机不匹配！");
    return false;
  }
  if (curve.points.empty()) {
    prompts.message("过载曲线没有数据点，未下载。");
    return false;
  }
  for (size_t i = 0; i < curve.points.size() && i < static_cast<size_t>(kPoints); ++i) {
    const double t = curve.points[i].time;
    if (!std::isfinite(t) || t < 0 || t > kMaxTime) {
      prompts.message("第" + std::to_string(i + 1) + "点的过载时间超出范围[0, 6553.5]，未下载。");
      return false;
    }
  }
  bool ok = false;
  const std::vector<uint8_t> block = EncodeBlock(curve);
  if (WriteDataBlock(block.data(), link.access, static_cast<int>(block.size()))) {
    if (!link.Write16(kCommand, store == Store::kDrive ? 1 : 2, 10)) {
      prompts.message(kStopState);
    } else if (Poll(prompts, "过载曲线参数下载中...")) {
      ok = true;
      if (prompts.ask("写入成功，重新上电后生效，点击“是”重新上电，否则点击“否”")) link.Write16(0x2004, 1, 10);
    }
  }
  prompts.message(ok ? "下载电机过载曲线参数成功！" : "下载电机过载曲线参数失败！");
  return ok;
}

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

bool WriteFactors(const MotorLink& link, const Factors& f, const CurvePrompts& prompts) {
  std::string message;
  if (!CheckFactors(f, message)) {
    prompts.message(message);
    return false;
  }
  if (!link.Write16(kCompression, static_cast<uint32_t>(f.compression), 10)) {
    prompts.message("下载P0823参数失败");
    return false;
  }
  if (!link.Write16(kGain, static_cast<uint32_t>(f.gain), 10)) {
    prompts.message("下载P0814参数失败");
    return false;
  }
  prompts.message("更新成功");
  return true;
}

bool ReadSelection(const MotorLink& link, int& selection, const CurvePrompts& prompts) {
  uint32_t v = 0;
  if (!link.Read16(kSelection, v, 10) || v > 2) {
    prompts.message("上传过载曲线选择参数失败");
    return false;
  }
  selection = static_cast<int>(v);
  return true;
}

bool WriteSelection(const MotorLink& link, int selection, const CurvePrompts& prompts) {
  if (selection < 0 || !link.Write16(kSelection, static_cast<uint32_t>(selection), 10)) {
    prompts.message("下载过载曲线选择参数失败");
    return false;
  }
  return true;
}

}  // namespace overload
