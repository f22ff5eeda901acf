// The tuning sessions' stops against the program's own line (its status poll
// on it): an abort clicked while the automatic tuning's progress poll is in
// flight on a late line goes out at once and ends the run without a lost
// link said; a window closed while its session's question is open gets no
// further step, only its close writes; a drive frozen during a run shows the
// lost link within a bound while the window's thread goes on.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <functional>
#include <iostream>

#include "AppCommands.h"
#include "AppMotionDriveTest.h"
#include "AppTestSupport.h"
#include "CAutoTuneDlg.h"
#include "CDDLHallIdentifyDlg.h"
#include "CDriveCommands.h"
#include "CETuneDlg.h"
#include "CInertiaIdentifyDlg.h"
#include "CManualTuneDlg.h"
#include "CMainFrame.h"
#include "CScriptedPrompt.h"
#include "CTuneDlg.h"
#include "CTuneLimitSettingDlg.h"
#include "DriveWindowWaits.h"
#include "MotionSequence.h"
#include "RequestLogQuery.h"
#include "ThreadStall.h"
#include "TuningSequence.h"

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

QString U(const char* s) { return QString::fromUtf8(s); }

// The writes to reg among the requests after the first `since`.
size_t WritesAfter(const std::vector<sim::RequestRecord>& log, size_t since, uint16_t reg) {
  size_t n = 0;
  for (size_t i = since; i < log.size(); ++i)
    if (requestlog::IsWrite(log[i]) && log[i].address == reg) ++n;
  return n;
}

// The scripted prompt, running during a question what the test says the
// user or the program does while the box is open.
struct QuestionPrompt : CScriptedPrompt {
  std::function<void()> whileAsked;
  int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
    if (buttons == kYesNo && whileAsked) {
      auto act = std::move(whileAsked);
      whileAsked = {};
      act();
    }
    return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
  }
  bool Said(const char* text) const {
    for (const Shown& s : shown)
      if (s.text == U(text)) return true;
    return false;
  }
};

class TuningSessionStopsTest : public AppMotionDriveTest {
 protected:
  static constexpr int kPort = 264;
  int Port() const override { return kPort; }
  bool Options(sim::MotionOptions&, sim::TuningOptions& o) override {
    o.stageMs = 150;
    o.noCompletion = true;  // a run goes on until it is ended
    o.watchdogMs = 3000;
    return true;
  }
  // The automatic tuning page of the gain tuning window, its start-up in.
  CETuneDlg* AutoTunePage() {
    EXPECT_TRUE(frame->ExecuteCommand(cmd::kTune));
    auto* tune = frame->findChild<CTuneDlg*>();
    if (!tune) return nullptr;
    tune->AutoPage()->Tabs()->setCurrentIndex(1);
    CETuneDlg* page = tune->AutoPage()->AutoTunePage();
    if (!windowwaits::Opened(page)) return nullptr;
    page->Session().positiveLimit = 5000;
    page->Session().negativeLimit = -5000;
    return page;
  }
  // The manual page of the gain tuning window, its start-up in.
  CManualTuneDlg* ManualPage() {
    EXPECT_TRUE(frame->ExecuteCommand(cmd::kTune));
    auto* tune = frame->findChild<CTuneDlg*>();
    if (!tune) return nullptr;
    CManualTuneDlg* manual = tune->ManualPage();
    return WaitFor([&] { return manual->DriveIdle(); }, 5000) ? manual : nullptr;
  }
  // A run started and its keep-alive going.
  bool Running(CETuneDlg* page) {
    const size_t since = drive.RequestLog().size();
    page->OnStartStop();
    return WaitFor([&] { return page->Session().state == 1 && page->DriveIdle(); }, 8000) &&
           WaitFor([&] { return WritesAfter(drive.RequestLog(), since, 0x3006) >= 2; }, 5000);
  }

  QuestionPrompt prompt;
};

