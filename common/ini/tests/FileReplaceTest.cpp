#include "FileReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "AsOtherUser.h"
#include "CutShortSaves.h"
#include "GbkText.h"
#include "NoHardLinks.h"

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

// Targets an in-place write could not write are refused and stay as they
// are, whoever the program runs as.
TEST(FileReplace, RefusesATargetThatIsNoFileTheUserMayWrite) {
  struct Row {
    const char* what;
    bool otherUser;  // tried as an unprivileged user (root writes every file)
    std::function<bool(const std::string& path)> make;
    int error;
  };
  const Row rows[] = {
      {"a folder in its place", false, [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }, EISDIR},
      {"a FIFO", false, [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; }, tw::kNotRegularFile},
      {"a device node", false,
       [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; },
       tw::kNotRegularFile},
      {"the user's own read-only file", true,
       [](const std::string& p) { return tw::WriteFileBytes(p, "former") && ::chmod(p.c_str(), 0444) == 0; }, EACCES},
      {"another user's file in a shared folder", true,
       [](const std::string& p) {
         return tw::WriteFileBytes(p, "former") && ::chmod(p.c_str(), 0644) == 0 &&
                (!IsRoot() || ::chown(p.c_str(), 0, 0) == 0);
       },
       EACCES},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);  // shared, not sticky
    const std::string path = dir.File("recipe.txt");
    if (!row.make(path)) {
      ASSERT_EQ(errno, EPERM) << "only a device node may be beyond this machine";
      continue;
    }
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    if (S_ISREG(before.st_mode) && IsRoot() && row.otherUser && before.st_uid == 0 &&
        std::string(row.what).find("own") != std::string::npos)
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    auto attempt = [&path] {
      const tw::ReplaceResult r = tw::ReplaceFile(path, "new");
      return r ? 0 : (r.stage == tw::ReplaceResult::kCreate ? r.error : 200);
    };
    int got;
    if (row.otherUser && IsRoot()) {
      got = AsOtherUser(attempt);
      ASSERT_NE(got, -1) << "could not run as another user";
    } else if (row.otherUser && std::string(row.what).find("another") != std::string::npos) {
      continue;  // no other user to own the file
    } else {
      got = attempt();
    }
    EXPECT_EQ(got, row.error);
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(FileBytes(path), "former");
    }
    EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"recipe.txt"}) << "nothing left beside";
  }
}

TEST(FileReplace, ANewFilePutInPlaceWhereTheFolderHasNoHardLinks) {
  TempDir dir;
  NoHardLinksUnder fat(dir.Path());
  const std::string path = dir.File("2026_1229_10-00-00.csv");
  ASSERT_TRUE(tw::ReplaceFile(path, "first", tw::ReplaceMode::kKeepExisting));
  EXPECT_GT(NoHardLinksUnder::Refused(), 0) << "the link was tried and refused";
  EXPECT_EQ(FileBytes(path), "first");
  const tw::ReplaceResult again = tw::ReplaceFile(path, "second", tw::ReplaceMode::kKeepExisting);
  EXPECT_FALSE(again);
  EXPECT_EQ(again.error, EEXIST);
  EXPECT_EQ(FileBytes(path), "first");
  // A name taken by a dangling link is taken as well.
  const std::string linked = dir.File("linked.csv");
  ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), linked.c_str()), 0);
  EXPECT_EQ(tw::ReplaceFile(linked, "x", tw::ReplaceMode::kKeepExisting).error, EEXIST);
  EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"2026_1229_10-00-00.csv", "linked.csv"}));
}

