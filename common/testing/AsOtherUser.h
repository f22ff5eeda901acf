#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs `fn` in a child process as the unprivileged user "nobody" (uid and
// gid 65534) and gives its result; -1 when the child could not be made or
// not leave root. Root can read and write every file, so the cases of a
// file the user may not read or write are tried as another user. Only for
// a process that is root; the caller skips otherwise.
inline int AsOtherUser(const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(fn() & 0xff);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

inline bool IsRoot() { return ::geteuid() == 0; }
