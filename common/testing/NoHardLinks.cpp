#include "NoHardLinks.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {
std::mutex g_lock;
std::string g_folder;
std::atomic<int> g_refused{0};

bool Refuse(const char* newPath) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_folder.empty() || !newPath) return false;
  const std::string p(newPath);
  if (p.compare(0, g_folder.size(), g_folder) != 0) return false;
  return p.size() == g_folder.size() || p[g_folder.size()] == '/' || g_folder.back() == '/';
}
}  // namespace

NoHardLinksUnder::NoHardLinksUnder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::lock_guard<std::mutex> lock(g_lock);
  g_folder = std::move(folder);
  g_refused = 0;
}

NoHardLinksUnder::~NoHardLinksUnder() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_folder.clear();
}

int NoHardLinksUnder::Refused() { return g_refused; }

extern "C" int linkat(int oldDir, const char* oldPath, int newDir, const char* newPath, int flags) {
  if (Refuse(newPath)) {
    ++g_refused;
    errno = EPERM;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_linkat, oldDir, oldPath, newDir, newPath, flags));
}

extern "C" int link(const char* oldPath, const char* newPath) {
  return linkat(AT_FDCWD, oldPath, AT_FDCWD, newPath, 0);
}
