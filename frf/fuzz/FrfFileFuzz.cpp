// Fuzz target for the .frf reader and the Bode chart: any file content must
// be read without a write outside the arrays, an accepted count always fits
// them, and whatever an accepted file holds is laid out and painted
// (offscreen) in bounded time, as the analysed curve with every decoration
// and as a comparison curve.
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CBodeChartCtrl.h"
#include "FrfFile.h"

namespace {

void DrawCurve(const frf::FrfFileHeader& header, const std::vector<double>& f, const std::vector<double>& p,
               const std::vector<double>& g) {
  static CBodeChartCtrl* chart = [] {
    auto* c = new CBodeChartCtrl;
    c->resize(640, 420);
    return c;
  }();
  chart->Clear();
  chart->RemoveCompareline("file");
  for (int i = 0; i < header.count; ++i) chart->AddPhaseData(static_cast<float>(f[size_t(i)]), static_cast<float>(p[size_t(i)]));
  for (int i = 0; i < header.count; ++i) chart->AddGainData(static_cast<float>(f[size_t(i)]), static_cast<float>(g[size_t(i)]));
  // Every test type's decorations at once.
  chart->ShowCloseLoopArea(true);
  chart->ShowBandwidth();
  chart->Show6DbLine(true);
  chart->ShowAngle30Line(true);
  chart->ShowMargin();
  chart->ShowGainMaxLimitLabel();
  chart->ShowMarker((header.testType & 1) != 0);
  (void)chart->GetFirstResonateFrequnce();
  (void)chart->GetSecondResonateFrequnce();
  chart->CreateGainLine("file", 255, 0, 0, g.data(), p.data(), f.data(), header.count);
  chart->ShowCompareline("file", true);
  chart->InvalidatePlot();
  // Two sizes: the layout of the panes, the axis texts and the labels.
  for (QSize size : {QSize(640, 420), QSize(321, 241)}) {
    chart->resize(size);
    QImage image(size, QImage::Format_RGB32);
    chart->render(&image);
    for (int x : {0, 70, size.width() / 2, size.width() - 20}) (void)chart->ReadOutAt(x);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("frf", 0);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  constexpr int kCapacity = 64;
  std::vector<double> f(kCapacity), p(kCapacity), g(kCapacity);
  frf::FrfFileHeader header;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (frf::ReadFrfFile(path, header, f.data(), p.data(), g.data(), kCapacity) == frf::FrfReadResult::Ok) {
    if (header.count < 0 || header.count > kCapacity) __builtin_trap();
    for (int i = 0; i < header.count; ++i)
      if (!frf::IsCurvePoint(f[size_t(i)], p[size_t(i)], g[size_t(i)])) __builtin_trap();
    // A file taken is exactly its points: written again with one more value
    // after them, it is refused.
    const std::string text = frf::FrfFileText(header, f.data(), p.data(), g.data());
    const int fd2 = memfd_create("frf2", 0);
    if (fd2 >= 0) {
      const std::string longer = text + "1\r\n";
      if (write(fd2, longer.data(), longer.size()) == static_cast<ssize_t>(longer.size())) {
        frf::FrfFileHeader h2;
        std::vector<double> f2(kCapacity), p2(kCapacity), g2(kCapacity);
        if (frf::ReadFrfFile("/proc/self/fd/" + std::to_string(fd2), h2, f2.data(), p2.data(), g2.data(), kCapacity) !=
            frf::FrfReadResult::ExtraPoints)
          __builtin_trap();
      }
      close(fd2);
    }
    DrawCurve(header, f, p, g);
  }
  close(fd);
  return 0;
}
