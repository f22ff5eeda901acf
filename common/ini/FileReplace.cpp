#include "FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tw {

namespace {

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomLength = 16;
constexpr char kTemporaryEnd[] = ".saving";
// A temporary is taken for a leftover once nobody holds it and it has not
// changed for this long: a save holds its temporary from the moment after
// its creation until it is in place.
constexpr time_t kLeftoverAge = 5;

ReplaceResult Fail(const std::string& temp, ReplaceResult::Stage stage, int err) {
  ::unlink(temp.c_str());
  return ReplaceResult{stage, err};
}

size_t NameStart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// ".<name>.<16 random letters>.saving" in the target's folder: hidden, and
// not to be guessed by another user who can write to the folder.
std::string TemporaryName(const std::string& path) {
  unsigned char random[kRandomLength] = {};
  size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  const size_t nameStart = NameStart(path);
  // A long name is shortened so that the temporary's stays within the
  // file system's limit.
  std::string temp = path.substr(0, nameStart) + "." + path.substr(nameStart, 200) + ".";
  for (unsigned char c : random) temp += kLetters[c % (sizeof kLetters - 1)];
  return temp + kTemporaryEnd;
}

// A name this writer gives its temporaries (of whatever target).
bool IsTemporaryName(const char* name) {
  const size_t n = std::strlen(name);
  const size_t end = sizeof kTemporaryEnd - 1;
  if (n < 3 + kRandomLength + end || name[0] != '.') return false;
  if (std::strcmp(name + n - end, kTemporaryEnd) != 0) return false;
  const char* random = name + n - end - kRandomLength;
  if (random[-1] != '.') return false;
  for (size_t i = 0; i < kRandomLength; ++i)
    if (!std::strchr(kLetters, random[i]) || random[i] == '\0') return false;
  return true;
}

// Removes the temporaries that saves killed part-way left in the folder:
// only names of this writer's making, only regular files that no save
// holds (a save in progress holds its temporary locked) and that have not
// changed for a while.
void RemoveLeftovers(const std::string& path) {
  const size_t nameStart = NameStart(path);
  const std::string folder = nameStart == 0 ? std::string(".") : path.substr(0, nameStart);
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  const time_t now = ::time(nullptr);
  while (const dirent* e = ::readdir(dir)) {
    if (!IsTemporaryName(e->d_name)) continue;
    struct stat st {};
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime < kLeftoverAge) continue;
    const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    if (::fstat(fd, &held) == 0 && held.st_dev == st.st_dev && held.st_ino == st.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat again {};
      if (::fstatat(dirFd, e->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_ino == st.st_ino &&
          again.st_dev == st.st_dev)
        ::unlinkat(dirFd, e->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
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

// Puts the temporary in place under a name that must be free. link()
// refuses an existing name; where the file system has no hard links (FAT,
// exFAT) a rename that refuses an existing name does the same, and where
// the file system cannot refuse in the rename itself, the name is checked
// to be free just before.
int PlaceNew(const std::string& temp, const std::string& path) {
  if (::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
}

}  // namespace

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes, ReplaceMode mode) {
  if (path.empty() || path.back() == '/') return ReplaceResult{ReplaceResult::kCreate, EISDIR};
  // What is at the target now. A link there is replaced, not followed;
  // anything else must be a file the user may write, as an in-place write
  // would need it: a folder, a device, a FIFO or a read-only file is
  // refused and stays as it is.
  struct stat former {};
  const bool exists = ::lstat(path.c_str(), &former) == 0;
  if (exists) {
    if (mode == ReplaceMode::kKeepExisting) return ReplaceResult{ReplaceResult::kCreate, EEXIST};
    if (S_ISDIR(former.st_mode)) return ReplaceResult{ReplaceResult::kCreate, EISDIR};
    if (!S_ISREG(former.st_mode) && !S_ISLNK(former.st_mode))
      return ReplaceResult{ReplaceResult::kCreate, kNotRegularFile};
    if (S_ISREG(former.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      return ReplaceResult{ReplaceResult::kCreate, errno};
  }
  RemoveLeftovers(path);
  std::string temp;
  const int fd = CreateExclusive(path, temp);
  if (fd < 0) return ReplaceResult{ReplaceResult::kCreate, errno};
  // Held until the file is in place: a later save's clean-up leaves it be.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  // The replaced file's owner (where the program may give it) and
  // permissions carry over to its successor.
  if (exists && S_ISREG(former.st_mode)) {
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
  // The lock lives on in a second descriptor while the first one's close
  // reports what it has to.
  const int hold = ::dup(fd);
  if (::close(fd) != 0) {
    const int err = errno;
    if (hold >= 0) ::close(hold);
    return Fail(temp, ReplaceResult::kClose, err);
  }
  int placed = 0;
  if (mode == ReplaceMode::kReplace) {
    if (::rename(temp.c_str(), path.c_str()) != 0) placed = errno;
  } else {
    placed = PlaceNew(temp, path);
  }
  if (hold >= 0) ::close(hold);
  if (placed != 0) return Fail(temp, ReplaceResult::kRename, placed);
  // The folder is not flushed: after a crash it holds the former file or
  // the new one, either of them whole.
  return {};
}

}  // namespace tw
