#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

#include "CDriveWindow.h"
#include "CScriptedPrompt.h"
#include "DriveWindowWaits.h"

namespace {

class Window : public QWidget, public CDriveWindow {
 public:
  Window() : CDriveWindow(this) { Add(1, new QLineEdit(this)); }
  using CDriveWindow::IntegerOf;
  using CDriveWindow::NumberOf;
  using CDriveWindow::PostStop;
  using CDriveWindow::RunDrive;
};

bool WaitFor(const std::function<bool()>& cond) { return windowwaits::Until(cond, 3000); }

TEST(DriveWindow, WorkRunsOffTheWindowThreadAndItsCompletionOnIt) {
  Window w;
  std::atomic<bool> offThread{false};
  bool thenOnWindowThread = false;
  bool done = false;
  w.RunDrive([&] { offThread = QThread::currentThread() != w.thread(); },
             [&] {
               thenOnWindowThread = QThread::currentThread() == w.thread();
               done = true;
             });
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_TRUE(offThread);
  EXPECT_TRUE(thenOnWindowThread);
}

// A window whose step posts its next step from a completion is busy from
// the first post to the last completion: a caller waiting for it idle never
// sees the gaps between the steps.
TEST(DriveWindow, IdleOnlyAfterTheLastCompletionOfAChain) {
  Window w;
  std::vector<int> order;
  w.RunDrive([] { QThread::msleep(5); },
             [&] {
               order.push_back(1);
               w.RunDrive([] { QThread::msleep(5); },
                          [&] {
                            order.push_back(2);
                            w.PostStop([] { QThread::msleep(5); }, [&] { order.push_back(3); });
                          });
             });
  QElapsedTimer t;
  t.start();
  while (!w.DriveIdle() && t.elapsed() < 3000) QTest::qWait(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << "idle before the chain's last completion";
}

TEST(DriveWindow, NoCompletionAfterTheWindowIsGone) {
  auto w = std::make_unique<Window>();
  std::atomic<bool> release{false};
  auto ran = std::make_shared<std::atomic<bool>>(false);
  bool thenRan = false;
  w->RunDrive(
      [&release, ran] {
        while (!release) QThread::msleep(1);
        *ran = true;
      },
      [&] { thenRan = true; });
  w.reset();
  release = true;
  ASSERT_TRUE(WaitFor([&] { return ran->load(); }));
  QTest::qWait(50);
  EXPECT_FALSE(thenRan);
}

TEST(DriveWindow, TypedFieldsRefuseWhatIsNotWhollyOneNumber) {
  Window w;
  CScriptedPrompt prompt;
  struct Row {
    const char* text;
    bool integer;
    bool ok;
  } rows[] = {{"12", true, true},   {" -7 ", true, true}, {"", true, false},   {"abc", true, false},
              {"12abc", true, false}, {"1.5", true, false}, {"nan", false, false}, {"inf", false, false},
              {"-inf", false, false}, {"1e309", false, false}, {"1,5", false, false}, {"2.5e1", false, true}};
  for (const Row& r : rows) {
    w.SetText(1, QString::fromUtf8(r.text));
    prompt.shown.clear();
    bool ok;
    if (r.integer) {
      int64_t v = 0;
      ok = w.IntegerOf(1, v);
    } else {
      double v = 0;
      ok = w.NumberOf(1, v);
    }
    EXPECT_EQ(ok, r.ok) << r.text;
    EXPECT_EQ(prompt.shown.size(), r.ok ? 0u : 1u) << r.text;
    if (!r.ok && !prompt.shown.empty()) {
      EXPECT_EQ(prompt.shown[0].text, r.integer ? CDriveWindow::NotAnInteger() : CDriveWindow::NotANumber()) << r.text;
    }
  }
  int64_t v = 0;
  w.SetText(1, "300");
  prompt.shown.clear();
  EXPECT_FALSE(w.IntegerOf(1, v, 1, 200, QString::fromUtf8("范围")));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, QString::fromUtf8("范围"));
}

}  // namespace
