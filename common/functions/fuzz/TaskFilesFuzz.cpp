// Fuzz target: both task file readers on any bytes. A file is taken whole or
// not at all: a refusal fills nothing and says why, and a table taken is
// written again and read back to the same segments.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TaskFiles.h"

namespace {

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/task_files_fuzz_" + std::to_string(::getpid());
  static const std::string again = path + "_again";
  WriteBytes(path, data, size);

  int mode = -7, type = -7;
  std::vector<PositionSegment> rows;
  const TaskFileResult r = ReadTaskFile(path, mode, type, rows);
  if (!r.loaded && (!rows.empty() || mode != -7 || type != -7 || r.error.empty())) std::abort();
  if (r.loaded) {
    for (const PositionSegment& s : rows)
      for (int64_t v : {s.distance, s.speed, s.accTime, s.waitTime})
        if (v < INT32_MIN || v > INT32_MAX) std::abort();
    if (!WriteTaskFile(again, mode, type, rows, static_cast<int>(rows.size()) - 1)) std::abort();
    int m2 = 0, t2 = 0;
    std::vector<PositionSegment> back;
    if (!ReadTaskFile(again, m2, t2, back).loaded || back.size() != rows.size()) std::abort();
    for (size_t i = 0; i < rows.size(); ++i)
      if (back[i].distance != rows[i].distance || back[i].speed != rows[i].speed ||
          back[i].accTime != rows[i].accTime || back[i].waitTime != rows[i].waitTime)
        std::abort();
  }

  int ramps[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
  mode = -7;
  std::vector<SpeedSegment> speed;
  const TaskFileResult s = ReadSpeedTaskFile(path, mode, ramps, speed);
  if (!s.loaded && (!speed.empty() || mode != -7 || ramps[0] != -7 || s.error.empty())) std::abort();
  if (s.loaded) {
    for (const SpeedSegment& x : speed)
      if (x.speed < INT32_MIN || x.speed > INT32_MAX || x.runTime != x.runTime) std::abort();
  }
  return 0;
}
