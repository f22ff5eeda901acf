#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "common/ini/GbkText.h"

// While it lives, no file of the process grows past `bytes`: a write beyond
// fails with EFBIG (SIGXFSZ is ignored), as a full disk or a pulled stick
// cuts a save short.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    m_signal = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_former);
    rlimit limit = m_former;
    limit.rlim_cur = bytes;
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_former);
    std::signal(SIGXFSZ, m_signal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return m_set; }

 private:
  rlimit m_former{};
  void (*m_signal)(int) = nullptr;
  bool m_set = false;
};

// The names in a folder, hidden ones included.
inline std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// One kind of save of a program: the file's name, what it held before, and
// the save itself (true when it reports success).
struct SaveCase {
  const char* what;
  const char* name;
  std::string former;
  std::function<bool(const std::string& path)> save;
};

inline std::string FileBytes(const std::string& path) {
  std::string out;
  tw::ReadFileBytes(path, out);
  return out;
}

// The save cut short halfway keeps the former file and leaves nothing
// beside it; the same save without the limit then writes what it writes
// elsewhere, and never through links planted at the temporary names saves
// used to take.
inline void CheckCutShortSave(const SaveCase& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  const std::string probe = dir.File("probe");
  ASSERT_TRUE(tw::WriteFileBytes(probe, c.former));
  ASSERT_TRUE(c.save(probe));
  const std::string written = FileBytes(probe);
  ASSERT_GT(written.size(), 64u);
  ASSERT_NE(written, c.former);

  const std::string path = dir.File(c.name);
  ASSERT_TRUE(tw::WriteFileBytes(path, c.former));
  {
    FileSizeLimit limit(written.size() / 2);
    ASSERT_TRUE(limit.Set());
    EXPECT_FALSE(c.save(path)) << "a save cut short is reported";
  }
  EXPECT_EQ(FileBytes(path), c.former);
  EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"probe", c.name})) << "nothing left beside";

  const std::string victim = dir.File("victim");
  ASSERT_TRUE(tw::WriteFileBytes(victim, "untouched"));
  for (const char* suffix : {".part", ".tmp", ".saving"})
    ASSERT_EQ(::symlink(victim.c_str(), (path + suffix).c_str()), 0);
  EXPECT_TRUE(c.save(path));
  EXPECT_EQ(FileBytes(path), written);
  EXPECT_EQ(FileBytes(victim), "untouched");
}
