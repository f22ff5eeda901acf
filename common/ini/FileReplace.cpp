#include "FileReplace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tw {

namespace {

ReplaceResult Fail(const std::string& temp, ReplaceResult::Stage stage, int err) {
  ::unlink(temp.c_str());
  return ReplaceResult{stage, err};
}

// ".<name>.<16 random letters>" in the target's folder: hidden, and not to
// be guessed by another user who can write to the folder.
std::string TemporaryName(const std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[16] = {};
  size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // A long name is shortened so that the temporary's stays within the
  // file system's limit.
  std::string temp = path.substr(0, nameStart) + "." + path.substr(nameStart, 200) + ".";
  for (unsigned char c : random) temp += kLetters[c % (sizeof kLetters - 1)];
  return temp;
}

int CreateExclusive(const std::string& path, std::string& temp) {
  // O_EXCL with O_CREAT never opens an existing name, a link included.
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = TemporaryName(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes, ReplaceMode mode) {
  if (path.empty() || path.back() == '/') return ReplaceResult{ReplaceResult::kCreate, EISDIR};
  std::string temp;
  const int fd = CreateExclusive(path, temp);
  if (fd < 0) return ReplaceResult{ReplaceResult::kCreate, errno};
  // The replaced file's owner (where the program may give it) and
  // permissions carry over to its successor.
  struct stat former {};
  if (mode == ReplaceMode::kReplace && ::lstat(path.c_str(), &former) == 0 && S_ISREG(former.st_mode)) {
    if (former.st_uid != ::geteuid() || former.st_gid != ::getegid())
      (void)!::fchown(fd, former.st_uid, former.st_gid);
    ::fchmod(fd, former.st_mode & 07777);
  }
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
  if (mode == ReplaceMode::kReplace) {
    if (::rename(temp.c_str(), path.c_str()) != 0) return Fail(temp, ReplaceResult::kRename, errno);
  } else {
    // link() refuses an existing name, so nothing already there is replaced.
    if (::link(temp.c_str(), path.c_str()) != 0) return Fail(temp, ReplaceResult::kRename, errno);
    ::unlink(temp.c_str());
  }
  // The folder is not flushed: after a crash it holds the former file or
  // the new one, either of them whole.
  return {};
}

}  // namespace tw
