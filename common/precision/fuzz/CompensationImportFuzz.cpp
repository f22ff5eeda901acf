// The import entry on arbitrary files: a file over its size bound is
// refused with a reason and an empty table, whatever its name; any other
// file gives a table within the drive's bounds or a refusal.
//
// Input: byte 0 picks the file's extension, byte 1 the axis kind (bits 0-1)
// and whether the direct-drive laser exports are offered (bit 2), bytes 2-3
// the size bound (little endian); the rest is the file.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CompensationFiles.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/precision-import-XXXXXX";
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }();
  static const bool removedAtExit = std::atexit([] { rmdir(Folder().c_str()); }) == 0;
  (void)removedAtExit;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const char* const kExtensions[] = {".cps", ".rtl", ".RTA", ".rty", ".Rtl", ".txt", ""};
  const std::string path = Folder() + "/input" + kExtensions[data[0] % 7];
  const int kinds = data[1] & 3;
  const precision::AxisKind kind = kinds == 0   ? precision::AxisKind::BallScrew
                                   : kinds == 1 ? precision::AxisKind::Rotary
                                                : precision::AxisKind::Linear;
  const precision::ImportFormats formats{(data[1] & 4) != 0};
  const size_t bound = static_cast<size_t>(data[2]) | static_cast<size_t>(data[3]) << 8;
  const size_t bytes = size - 4;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (bytes > 0 && std::fwrite(data + 4, 1, bytes, f) != bytes) std::abort();
  std::fclose(f);

  precision::CompensationTable t;
  t.rows.push_back({1, 1.0, 2.0});  // the import empties what was there
  const precision::FileResult r = precision::ImportCompensationFile(path, t, kind, formats, bound);
  std::remove(path.c_str());
  if (bytes > bound && (r.ok || r.error.empty() || !t.rows.empty())) std::abort();
  if (!r.ok && (!t.rows.empty() || r.error.empty())) std::abort();
  if (t.rows.size() > static_cast<size_t>(precision::kTableWords)) std::abort();
  for (const auto& p : t.rows)
    if (!std::isfinite(p.position) || !std::isfinite(p.compensation)) std::abort();
  return 0;
}
