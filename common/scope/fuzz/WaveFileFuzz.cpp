// Fuzz target: the wave-file readers on any bytes, and the language-text
// formatter on any format.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "GbkText.h"
#include "ScopeTexts.h"
#include "ScopeWaveFile.h"

// The readers take their texts from the caller; the language file is not part of this target.
std::string GetLangString(std::string_view) { return ""; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/scope_wave_fuzz_" + std::to_string(::getpid()) + ".csv";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tw::WriteFileBytes(path, bytes);
  ScopeFileTexts texts;
  texts.readTag = "示波器波形文件";
  texts.compareTag = texts.readTag;
  ScopeLoadedFile loaded;
  ReadScopeCsv(path, texts, loaded);
  ScopeRecordingInfo current;
  std::array<CChannel, 4> compare;
  ReadCompareCsv(path, texts, current, [](int code) { return std::to_string(code); }, compare);
  const std::string line = bytes.substr(0, bytes.find('\n'));
  FormatLangText(line, TextArgs{TextArg(1LL), TextArg(2.5), TextArg(std::string("x")), TextArg(-4LL)});
  return 0;
}
