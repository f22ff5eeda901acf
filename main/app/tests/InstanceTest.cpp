// A second start of the program asks the running copy to come to the front
// and ends at once.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "CSingleInstance.h"
#include "common/ini/GbkText.h"
#include "TempDir.h"

namespace {

QProcess* StartProgram(const QString& instance, const TempDataFolder& folder) {
  auto* p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TW_INSTANCE_NAME", instance);
  env.insert("TW_DATA_DIR", QString::fromStdString(folder.Data("")));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(QString(TW_PROGRAM_DIR) + "/Tarnwick", {});
  return p;
}

QString UniqueName(const char* what) {
  return QString("tw-instance-test-%1-%2").arg(getpid()).arg(what);
}

TEST(SingleInstance, SecondStartAsksTheRunningCopyToComeForwardAndEnds) {
  TestApp();
  TempDataFolder folder;
  const QString name = UniqueName("a");
  CSingleInstance first(name);
  ASSERT_TRUE(first.Claim());
  QSignalSpy activated(&first, &CSingleInstance::activateRequested);

  std::unique_ptr<QProcess> second(StartProgram(name, folder));
  ASSERT_TRUE(WaitFor([&] { return second->state() == QProcess::NotRunning; }, 15000)) << "the second copy stayed";
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(WaitFor([&] { return activated.count() == 1; }, 2000));
  // It ended before reading its configuration: nothing was written back.
  std::string before, after;
  tw::ReadFileBytes(std::string(TW_SHIPPED_DATA_DIR) + "/config.ini", before);
  tw::ReadFileBytes(folder.Data("config.ini"), after);
  EXPECT_EQ(before, after);
}

TEST(SingleInstance, TheProgramItselfHoldsTheNameWhileItRuns) {
  TestApp();
  TempDataFolder folder;
  const QString name = UniqueName("b");
  std::unique_ptr<QProcess> first(StartProgram(name, folder));
  ASSERT_TRUE(first->waitForStarted(5000));
  // The first copy claims the name before its main window exists.
  ASSERT_TRUE(WaitFor([&] { return CSingleInstance::ActivateRunning(name, 200); }, 15000));

  std::unique_ptr<QProcess> second(StartProgram(name, folder));
  EXPECT_TRUE(WaitFor([&] { return second->state() == QProcess::NotRunning; }, 15000));
  EXPECT_EQ(first->state(), QProcess::Running);

  first->terminate();
  if (!first->waitForFinished(5000)) first->kill();
  first->waitForFinished(2000);
  // With the first copy gone the name is free again.
  CSingleInstance later(name);
  EXPECT_TRUE(later.Claim());
}

// The name is the user's own: a socket of the name another user planted in
// the shared temporary folder, where the names used to be, neither keeps the
// program from holding its name nor gets its activation requests.
TEST(SingleInstance, ANameTakenInTheSharedTemporaryFolderIsNotTheProgramsName) {
  TestApp();
  const QString name = UniqueName("c");
  const QString shared = QDir::tempPath() + "/" + name;
  QLocalServer planted;
  ASSERT_TRUE(planted.listen(shared));
  CSingleInstance first(name);
  ASSERT_TRUE(first.Claim());
  QSignalSpy activated(&first, &CSingleInstance::activateRequested);
  ASSERT_TRUE(CSingleInstance::ActivateRunning(name, 2000));
  EXPECT_TRUE(WaitFor([&] { return activated.count() == 1; }, 2000));
  EXPECT_FALSE(planted.hasPendingConnections());
  planted.close();
}

// Without a session runtime folder the names go to a folder of the user's
// own in the temporary folder. What another user may have put there first
// under the names one could foresee, or under the folder's own form (of
// another owner, open to others, a link), neither switches the guard off
// nor is taken.
TEST(SingleInstance, WithoutASessionRuntimeFolderTheNamesLiveInAFolderOfTheUsersOwn) {
  TestApp();
  TempDir shared, elsewhere;
  ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
  const QByteArray formerTmp = qgetenv("TMPDIR"), formerRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", QByteArray::fromStdString(shared.Path()));
  qunsetenv("XDG_RUNTIME_DIR");
  const bool root = ::geteuid() == 0;
  const std::string uid = std::to_string(::getuid());
  std::set<std::string> planted;
  auto plant = [&](const std::string& name, mode_t mode, bool otherOwner) {
    planted.insert(name);
    const std::string p = shared.File(name);
    ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    if (otherOwner && root) {
      ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    }
  };
  plant("tarnwick-" + uid, 0700, true);
  plant("runtime-root", 0700, true);
  plant("tarnwick-" + uid + ".00000000", 0755, false);
  if (root) plant("tarnwick-" + uid + ".00000001", 0700, true);
  ASSERT_EQ(::chmod(elsewhere.Path().c_str(), 0700), 0);
  planted.insert("tarnwick-" + uid + ".00000002");
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), shared.File("tarnwick-" + uid + ".00000002").c_str()), 0);

  const QString name = UniqueName("d");
  {
    CSingleInstance first(name);
    ASSERT_TRUE(first.Claim());
    QSignalSpy activated(&first, &CSingleInstance::activateRequested);
    CSingleInstance second(name);
    EXPECT_FALSE(second.Claim()) << "the guard holds";
    EXPECT_TRUE(WaitFor([&] { return activated.count() == 1; }, 2000));
    // The names are in one new folder, the user's own with mode 0700.
    int own = 0;
    for (const QString& entry : QDir(QString::fromStdString(shared.Path())).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const std::string p = shared.File(entry.toStdString());
      struct stat st {};
      ASSERT_EQ(::lstat(p.c_str(), &st), 0);
      const std::string n = entry.toStdString();
      if (n.rfind("tarnwick-" + uid + ".", 0) != 0 || planted.count(n)) continue;
      ++own;
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_uid, ::getuid());
      EXPECT_EQ(st.st_mode & 07777, 0700u);
      EXPECT_TRUE(QFile::exists(QString::fromStdString(p) + "/" + name + ".lock"));
    }
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(QDir(QString::fromStdString(elsewhere.Path())).isEmpty()) << "the link was not followed";
  }
  qputenv("TMPDIR", formerTmp);
  if (formerRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
  else qputenv("XDG_RUNTIME_DIR", formerRuntime);
  if (formerTmp.isEmpty()) qunsetenv("TMPDIR");
}

}  // namespace