TEST_F(TuningSessionStopsTest, AnAbortDuringTheProgressPollOnALateLineGoesOutAtOnce) {
  CETuneDlg* page = AutoTunePage();
  ASSERT_NE(page, nullptr);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    drive.GetFaults().Clear();
    ASSERT_TRUE(Running(page));
    // Replies 100 ms late: a whole pass of the progress poll (status, E-stop,
    // keep-alive, stage) takes over 400 ms, one request about 100 ms.
    drive.GetFaults().SetReplyDelay(milliseconds(100));
    QTest::qWait(300 + 90 * round);  // somewhere in a pass
    prompt.shown.clear();
    const size_t since = drive.RequestLog().size();
    const auto click = steady_clock::now();
    page->OnStartStop();
    ASSERT_TRUE(WaitFor([&] { return requestlog::FirstWrite(drive.RequestLog(), since, 0x3023, 0) >= 0; }, 3000))
        << "the abort was not written";
    const auto log = drive.RequestLog();
    const auto at = log[static_cast<size_t>(requestlog::FirstWrite(log, since, 0x3023, 0))].time;
    const auto ms = duration_cast<milliseconds>(at - click).count();
    std::cout << "[ figure ] abort written " << ms << " ms after the click\n";
    // Nothing more of the run's poll goes before it: only what other windows
    // (the status poll, the response-level page) had asked meanwhile.
    const size_t stop = static_cast<size_t>(requestlog::FirstWrite(log, since, 0x3023, 0));
    for (size_t i = since + 1; i < stop; ++i)
      for (uint16_t reg : {0x2028, 0x2002, 0x3006, 0x3024})
        EXPECT_NE(log[i].address, reg) << "the poll's pass went on before the abort, request " << i - since;
    EXPECT_LT(ms, 1000);
    ASSERT_TRUE(WaitFor([&] { return page->DriveIdle() && page->StartButton()->isEnabled(); }, 5000));
    EXPECT_EQ(page->Session().state, 0);
    EXPECT_EQ(page->StartButton()->text(), U("开始"));
    EXPECT_FALSE(page->Session().ProgressRunning());
    // The pass cut short says nothing of the link, and the poll has ended.
    QTest::qWait(400);
    EXPECT_FALSE(prompt.Said("通信已断开"));
    const size_t after = drive.RequestLog().size();
    QTest::qWait(400);
    EXPECT_EQ(WritesAfter(drive.RequestLog(), after, 0x3006), 0u) << "the keep-alive went on";
  }
  drive.GetFaults().Clear();
}

