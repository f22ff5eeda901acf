// Writing a whole file so that a reader never sees half of it: the bytes go
// to a temporary file beside the target, every write and the close are
// checked, and only then is the temporary renamed over the target. On any
// failure the temporary is removed and the former file (if any) stays whole.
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

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace tw
