#include "CompensationTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "CDBPARAMETER.h"

namespace precision {
namespace {

bool Fits(double v, int64_t lo, int64_t hi, int64_t& raw) {
  if (!std::isfinite(v)) return false;
  raw = ::ScaleToHundredths(v);
  return raw >= lo && raw <= hi;
}

// Hundredths of a value with the fraction dropped, within [lo, hi].
bool TruncatedHundredths(double v, int64_t lo, int64_t hi, int64_t& raw) {
  if (!std::isfinite(v)) return false;
  const int64_t t = ::TruncateToHundredths(v);
  if (t < lo || t > hi) return false;
  raw = t;
  return true;
}

std::string Format2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

bool CompensationToRaw(AxisKind kind, double c, int16_t& raw) {
  const double scaled = kind == AxisKind::Rotary ? c * 180.0 / M_PI * 8.0 : c;
  int64_t r = 0;
  if (!Fits(scaled, INT16_MIN, INT16_MAX, r)) return false;
  raw = static_cast<int16_t>(r);
  return true;
}

double RawToCompensation(AxisKind kind, int16_t raw) {
  if (kind == AxisKind::Rotary) return raw / 800.0 * M_PI / 180.0;
  return raw / 100.0;
}

bool PrepareDownload(const CompensationTable& t, AxisKind kind, int requested, DownloadImage& img,
                     std::string& error) {
  img = DownloadImage{};
  const int perDirection = static_cast<int>(kind == AxisKind::BallScrew ? t.rows.size() / 2 : t.rows.size());
  const int n = std::min(requested, perDirection);
  if (n < 2) {
    error = "补偿表至少需要2个点";
    return false;
  }
  if (n > MaxPoints(kind)) {
    error = "纠正点数设置超范围[2, 2000]";
    return false;
  }
  int64_t raw = 0;
  if (!TruncatedHundredths(t.start, INT32_MIN, INT32_MAX, raw)) {
    error = "起始位置超范围";
    return false;
  }
  img.start = static_cast<int32_t>(raw);
  if (!Fits(t.interval, 0, UINT16_MAX, raw)) {
    error = "矫正间距超范围";
    return false;
  }
  img.interval = static_cast<uint16_t>(raw);
  img.count = static_cast<uint16_t>(n);
  if (kind == AxisKind::BallScrew) {
    if (!Fits(t.backlash, 0, UINT16_MAX, raw)) {
      error = "反向间隙误差超范围";
      return false;
    }
    img.hasBacklash = true;
    img.backlash = static_cast<uint16_t>(raw);
  }
  // Ball screw: the forward half ascending, then the reverse rows (listed
  // from the highest position down) turned round, so both halves ascend.
  std::vector<const CompensationPoint*> order;
  for (int i = 0; i < n; ++i) order.push_back(&t.rows[static_cast<size_t>(i)]);
  if (kind == AxisKind::BallScrew)
    for (int i = 0; i < n; ++i) order.push_back(&t.rows[t.rows.size() - 1 - static_cast<size_t>(i)]);
  for (const CompensationPoint* p : order) {
    int16_t w = 0;
    if (!CompensationToRaw(kind, p->compensation, w)) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "第%d点的补偿值%.4f超出驱动器的范围", p->index, p->compensation);
      error = buf;
      return false;
    }
    img.words.push_back(static_cast<uint16_t>(w));
  }
  return true;
}

bool DownloadCompensationTable(DriveLink& d, const DownloadImage& img) {
  if (!d.Write32(reg::kStart, static_cast<uint32_t>(img.start))) return false;
  if (!d.Write16(reg::kCount, img.count)) return false;
  if (!d.Write16(reg::kInterval, img.interval)) return false;
  if (img.hasBacklash && !d.Write16(reg::kBacklash, img.backlash)) return false;
  const int n = static_cast<int>(img.words.size());
  for (int k = 0; k * kBlockWords < n; ++k) {
    const int len = std::min(kBlockWords, n - k * kBlockWords);
    if (!d.WriteTableBlock(static_cast<uint16_t>(reg::kFirstBlock + k), img.words.data() + k * kBlockWords, len))
      return false;
  }
  return true;
}