TEST_F(TuningSessionStopsTest, AWindowClosedWhileItsSessionAsksGetsOnlyItsCloseWrites) {
  // The drive is in its emergency stop: the servo-on asks whether to release it.
  struct Case {
    const char* name;
    int answer;
    bool closeWhileAsked;
  };
  const Case cases[] = {{"Yes", CPrompt::kIdYes, false},
                        {"No", CPrompt::kIdNo, false},
                        {"closed while asked, then Yes", CPrompt::kIdYes, true}};
  const char* question = "设备处于急停状态，取消急停继续请点击“是”";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.Registers().Set16(0x2002, 1);
    drive.Registers().Set16(0x200A, 0);
    // The inertia window, a window of its own that goes when closed.
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kInertia));
    auto* inertia = frame->findChild<CInertiaIdentifyDlg*>();
    ASSERT_NE(inertia, nullptr);
    ASSERT_TRUE(windowwaits::Opened(inertia));
    prompt.shown.clear();
    prompt.answers = {c.answer};
    size_t asked = 0;
    if (c.closeWhileAsked)
      prompt.whileAsked = [&] {
        asked = drive.RequestLog().size();
        inertia->close();
      };
    const size_t since = drive.RequestLog().size();
    inertia->OnServo();
    if (c.closeWhileAsked) {
      ASSERT_TRUE(WaitFor([&] { return frame->findChildren<CInertiaIdentifyDlg*>().isEmpty(); }, 5000));
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
      EXPECT_TRUE(prompt.Said(question));
      const auto log = drive.RequestLog();
      EXPECT_LT(requestlog::FirstWrite(log, asked, 0x2002, 0), 0) << "the stop was released after the close";
      EXPECT_EQ(WritesAfter(log, asked, 0x1A05), 0u) << "the servo-on went on after the close";
      EXPECT_GE(requestlog::FirstWrite(log, asked, 0x200A, 65), 0) << "no close write";
      EXPECT_EQ(drive.Registers().Get16(0x2002), 1);
      continue;
    }
    ASSERT_TRUE(WaitFor([&] { return inertia->DriveIdle() && inertia->ServoButton()->isEnabled(); }, 8000));
    EXPECT_TRUE(prompt.Said(question));
    const auto log = drive.RequestLog();
    if (c.answer == CPrompt::kIdYes) {
      EXPECT_GE(requestlog::FirstWrite(log, since, 0x2002, 0), 0);
      EXPECT_TRUE(inertia->Session().servoOn);
      EXPECT_EQ(inertia->ServoButton()->text(), U("使能OFF"));
      inertia->OnServo();
      ASSERT_TRUE(WaitFor([&] { return inertia->DriveIdle() && !inertia->Session().servoOn; }, 8000));
    } else {
      EXPECT_LT(requestlog::FirstWrite(log, since, 0x2002, 0), 0);
      EXPECT_EQ(WritesAfter(log, since, 0x1A05), 0u);
      EXPECT_FALSE(inertia->Session().servoOn);
      EXPECT_EQ(inertia->ServoButton()->text(), U("使能ON"));
    }
    inertia->close();
    ASSERT_TRUE(WaitFor([&] { return frame->findChildren<CInertiaIdentifyDlg*>().isEmpty(); }, 5000));
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
  }
  drive.Registers().Set16(0x2002, 0);
  // The travel-limit dialog, cancelled while its question is open: its close
  // writes end the JOG function and nothing of the servo-on follows.
  drive.Registers().Set16(0x2002, 1);
  {
    CTuneLimitSettingDlg limits(frame->TuneContext(), frame);
    limits.show();
    ASSERT_TRUE(windowwaits::Opened(&limits));
    prompt.shown.clear();
    prompt.answers = {CPrompt::kIdYes};
    size_t asked = 0;
    prompt.whileAsked = [&] {
      asked = drive.RequestLog().size();
      limits.reject();
    };
    limits.OnServo();
    ASSERT_TRUE(WaitFor([&] { return asked > 0 && limits.DriveIdle(); }, 8000));
    EXPECT_FALSE(limits.Session().servoOn);
    const auto log = drive.RequestLog();
    EXPECT_LT(requestlog::FirstWrite(log, asked, 0x2002, 0), 0);
    EXPECT_EQ(WritesAfter(log, asked, 0x3008), 0u) << "the servo went on after the cancel";
  }
  ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
  EXPECT_EQ(drive.Registers().Get16(0x3008), 0);
  drive.Registers().Set16(0x2002, 0);
}

TEST_F(TuningSessionStopsTest, AFrozenDriveDuringARunShowsTheLostLinkWhileTheWindowGoesOn) {
  CETuneDlg* page = AutoTunePage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Running(page));
  prompt.shown.clear();
  const auto cut = steady_clock::now();
  auto shownAt = cut;
  const qint64 stall = twtest::LongestStallMs(
      [&] { drive.Freeze(); },
      [&] {
        if (!prompt.Said("通信已断开")) return false;
        if (shownAt == cut) shownAt = steady_clock::now();
        return page->Session().state == 0;
      },
      15000);
  drive.Resume();
  ASSERT_TRUE(prompt.Said("通信已断开"));
  const auto ms = duration_cast<milliseconds>(shownAt - cut).count();
  std::cout << "[ figure ] lost link shown " << ms << " ms after the freeze; longest stall " << stall << " ms\n";
  // The program's status poll finds the drive gone within its tries.
  EXPECT_LT(ms, 9000);
  // The drive is frozen: a wait for it on the window's thread lasts at least
  // one whole reply time (200 ms). A busy machine's scheduling alone has
  // stalled the thread for about 100 ms.
  EXPECT_LT(stall, 150) << "the window's thread waited for the drive";
  // The session stops on the drive's side; the window shows it once the
  // work's end reaches its thread, a moment later on a busy machine.
  EXPECT_TRUE(WaitFor([&] { return page->StartButton()->text() == U("开始"); }, 3000));
  EXPECT_EQ(page->StartButton()->text(), U("开始"));
}

