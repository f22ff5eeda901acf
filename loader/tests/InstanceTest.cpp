// A second start of the loader asks the running copy to come to the front
// and ends at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include "CSingleInstance.h"

TEST(LoaderInstance, SecondStartRaisesTheRunningCopyAndEnds) {
  int argc = 1;
  char name[] = "loader_instance_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  CSingleInstance running(QStringLiteral("Morrowgate"));
  if (!running.Claim()) GTEST_SKIP() << "a Morrowgate is running on this machine";
  QSignalSpy activated(&running, &CSingleInstance::activateRequested);

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(env);
  second.start(QString(TW_PROGRAM_DIR) + "/Morrowgate", {});
  ASSERT_TRUE(second.waitForStarted(5000));
  QElapsedTimer timer;
  timer.start();
  while (second.state() != QProcess::NotRunning && timer.elapsed() < 15000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.waitForFinished(20);
  }
  ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second copy stayed";
  EXPECT_EQ(second.exitCode(), 0);
  while (activated.count() == 0 && timer.elapsed() < 17000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(activated.count(), 1);
}
