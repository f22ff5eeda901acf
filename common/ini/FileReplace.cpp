#include "FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tw {

namespace {

ReplaceResult Fail(const std::string& temp, ReplaceResult::Stage stage, int err) {
  ::unlink(temp.c_str());
  return ReplaceResult{stage, err};
}

}  // namespace

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> serial{0};
  const std::string temp = path + ".part" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return ReplaceResult{ReplaceResult::kCreate, errno};
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return Fail(temp, ReplaceResult::kWrite, err);
    }
    done += static_cast<size_t>(n);
  }
  // A file system may report a failed write only at the flush or the close.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int err = errno;
    ::close(fd);
    return Fail(temp, ReplaceResult::kWrite, err);
  }
  if (::close(fd) != 0) return Fail(temp, ReplaceResult::kClose, errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return Fail(temp, ReplaceResult::kRename, errno);
  return {};
}

}  // namespace tw
