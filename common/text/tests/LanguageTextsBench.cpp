// Cost of a language lookup, which reads the language file each time, next
// to a lookup in a document parsed once, on a file of 2000 texts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GbkText.h"
#include "IniProfile.h"
#include "LanguageTexts.h"

namespace {

struct LanguageFile {
  LanguageFile() {
    char tmpl[] = "/tmp/tw_text_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    path = dir + "/Default.ini";
    std::string text = "[DIALOG]\r\n";
    for (int i = 0; i < 500; ++i) text += "IDD" + std::to_string(6000 + i) + "_DLG=对话框标题" + std::to_string(i) + "\r\n";
    text += "[MENU]\r\n";
    for (int i = 0; i < 300; ++i) text += "ID_COMMAND_" + std::to_string(i) + "=命令文字\r\n";
    text += "[String]\r\n";
    for (int i = 0; i < 1200; ++i)
      text += "IDS_ParaView_" + std::to_string(i) + "=参数" + std::to_string(i) + "读取失败，请检查通信连接。\r\n";
    tw::WriteGbkTextFile(path, text);
  }
  ~LanguageFile() { std::filesystem::remove_all(dir); }
  std::string dir, path;
};

LanguageFile& File() {
  static LanguageFile f;
  return f;
}

void BM_GetLangString_ReadsTheFile(benchmark::State& state) {
  SetLanguageFilePath(File().path);
  for (auto _ : state) benchmark::DoNotOptimize(GetLangString("IDS_ParaView_1100"));
}
BENCHMARK(BM_GetLangString_ReadsTheFile);

void BM_ParsedDocumentLookup(benchmark::State& state) {
  tw::CIniDocument doc;
  doc.Load(File().path);
  for (auto _ : state) benchmark::DoNotOptimize(doc.GetString("String", "IDS_ParaView_1100", "Not found"));
}
BENCHMARK(BM_ParsedDocumentLookup);

}  // namespace

BENCHMARK_MAIN();