TEST_F(TuningSessionStopsTest, ClosingDuringASessionsWorkLeavesAtOnceAndItsCloseWritesFollow) {
  // Replies 100 ms late: a step or a pass is in the middle of its requests
  // when the window goes.
  struct Case {
    const char* name;
    std::function<QWidget*()> start;  // the window, its session's work going on
    uint16_t closeRegister;
    uint16_t closeValue;
  };
  const Case cases[] = {
      {"inertia, its servo-on step running",
       [&]() -> QWidget* {
         EXPECT_TRUE(frame->ExecuteCommand(cmd::kInertia));
         auto* inertia = frame->findChild<CInertiaIdentifyDlg*>();
         if (!inertia || !windowwaits::Opened(inertia)) return nullptr;
         drive.GetFaults().SetReplyDelay(milliseconds(100));
         inertia->OnServo();
         QTest::qWait(150);
         return inertia->DriveIdle() ? nullptr : inertia;
       },
       0x200A, 65},
      {"Hall identification, its display poll going on",
       [&]() -> QWidget* {
         auto* hall = new CDDLHallIdentifyDlg(frame->IdentifyContext(), frame);
         hall->setAttribute(Qt::WA_DeleteOnClose);
         hall->show();
         const size_t from = drive.RequestLog().size();
         if (!WaitFor([&] { return requestlog::Requests(drive.RequestLog(), 0x03, 0x2102).size() > 0 &&
                                   drive.RequestLog().size() > from + 2; }, 5000))
           return nullptr;
         drive.GetFaults().SetReplyDelay(milliseconds(100));
         QTest::qWait(150);
         return hall;
       },
       0x1E05, 0},
      {"automatic tuning, its run's polls going on",
       [&]() -> QWidget* {
         CETuneDlg* page = AutoTunePage();
         if (!page || !Running(page)) return nullptr;
         drive.GetFaults().SetReplyDelay(milliseconds(100));
         QTest::qWait(150);
         return page->window();
       },
       0x3023, 0},
      {"manual tuning, its run's start on the line",
       [&]() -> QWidget* {
         CManualTuneDlg* manual = ManualPage();
         if (!manual) return nullptr;
         drive.GetFaults().SetReplyDelay(milliseconds(100));
         manual->OnRun();
         QTest::qWait(150);
         return manual->DriveIdle() ? nullptr : manual->window();
       },
       0x0532, 0},
      {"manual tuning, its test running",
       [&]() -> QWidget* {
         CManualTuneDlg* manual = ManualPage();
         if (!manual) return nullptr;
         manual->OnRun();
         if (!WaitFor([&] { return manual->Session().running && manual->DriveIdle(); }, 5000)) return nullptr;
         drive.GetFaults().SetReplyDelay(milliseconds(100));
         manual->OnApply();  // its download on the line
         QTest::qWait(150);
         return manual->window();
       },
       0x0532, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drive.GetFaults().Clear();
    QWidget* w = c.start();
    ASSERT_NE(w, nullptr);
    QPointer<QWidget> window(w);
    const size_t since = drive.RequestLog().size();
    const qint64 stall = twtest::LongestStallMs([&] { w->close(); }, [&] { return window.isNull(); }, 5000);
    ASSERT_TRUE(window.isNull()) << "the window did not go";
    std::cout << "[ figure ] " << c.name << ": longest stall at the close " << stall << " ms\n";
    EXPECT_LT(stall, 50) << "the window's thread waited for the session's work";
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    size_t closeWrites = 0;
    const auto log = drive.RequestLog();
    for (size_t i = since; i < log.size(); ++i)
      if (requestlog::IsWrite(log[i]) && log[i].address == c.closeRegister && !log[i].values.empty() &&
          log[i].values[0] == c.closeValue)
        ++closeWrites;
    EXPECT_EQ(closeWrites, 1u) << "the close write went out " << closeWrites << " times";
    EXPECT_EQ(drive.Registers().Get16(c.closeRegister), c.closeValue) << "something came after the close write";
  }
  drive.GetFaults().Clear();
}

}  // namespace