bool UploadCompensationTable(DriveLink& d, AxisKind kind, CompensationTable& t) {
  t.rows.clear();
  uint32_t start = 0;
  uint16_t count = 0, interval = 0;
  if (!d.Read32(reg::kStart, start) || !d.Read16(reg::kCount, count) || !d.Read16(reg::kInterval, interval))
    return false;
  if (count == 0 || count > MaxPoints(kind)) return false;
  const int words = RowsForPoints(kind, count);
  std::vector<uint16_t> buf(static_cast<size_t>(words));
  for (int k = 0; k * kBlockWords < words; ++k) {
    const int len = std::min(kBlockWords, words - k * kBlockWords);
    if (!d.ReadTableBlock(static_cast<uint16_t>(reg::kFirstBlock + k), buf.data() + k * kBlockWords, len))
      return false;
  }
  t.start = static_cast<int32_t>(start) / 100.0;
  // The drive steps its table in whole units: hundredths are dropped.
  t.interval = interval / 100;
  t.count = count;
  auto row = [&](int i, int word) {
    t.rows.push_back({i + 1, t.start + i * t.interval,
                      RawToCompensation(kind, static_cast<int16_t>(buf[static_cast<size_t>(word)]))});
  };
  for (int i = 0; i < count; ++i) row(i, i);
  if (kind == AxisKind::BallScrew)
    for (int k = count - 1; k >= 0; --k) row(k, count + k);
  return true;
}

CompensationStatus ReadCompensationStatus(DriveLink& d, AxisKind kind) {
  CompensationStatus s;
  uint16_t point = 0, interval = 0, correction = 0;
  uint32_t start = 0;
  if (!d.Read16(reg::kPointInUse, point) || !d.Read32(reg::kStart, start) || !d.Read16(reg::kInterval, interval) ||
      !d.Read16(reg::kCorrection, correction))
    return s;
  const double e = static_cast<int16_t>(correction);
  s.ok = true;
  s.error = Format2(kind == AxisKind::Rotary ? e * M_PI * 3600.0 / 144000000.0 : e / 100.0);
  // Whole units of the interval and of the start (whole-number division), as
  // the drive places its points.
  if (point != 0)
    s.position = Format2(static_cast<double>((point - 1) * (static_cast<int16_t>(interval) / 100) +
                                             static_cast<int32_t>(start) / 100));
  return s;
}

int BallScrewModeValue(int pitch, int backlash) {
  if (pitch == 2) return 4;
  return (pitch == 1 ? 1 : 0) + (backlash == 1 ? 2 : 0);
}

CommandResult DownloadCommand(DriveLink& d, const CompensationTable& t, AxisKind kind, int requested) {
  if (requested < 2 || requested > MaxPoints(kind)) return {false, "纠正点数设置超范围[2, 2000]"};
  if (d.DriveState(kTries) == kStateEnabled) return {false, "伺服使能状态下无法下载！"};
  DownloadImage img;
  std::string why;
  if (!PrepareDownload(t, kind, requested, img, why)) return {false, "下载补偿参数失败！\n" + why};
  if (!DownloadCompensationTable(d, img)) return {false, "下载补偿参数失败！"};
  return {true, "下载补偿参数成功，软件将执行复位操作！"};
}

CommandResult UploadCommand(DriveLink& d, AxisKind kind, CompensationTable& t) {
  if (d.DriveState(kTries) == kStateEnabled) return {false, "伺服使能状态下无法读取补偿参数！"};
  if (!UploadCompensationTable(d, kind, t)) return {false, "上传补偿参数失败！"};
  return {true, "上传补偿参数成功！"};
}

void ResetAfterDownload(DriveLink& d) { d.Write16(reg::kSoftReset, 1); }

}  // namespace precision
