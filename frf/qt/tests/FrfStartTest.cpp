// The start of a test in the FRF window: its checks of the drive run on the
// window's command queue, never on the window's thread; a refusal says why;
// a second start click while they run does nothing; 停止 while they run is
// never refused and no test's writes follow the stop.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "DataPrompts.h"
#include "FrfWindowFixture.h"
#include "RequestLogQuery.h"
#include "ThreadStall.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kStatusWord = 0x2028, kServo = 0x3008, kRun = 0x3036, kMode = 0x3000;

// The requests the drive carried out (a frozen drive's are lost).
requestlog::Log Served(const sim::DriveSim& drive) {
  requestlog::Log out;
  for (const sim::RequestRecord& r : drive.RequestLog())
    if (!r.frozen) out.push_back(r);
  return out;
}

class FrfStartTest : public FrfWindowTest {
 protected:
  QPushButton* Quick(CMechanicalBodeChart& dlg) const { return dlg.Button(CMechanicalBodeChart::IDC_QUICK); }
  QPushButton* Fine(CMechanicalBodeChart& dlg) const { return dlg.Button(CMechanicalBodeChart::IDC_FINE); }
  // The window as it was before the click: idle, settings and both start
  // buttons enabled, their own texts.
  void ExpectIdle(CMechanicalBodeChart& dlg) {
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_FALSE(dlg.IsStarting());
    EXPECT_EQ(0, dlg.Mode());
    EXPECT_EQ(QStringLiteral("快速FRF"), Quick(dlg)->text());
    EXPECT_EQ(QStringLiteral("精调FRF"), Fine(dlg)->text());
    EXPECT_TRUE(Quick(dlg)->isEnabled());
    EXPECT_TRUE(Fine(dlg)->isEnabled());
    EXPECT_TRUE(dlg.TestTypeList()->isEnabled());
    EXPECT_TRUE(dlg.Edit(CMechanicalBodeChart::IDC_AMPLITUDE)->isEnabled());
  }
};

}  // namespace

