// A second start of the program asks the running copy to come to the front
// and ends at once.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <unistd.h>

#include "AppTestSupport.h"
#include "CSingleInstance.h"
#include "common/ini/GbkText.h"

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

}  // namespace
