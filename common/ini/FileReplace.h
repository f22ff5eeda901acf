// Writing a whole file so that a reader never sees half of it and a failed
// save never loses the former file: the bytes go to a new file beside the
// target, created exclusively under a name nobody can foresee (an existing
// name or a link planted there is never opened), every write, the flush to
// the disk and the close are checked, and only then is the new file renamed
// over the target. On any failure the new file is removed and the former
// file (if any) stays as it was. A replaced file keeps its permission bits
// and, where the program may give them, its owner and group.
//
// The target must be what an in-place write could write: a regular file
// the user may write (or a link, which is replaced, never followed), or no
// file at all. A folder, a FIFO, a device or a file the user may not write
// is refused before anything is written. Where the file system has no hard
// links (FAT, exFAT), a new file is put in place by a rename that refuses
// an existing name. Temporaries that saves killed part-way left in the
// folder (this writer's names only, held by no save in progress) are
// removed by the next save into that folder.
//
// Every file the programs save goes through here (directly or through
// WriteFileBytes / WriteGbkTextFile).
#pragma once

#include <cerrno>
#include <string>
#include <string_view>

namespace tw {

// The error of a refused target that is neither a regular file nor a
// folder (a FIFO, a device node, a socket).
inline constexpr int kNotRegularFile = EINVAL;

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