// A refused start says why and writes nothing; the checks wait for the
// drive on the window's queue, so a silent (frozen) drive holds the window's
// thread for no longer than a click, for all the tries of the status read.
// A start click while they run does nothing.
TEST_F(FrfStartTest, RefusedStartsSayWhyAndNeverHoldTheWindowsThread) {
  struct Case {
    const char* name;
    std::function<void(WindowSimDrive&)> setup;
    QString message;
    size_t statusReads;  // at most this many requests for the status word: one start's tries
  } cases[] = {
      {"drive in fault", [](WindowSimDrive& s) { s.drive.Registers().Set16(kStatusWord, 0x3000); },
       QStringLiteral("设备故障！"), 1},
      {"not ready", [](WindowSimDrive& s) { s.drive.Registers().Set16(kStatusWord, 0x0000); },
       QStringLiteral("设备未准备好！"), 1},
      {"frozen drive", [](WindowSimDrive& s) { s.drive.Freeze(); }, QStringLiteral("设备通信已断开！"),
       CFrfTestRunner::kTries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSimDrive sim;
    auto dlg = Open(&sim.oper);
    c.setup(sim);
    sim.drive.ClearRequestLog();
    shown.clear();
    bool secondStartSeen = false;
    const auto clicked = std::chrono::steady_clock::now();
    const qint64 stall = twtest::LongestStallMs(
        [&] {
          Quick(*dlg)->click();
          EXPECT_TRUE(dlg->IsStarting());
          EXPECT_EQ(QStringLiteral("停止"), Quick(*dlg)->text());
          EXPECT_FALSE(Fine(*dlg)->isEnabled());
          EXPECT_FALSE(dlg->TestTypeList()->isEnabled());
          // The other start button's click, handled while the checks run.
          dlg->OnBntStartTestDetail();
          secondStartSeen = dlg->IsStarting() && dlg->Mode() == 1 && Fine(*dlg)->text() == QStringLiteral("精调FRF");
        },
        [&] { return !shown.empty() && !dlg->IsDriveTaskRunning(); }, 30000);
    EXPECT_TRUE(secondStartSeen) << "a second start while the checks run changes nothing";
    EXPECT_LT(stall, 50) << "the window's thread waited for the drive";
    EXPECT_EQ(std::vector<QString>{c.message}, shown);
    ExpectIdle(*dlg);
    {
      std::ostringstream writes;
      for (const sim::RequestRecord& r : sim.drive.RequestLog())
        if (requestlog::IsWrite(r))
          writes << " 0x" << std::hex << r.address << std::dec << (r.frozen ? " (frozen)" : "") << " at +"
                 << std::chrono::duration_cast<std::chrono::milliseconds>(r.time - clicked).count() << " ms";
      EXPECT_EQ(0u, requestlog::WriteCount(sim.drive.RequestLog()))
          << "nothing is written before the checks passed; written:" << writes.str();
    }
    const size_t statusReads = requestlog::Requests(sim.drive.RequestLog(), 0x03, kStatusWord).size();
    EXPECT_GE(statusReads, 1u);
    EXPECT_LE(statusReads, c.statusReads);
    if (sim.drive.Frozen()) sim.drive.Resume();
  }
}

// 停止 while the start checks run: taken at once, and no test's write
// follows the stop writes: not while a check waits on a silent drive, and
// not when the checks have passed and their completion is still to come.
TEST_F(FrfStartTest, StopDuringTheChecksIsTakenAndNoTestFollows) {
  struct Case {
    const char* name;
    bool frozen;  // a check waits on a frozen drive; else the checks have passed
  } cases[] = {{"check waiting on a frozen drive", true}, {"checks passed, completion to come", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSimDrive sim;
    auto dlg = Open(&sim.oper);
    sim.drive.ClearRequestLog();
    shown.clear();
    if (c.frozen) sim.drive.Freeze();
    Quick(*dlg)->click();
    ASSERT_TRUE(dlg->IsStarting());
    if (c.frozen) {
      ASSERT_TRUE(WaitFor([&] { return !requestlog::Requests(sim.drive.RequestLog(), 0x03, kStatusWord).empty(); }));
    } else {
      // The set-up writes are in; the window's thread runs no event, so the
      // checks' completion waits behind the click below.
      const auto until = Clock::now() + std::chrono::seconds(20);
      while (requestlog::WritesTo(sim.drive.RequestLog(), 0x3038).empty() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ASSERT_FALSE(requestlog::WritesTo(sim.drive.RequestLog(), 0x3038).empty());
    }
    QElapsedTimer clock;
    clock.start();
    Quick(*dlg)->click();  // 停止
    EXPECT_LT(clock.elapsed(), 50);
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(QStringLiteral("快速FRF"), Quick(*dlg)->text());
    EXPECT_FALSE(Quick(*dlg)->isEnabled()) << "no new test before the stop is written";
    if (c.frozen) sim.drive.Resume();
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsDriveTaskRunning(); }, 20000));
    // Long enough for heart-beats (every 100 ms) that should not be there.
    QTest::qWait(400);
    ExpectIdle(*dlg);
    EXPECT_TRUE(shown.empty()) << "a stopped start says nothing";

    const requestlog::Log log = Served(sim.drive);
    const long stop = requestlog::FirstWrite(log, 0, kServo, 0);
    ASSERT_GE(stop, 0) << "the stop was written";
    const requestlog::Log after(log.begin() + stop, log.end());
    for (const auto& [reg, value] : requestlog::Writes(after)) {
      const bool stopWrite = (reg == kServo && value == 0) || (reg == kRun && value == 0) || (reg == kMode && value == 40);
      EXPECT_TRUE(stopWrite) << "test write after the stop: 0x" << std::hex << reg << " := " << std::dec << value;
    }
    EXPECT_TRUE(requestlog::WritesTo(log, kMode) == std::vector<uint32_t>{40}) << "no heart-beat ever went out";
    EXPECT_EQ(40, sim.drive.Registers().Get16(kMode));
    EXPECT_EQ(0, sim.drive.Registers().Get16(kServo));
    // The window starts a test again afterwards.
    dlg->Runner().m_pauses = {1, 0, 1, 1};
    EXPECT_EQ(1, RunTest(*dlg, CMechanicalBodeChart::IDC_QUICK));
  }
}

// A missing pole identification ends the start with nothing written: the
// check runs on the queue's worker and asks nothing there; the question is
// asked afterwards on the window's thread, and only its yes opens the
// program's identification window.
TEST_F(FrfStartTest, PoleQuestionIsAskedOnTheWindowsThread) {
  WindowSimDrive sim;
  std::vector<QThread*> checked;
  sim.context.pole = [&](CInterfaceModbusRtu*) {
    checked.push_back(QThread::currentThread());
    return 1;
  };
  CPrompt::RouteDataPrompts();
  auto dlg = Open(&sim.oper);
  int opened = 0;
  dlg->SetPoleIdentification([&] { ++opened; });
  for (const int answer : {CPrompt::kIdNo, CPrompt::kIdYes}) {
    SCOPED_TRACE(answer);
    sim.drive.ClearRequestLog();
    shown.clear();
    services.threads.clear();
    answers = {answer};
    const int before = opened;
    Quick(*dlg)->click();
    ASSERT_TRUE(WaitFor([&] { return !dlg->IsDriveTaskRunning() && !shown.empty(); }, 20000));
    ASSERT_EQ(std::vector<QString>{QStringLiteral("未进行磁极辨识，是否进入磁极辨识界面")}, shown);
    EXPECT_EQ(QApplication::instance()->thread(), services.threads.at(0));
    ASSERT_FALSE(checked.empty());
    EXPECT_NE(QApplication::instance()->thread(), checked.back());
    EXPECT_EQ(opened - before, answer == CPrompt::kIdYes ? 1 : 0);
    ExpectIdle(*dlg);
    EXPECT_EQ(0u, requestlog::WriteCount(sim.drive.RequestLog()));
  }
  dataprompt::SetHandler({});
}
