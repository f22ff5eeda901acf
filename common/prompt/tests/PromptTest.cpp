// The prompt service: the real message box's caption, the scripted one's
// record and answers, and the plain C++ libraries' prompts reaching it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>
#include <vector>

#include "CPrompt.h"
#include "CScriptedPrompt.h"
#include "DataPrompts.h"
#include "ModalHelpers.h"

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "prompt_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// The message box names the program when its caller gives no caption, and
// is wide enough for the caption beside the frame's buttons.
TEST(PromptBox, CaptionIsTheProgramsNameAndFitsTheTitleBar) {
  App();
  QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
  for (const QString& caption : {QString(), QStringLiteral("参数写入"), QStringLiteral("Morrowgate")}) {
    const twtest::ShownMessageBox box = twtest::AcceptMessageBox(
        [&] { CPrompt().Show(nullptr, QStringLiteral("好"), caption, CPrompt::kOk, CPrompt::kInformation); });
    const QString want = caption.isEmpty() ? QStringLiteral("Tarnwick") : caption;
    EXPECT_EQ(box.title, want);
    EXPECT_GE(box.width, twtest::WidthForCaption(want));
  }
}

// A scripted prompt is the service while it lives, answers from its script
// and then with the default (Yes to a question, OK otherwise).
TEST(ScriptedPrompt, InstallsItselfAndAnswersFromItsScript) {
  CPrompt* real = CPrompt::Instance();
  {
    CScriptedPrompt scripted;
    EXPECT_EQ(CPrompt::Instance(), &scripted);
    scripted.answers = {CPrompt::kIdNo};
    EXPECT_EQ(CPrompt::Instance()->Show(nullptr, "q1", "c", CPrompt::kYesNo, CPrompt::kQuestion), CPrompt::kIdNo);
    EXPECT_EQ(CPrompt::Instance()->Show(nullptr, "q2", "", CPrompt::kYesNo, CPrompt::kNoIcon), CPrompt::kIdYes);
    EXPECT_EQ(CPrompt::Instance()->Show(nullptr, "m", "", CPrompt::kOk, CPrompt::kError), CPrompt::kIdOk);
    ASSERT_EQ(scripted.shown.size(), 3u);
    EXPECT_EQ(scripted.shown[0].text, "q1");
    EXPECT_EQ(scripted.shown[0].caption, "c");
    EXPECT_EQ(scripted.shown[2].icon, CPrompt::kError);
  }
  EXPECT_EQ(CPrompt::Instance(), real);
}

// The data services and the EtherCAT core ask through dataprompt: headless
// it answers OK and No without showing anything; routed, the texts reach
// the program's prompt with the buttons asked for and its answer returns.
TEST(DataPrompts, HeadlessAnswersAndRoutedToThePrompt) {
  dataprompt::SetHandler({});
  EXPECT_EQ(dataprompt::Show(nullptr, "m"), dataprompt::kIdOk);
  EXPECT_EQ(dataprompt::Show(nullptr, "q", dataprompt::kYesNo), dataprompt::kIdNo);

  CScriptedPrompt scripted;
  CPrompt::RouteDataPrompts();
  scripted.answers = {CPrompt::kIdYes, CPrompt::kIdNo};
  EXPECT_EQ(dataprompt::Show(nullptr, "电机参数写入成功", dataprompt::kYesNo), dataprompt::kIdYes);
  EXPECT_EQ(dataprompt::Show(nullptr, "未进行磁极辨识", dataprompt::kYesNo), dataprompt::kIdNo);
  EXPECT_EQ(dataprompt::Show(nullptr, "操作失败"), dataprompt::kIdOk);
  ASSERT_EQ(scripted.shown.size(), 3u);
  EXPECT_EQ(scripted.shown[0].text, QStringLiteral("电机参数写入成功"));
  EXPECT_EQ(scripted.shown[0].buttons, CPrompt::kYesNo);
  EXPECT_EQ(scripted.shown[2].buttons, CPrompt::kOk);
  EXPECT_TRUE(scripted.shown[2].caption.isEmpty());
  dataprompt::SetHandler({});
}

// Given on a worker thread, nothing waits for a box: a note is shown on the
// windows' thread (a box made on a worker is made where no window may be)
// after the worker has gone on; a question is the window's to ask on its
// own thread, so it is not shown and answered No.
TEST(DataPrompts, GivenOnAWorkerNothingWaitsForTheBox) {
  App();
  struct ThreadPrompt : CScriptedPrompt {
    int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
      threads.push_back(QThread::currentThread());
      return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
    }
    std::vector<QThread*> threads;
  } scripted;
  CPrompt::RouteDataPrompts();
  scripted.answers = {CPrompt::kIdYes, CPrompt::kIdYes};
  int question = 0, note = 0;
  std::thread worker([&] {
    question = dataprompt::Show(nullptr, "未进行磁极辨识，是否进入磁极辨识界面", dataprompt::kYesNo);
    note = dataprompt::Show(nullptr, "操作失败");
  });
  // The worker ends without the windows' thread turning once.
  worker.join();
  EXPECT_EQ(question, dataprompt::kIdNo);
  EXPECT_EQ(note, dataprompt::kIdOk);
  EXPECT_TRUE(scripted.shown.empty());
  QElapsedTimer clock;
  clock.start();
  while (scripted.shown.empty() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_EQ(scripted.shown.size(), 1u);
  EXPECT_EQ(scripted.shown[0].text, QStringLiteral("操作失败"));
  EXPECT_EQ(scripted.threads[0], QApplication::instance()->thread());
  dataprompt::SetHandler({});
}

}  // namespace
