#include "EcRawSocketHelper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace ecat {

namespace {

// The descriptor number the helper finds its end of the socket pair at.
constexpr int kChannel = 3;
constexpr int kHandOverMs = 5000;

void Reap(pid_t pid, bool stop) {
  if (stop) ::kill(pid, SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

int Fail(EcRawResult* result, int stage, int error) {
  result->stage = stage;
  result->error = error;
  return -1;
}

}  // namespace

std::string RawSocketHelperPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  return (self.parent_path() / "quillfen-rawsock").string();
}

int OpenThroughHelper(const std::string& helper, const std::string& ifname, EcRawResult* result) {
  if (helper.empty()) return Fail(result, EC_RAW_HELPER, ENOENT);
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return Fail(result, EC_RAW_HELPER, errno);
  if (pair[1] == kChannel) {
    // A descriptor moved onto its own number would keep its close-on-exec.
    const int moved = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kChannel + 1);
    const int error = errno;
    ::close(pair[1]);
    if (moved < 0) {
      ::close(pair[0]);
      return Fail(result, EC_RAW_HELPER, error);
    }
    pair[1] = moved;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], kChannel);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string name = "quillfen-rawsock", adapter = ifname, channel = std::to_string(kChannel);
  char* argv[] = {name.data(), adapter.data(), channel.data(), nullptr};
  char* environment[] = {nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv, environment);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pair[1]);
  if (spawned != 0) {
    ::close(pair[0]);
    return Fail(result, EC_RAW_HELPER, spawned);
  }
  const int fd = EcRawTakeOver(pair[0], kHandOverMs, result);
  ::close(pair[0]);
  Reap(pid, result->stage == EC_RAW_HANDOVER && result->error == ETIMEDOUT);
  return fd;
}

}  // namespace ecat
