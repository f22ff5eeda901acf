// Writing a whole file so that a reader never sees half of it and a failed
// save never loses the former file: the bytes go to a new file beside the
// target, created exclusively under a name nobody can foresee (an existing
// name or a link planted there is never opened), every write, the flush to
// the disk and the close are checked, and only then is the new file renamed
// over the target. On any failure the new file is removed and the former
// file (if any) stays as it was. A replaced file keeps its permission bits
// and, where the program may give them, its owner and group.
//
// Every file the programs save goes through here (directly or through
// WriteFileBytes / WriteGbkTextFile).
#pragma once

#include <string>
#include <string_view>

namespace tw {

struct ReplaceResult {
  enum Stage { kDone, kCreate, kWrite, kClose, kRename };
  Stage stage = kDone;  // the step that failed
  int error = 0;        // its errno
  explicit operator bool() const { return stage == kDone; }
};

enum class ReplaceMode {
  kReplace,       // an existing file is replaced
  kKeepExisting,  // an existing file is kept and the write fails with EEXIST
};

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes,
                          ReplaceMode mode = ReplaceMode::kReplace);

}  // namespace tw
