#include "FileReplace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "CutShortSaves.h"
#include "GbkText.h"

namespace {

TEST(FileReplace, ASaveCutShortKeepsTheFormerFileAndLeavesNothingBeside) {
  TempDir dir;
  const std::string path = dir.File("config.ini");
  ASSERT_TRUE(tw::WriteFileBytes(path, "[SerialPort]\r\nComNum=3\r\n"));
  const std::string big(20000, 'x');
  tw::ReplaceResult r;
  {
    FileSizeLimit limit(8192);
    ASSERT_TRUE(limit.Set());
    r = tw::ReplaceFile(path, big);
  }
  EXPECT_EQ(r.stage, tw::ReplaceResult::kWrite);
  EXPECT_EQ(r.error, EFBIG);
  EXPECT_EQ(FileBytes(path), "[SerialPort]\r\nComNum=3\r\n");
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"config.ini"});
  ASSERT_TRUE(tw::ReplaceFile(path, big));
  EXPECT_EQ(FileBytes(path), big);
}

TEST(FileReplace, WritesNeitherThroughALinkAtTheTargetNorAtTheFormerTemporaryNames) {
  TempDir dir;
  const std::string victim = dir.File("victim");
  ASSERT_TRUE(tw::WriteFileBytes(victim, "untouched"));
  const std::string path = dir.File("a.txt");
  for (const char* suffix : {"", ".part", ".tmp", ".saving"})
    ASSERT_EQ(::symlink(victim.c_str(), (path + suffix).c_str()), 0) << suffix;
  ASSERT_TRUE(tw::ReplaceFile(path, "new"));
  EXPECT_EQ(FileBytes(victim), "untouched");
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by the file, not followed";
  EXPECT_EQ(FileBytes(path), "new");
}

TEST(FileReplace, AReplacedFileKeepsItsPermissionsAndOwner) {
  TempDir dir;
  const std::string path = dir.File("private.ini");
  ASSERT_TRUE(tw::WriteFileBytes(path, "a"));
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // Run as root, the program saves a file that belongs to another user.
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(tw::ReplaceFile(path, "b"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (root) EXPECT_EQ(st.st_uid, 65534u);
}

TEST(FileReplace, KeepExistingNeverReplaces) {
  TempDir dir;
  const std::string path = dir.File("wave.csv");
  ASSERT_TRUE(tw::ReplaceFile(path, "first", tw::ReplaceMode::kKeepExisting));
  const tw::ReplaceResult r = tw::ReplaceFile(path, "second", tw::ReplaceMode::kKeepExisting);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, EEXIST);
  EXPECT_EQ(FileBytes(path), "first");
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"wave.csv"});
}

TEST(FileReplace, AFolderThatIsNotThereFailsAtTheCreate) {
  TempDir dir;
  const tw::ReplaceResult r = tw::ReplaceFile(dir.File("gone/a.txt"), "x");
  EXPECT_EQ(r.stage, tw::ReplaceResult::kCreate);
  EXPECT_EQ(r.error, ENOENT);
  // A path naming a folder is no file to write.
  EXPECT_EQ(tw::ReplaceFile(dir.Path() + "/", "x").stage, tw::ReplaceResult::kCreate);
}

}  // namespace
