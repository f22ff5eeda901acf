// Fuzz target: the wave-file readers on any bytes, the language-text
// formatter on any format, and whatever a read file holds laid out and
// painted (offscreen) by the oscilloscope's plot, as the view shows an
// opened file and a compare recording, in the plain and the zoom view.
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "CVScope.h"
#include "GbkText.h"
#include "ScopeTexts.h"
#include "ScopeWaveFile.h"

// The readers take their texts from the caller; the language file is not part of this target.
std::string GetLangString(std::string_view) { return ""; }

namespace {

// The opened file's channels in the plot, as the view's open command puts them there.
void DrawRecording(ScopeLoadedFile& loaded, std::array<CChannel, 4>& compare) {
  static CVScope* plot = new CVScope;
  plot->TakeRecording(loaded.live);
  for (int k = 0; k < 4; ++k) {
    plot->m_ch[size_t(k)].m_visible = 1;
    std::swap(plot->m_cmp[size_t(k)], compare[size_t(k)]);
  }
  plot->m_firstSample = loaded.info.firstSample;
  plot->m_samplePeriod = loaded.info.samplePeriodMs;
  plot->m_showCompare = 1;
  plot->m_triggerMark = 1;
  const int n = plot->GetSampleCount();
  for (QSize size : {QSize(480, 300), QSize(160, 120)}) {
    plot->resize(size);
    plot->CalcLayout(size.width(), size.height());
    plot->SetXRange(std::max(0, n - 1), 0);
    plot->ResetCursors();
    (void)plot->Render();
    plot->SetXSpan(std::max(1, n / 7));
    (void)plot->Render();
  }
  plot->SetZoomMode(true);
  (void)plot->Render();
  plot->SetZoomMode(false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/scope_wave_fuzz_" + std::to_string(::getpid()) + ".csv";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tw::WriteFileBytes(path, bytes);
  ScopeFileTexts texts;
  texts.readTag = "示波器波形文件";
  texts.compareTag = texts.readTag;
  ScopeLoadedFile loaded;
  const bool opened = ReadScopeCsv(path, texts, loaded).ok;
  ScopeRecordingInfo current = loaded.info;
  std::array<CChannel, 4> compare;
  ReadCompareCsv(path, texts, current, [](int code) { return std::to_string(code); }, compare);
  // The version 1 form opens only files of its own version, and what it
  // opens the main form opens the same.
  ScopeLoadedFile own;
  if (ReadScopeCsv(path, texts, own, ScopeFileForm{1, true}).ok && (!opened || own.rows != loaded.rows)) std::abort();
  if (opened) {
    // An opened file gave exactly its rows, every sample finite: nothing is
    // filled in for a row the file did not hold.
    for (const CChannel& ch : loaded.live.ch) {
      if (ch.m_count != 0 && ch.m_count != loaded.rows) std::abort();
      for (int i = 0; i < ch.m_count; ++i)
        if (!std::isfinite(ch.m_samples[size_t(i)])) std::abort();
    }
    if (loaded.live.di.m_count != 0 && loaded.live.di.m_count != loaded.rows) std::abort();
    DrawRecording(loaded, compare);
  }
  const std::string line = bytes.substr(0, bytes.find('\n'));
  FormatLangText(line, TextArgs{TextArg(1LL), TextArg(2.5), TextArg(std::string("x")), TextArg(-4LL)});
  return 0;
}