TEST(FileReplace, ASaveRemovesTheTemporariesThatKilledSavesLeftAndNothingElse) {
  TempDir dir;
  auto make = [&](const std::string& name, bool old) {
    const std::string p = dir.File(name);
    EXPECT_TRUE(tw::WriteFileBytes(p, std::string(4096, 'w')));
    if (old) {
      const timespec times[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
      EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }
    return p;
  };
  // Left by a save of another wave file killed ten minutes ago.
  make(".2026_1229_09-00-00.csv.k3v9q0a1b2c3d4e5.saving", true);
  // Another program's save under way: locked, or written just now.
  const std::string held = make(".config.ini.zzzzzzzzzzzzzzzz.saving", true);
  const int heldFd = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(heldFd, 0);
  ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
  make(".motor.txt.aaaaaaaaaaaaaaaa.saving", false);
  // Not of this writer's naming, or not a file.
  make(".notes.abc.saving", true);
  make("keep.k3v9q0a1b2c3d4e5.saving", true);
  make(".setting.ini.K3V9Q0A1B2C3D4E5.saving", true);
  ASSERT_EQ(::mkdir(dir.File(".folder.qqqqqqqqqqqqqqqq.saving").c_str(), 0755), 0);
  ASSERT_TRUE(tw::ReplaceFile(dir.File("2026_1229_10-00-00.csv"), "new", tw::ReplaceMode::kKeepExisting));
  EXPECT_EQ(FolderNames(dir.Path()),
            (std::set<std::string>{"2026_1229_10-00-00.csv", ".config.ini.zzzzzzzzzzzzzzzz.saving",
                                   ".motor.txt.aaaaaaaaaaaaaaaa.saving", ".notes.abc.saving",
                                   "keep.k3v9q0a1b2c3d4e5.saving", ".setting.ini.K3V9Q0A1B2C3D4E5.saving",
                                   ".folder.qqqqqqqqqqqqqqqq.saving"}));
  ::close(heldFd);
  ASSERT_TRUE(tw::ReplaceFile(dir.File("2026_1229_10-00-00.csv"), "newer"));
  EXPECT_FALSE(FolderNames(dir.Path()).count(".config.ini.zzzzzzzzzzzzzzzz.saving")) << "no longer held";
}

// A FAT image mounted through FUSE, as a stick is: where the tools are
// missing or the machine allows no FUSE mount, the test is skipped.
class FatImage {
 public:
  FatImage() {
    const std::string image = m_dir.File("stick.img"), mnt = m_dir.File("stick");
    if (std::system("command -v mkfs.vfat >/dev/null && command -v fusefat >/dev/null && "
                    "command -v fusermount >/dev/null") != 0) {
      m_why = "mkfs.vfat, fusefat or fusermount is not installed";
      return;
    }
    ::mkdir(mnt.c_str(), 0755);
    const std::string make = "truncate -s 8M '" + image + "' && mkfs.vfat '" + image + "' >/dev/null 2>&1 && " +
                             "fusefat -o rw+ '" + image + "' '" + mnt + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      m_why = "the FAT image could not be mounted here";
      return;
    }
    struct stat folder {}, parent {};
    if (::stat(mnt.c_str(), &folder) != 0 || ::stat(m_dir.Path().c_str(), &parent) != 0 ||
        folder.st_dev == parent.st_dev) {
      m_why = "the FAT image did not mount";
      return;
    }
    m_mount = mnt;
  }
  ~FatImage() {
    if (!m_mount.empty()) (void)!std::system(("fusermount -u '" + m_mount + "'").c_str());
  }
  const std::string& Mount() const { return m_mount; }
  const std::string& Why() const { return m_why; }

 private:
  TempDir m_dir;
  std::string m_mount, m_why;
};

TEST(FileReplace, SavesOnARealFatFileSystem) {
  FatImage fat;
  if (fat.Mount().empty()) GTEST_SKIP() << fat.Why();
  const std::string wave = fat.Mount() + "/2026_1229_10-00-00.csv";
  ASSERT_TRUE(tw::ReplaceFile(wave, "first", tw::ReplaceMode::kKeepExisting));
  EXPECT_EQ(tw::ReplaceFile(wave, "second", tw::ReplaceMode::kKeepExisting).error, EEXIST);
  EXPECT_EQ(FileBytes(wave), "first");
  const std::string ini = fat.Mount() + "/config.ini";
  ASSERT_TRUE(tw::ReplaceFile(ini, "[SerialPort]\r\nComNum=3\r\n"));
  ASSERT_TRUE(tw::ReplaceFile(ini, "[SerialPort]\r\nComNum=4\r\n"));
  EXPECT_EQ(FileBytes(ini), "[SerialPort]\r\nComNum=4\r\n");
  // A killed save's temporary on the stick goes with the next save.
  const std::string left = fat.Mount() + "/.old.csv.abcdefghijklmnop.saving";
  ASSERT_TRUE(tw::WriteFileBytes(left, std::string(1000, 'x')));
  const timespec times[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, left.c_str(), times, 0), 0);
  ASSERT_TRUE(tw::ReplaceFile(fat.Mount() + "/2026_1229_10-00-01.csv", "next", tw::ReplaceMode::kKeepExisting));
  EXPECT_EQ(FolderNames(fat.Mount()),
            (std::set<std::string>{"2026_1229_10-00-00.csv", "2026_1229_10-00-01.csv", "config.ini"}));
}

}  // namespace
