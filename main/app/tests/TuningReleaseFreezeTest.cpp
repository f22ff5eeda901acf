// The tuning windows' hold-to-run and stop controls inside a drive freeze,
// the program's status poll on the line: the travel-limit JOG's release
// and the inertia estimation's (the rows of FreezeRow.h), manual tuning's
// stop. Each ends with the drive stopped once it answers again, and either
// the stop confirmed or the lost-link message within about a second of the
// click.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>

#include "AppMotionDriveTest.h"
#include "AppCommands.h"
#include "AppTestSupport.h"
#include "CJOGButton.h"
#include "CAutoTuneDlg.h"
#include "CDDRIdentifyDlg.h"
#include "IdentifyWidgets.h"
#include "CETuneDlg.h"
#include "CInertiaIdentifyDlg.h"
#include "CMainFrame.h"
#include "CManualTuneDlg.h"
#include "CSysParam.h"
#include "CTuneDlg.h"
#include "CTuneLimitSettingDlg.h"
#include "DriveWindowWaits.h"
#include "FreezeRow.h"
#include "IdentifySequence.h"
#include "MotionSequence.h"
#include "TapTable.h"
#include "TimedPrompt.h"
#include "TuningSequence.h"

namespace {

class TuningReleaseFreezeTest : public AppMotionDriveTest {
 protected:
  static constexpr int kPort = 265;
  int Port() const override { return kPort; }
  bool Options(sim::MotionOptions&, sim::TuningOptions& o) override {
    o.watchdogMs = 3000;
    return true;
  }
  // How a row's port was opened: by the program's connect (its scope-stream
  // stop and its link check, the device query, answered), or by a connect
  // whose link check the drive left unanswered (the drive coming up after
  // it, the reply lost) and then found by the status poll. Until a device
  // query has been answered on a port, the link counts its peer as a
  // possible plain Modbus slave, with a quiet gap after the first query
  // it leaves unanswered.
  enum class Opening { kConnect, kCheckLost };
  // The port opened again by the program's connect at the line's baud rate,
  // the status poll past its first pass on it, the drive pacing its replies.
  void UseLine(const taptable::Line& line, Opening opening = Opening::kConnect) {
    CSysParam& settings = app->Settings();
    const size_t since = drive.RequestLog().size();
    {
      std::lock_guard<CDriveAccessLock> hold(settings.GetOper().Lock());
      ClosePort(&settings.GetOper());
      settings.ComBaud = line.baud;
      if (opening == Opening::kCheckLost) {
        drive.GetFaults().ApplyTo(0x45);
        drive.GetFaults().DropReplies(1);
      }
      const int connected = settings.Connect();
      drive.GetFaults().Clear();
      // (A check lost by chance on a busy machine is asked again when the
      // poll finds the drive, as in the program.)
      if (opening == Opening::kCheckLost) {
        ASSERT_EQ(connected, 0);
      }
      ASSERT_EQ(line.baud, drive.CurrentLineSettings().baud);
    }
    // The poll's pass that finds the drive: its device-type read and the
    // request after it.
    ASSERT_TRUE(motiontest::WaitFor([&] {
      const auto log = drive.RequestLog();
      for (size_t i = since; i + 1 < log.size(); ++i)
        if (log[i].function == 0x03 && log[i].address == 0x0100) return true;
      return false;
    }, 5000)) << "the status poll did not find the drive";
    taptable::PaceLike(drive, line);
  }
  // A row's start: the line, nothing told, the tuning window W (the
  // travel-limit dialog, the inertia estimation) shown with its servo on
  // (null after a failed check when it did not go on).
  template <class W>
  std::unique_ptr<W> OpenSwitchedOn(const taptable::Line& line, Opening opening = Opening::kConnect) {
    UseLine(line, opening);
    prompt.shown.clear();
    prompt.at.clear();
    auto window = std::make_unique<W>(frame->TuneContext(), frame);
    window->show();
    EXPECT_TRUE(windowwaits::Opened(window.get()));
    window->OnServo();
    EXPECT_TRUE(windowwaits::ServoOnShown(window.get()))
        << (prompt.shown.empty() ? "" : prompt.shown.front().text.toStdString());
    if (!window->Session().servoOn) return nullptr;
    return window;
  }
  std::unique_ptr<CTuneLimitSettingDlg> OpenLimitsSwitchedOn(const taptable::Line& line,
                                                             Opening opening = Opening::kConnect) {
    return OpenSwitchedOn<CTuneLimitSettingDlg>(line, opening);
  }

  void ServoOffRow(const taptable::Line& line, int freezeMs, Opening opening) {
    const std::string what = taptable::FreezeCase(
        opening == Opening::kConnect ? "travel limits 使能OFF" : "travel limits 使能OFF, link check lost", line, freezeMs);
    SCOPED_TRACE(what);
    const auto limits = OpenLimitsSwitchedOn(line, opening);
    ASSERT_NE(limits, nullptr);
    QPushButton* servo = nullptr;
    for (QPushButton* b : limits->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8("使能OFF")) servo = b;
    ASSERT_NE(servo, nullptr);
    taptable::StopInAFreeze({what, &drive, &prompt, servo, limits.get(), {{0x3008, 0}, {0x3000, 40}}, "通信已断开"},
                            freezeMs);
    EXPECT_FALSE(limits->Session().servoOn);
    limits->reject();
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
  }
  // Manual tuning's page, its test running, 停止 clicked inside a freeze.
  void ManualStopRow(const taptable::Line& line, int freezeMs, Opening opening) {
    const std::string what = taptable::FreezeCase(
        opening == Opening::kConnect ? "manual tuning 停止" : "manual tuning 停止, link check lost", line, freezeMs);
    SCOPED_TRACE(what);
    if (!tune) {
      ASSERT_TRUE(frame->ExecuteCommand(cmd::kTune));
      tune = frame->findChild<CTuneDlg*>();
      ASSERT_NE(tune, nullptr);
      tune->Tabs()->setCurrentIndex(1);
    }
    CManualTuneDlg* manual = tune->ManualPage();
    QPushButton* run = manual->RunButton();
    UseLine(line, opening);
    ASSERT_TRUE(motiontest::WaitFor([&] { return manual->DriveIdle(); }, 5000));
    prompt.shown.clear();
    prompt.at.clear();
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_TRUE(motiontest::WaitFor([&] { return manual->DriveIdle(); }, 5000));
    ASSERT_EQ(drive.Registers().Get16(0x0532), 1u)
        << (prompt.shown.empty() ? "" : prompt.shown.front().text.toStdString());
    ASSERT_EQ(run->text(), QString::fromUtf8("停止"));
    taptable::StopInAFreeze({what, &drive, &prompt, run, manual, {{0x0532, 0}}, "通信已断开"}, freezeMs);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(manual->Session().running);
    EXPECT_EQ(run->text(), QString::fromUtf8("运行"));
  }
  // Automatic tuning's page shown from the ribbon, on the line, its run
  // started and the drive tuning.
  void StartAutomaticTuning(const taptable::Line& line, CETuneDlg*& page) {
    if (!tune) {
      ASSERT_TRUE(frame->ExecuteCommand(cmd::kTune));
      tune = frame->findChild<CTuneDlg*>();
      ASSERT_NE(tune, nullptr);
      tune->Tabs()->setCurrentIndex(0);
      tune->AutoPage()->Tabs()->setCurrentIndex(1);
    }
    page = tune->AutoPage()->AutoTunePage();
    UseLine(line);
    ASSERT_TRUE(motiontest::WaitFor([&] { return page->DriveIdle(); }, 5000));
    prompt.shown.clear();
    prompt.at.clear();
    page->Session().positiveLimit = 5000;
    page->Session().negativeLimit = -5000;
    page->OnStartStop();
    ASSERT_TRUE(motiontest::WaitFor(
        [&] { return page->DriveIdle() && page->Session().state == 1 && page->StartButton()->isEnabled(); }, 30000))
        << (prompt.shown.empty() ? "" : prompt.shown.front().text.toStdString());
    ASSERT_EQ(drive.Registers().Get16(0x3023), 1u);
  }
  void CloseTune() {
    if (tune) tune->close();
    tune = nullptr;
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
  }

  TimedPrompt prompt;
  CTuneDlg* tune = nullptr;
};

TEST_F(TuningReleaseFreezeTest, TravelLimitJogReleaseEndsConfirmedOrAsALostLink) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("travel limits", line, freezeMs);
      SCOPED_TRACE(what);
      const auto limits = OpenLimitsSwitchedOn(line);
      ASSERT_NE(limits, nullptr);
      QWidget* forward = nullptr;
      for (CJOGButton* b : limits->findChildren<CJOGButton*>())
        if (b->ControlId() != 6715) forward = b;
      ASSERT_NE(forward, nullptr);
      taptable::FreezeRow row{what, &drive, &prompt, forward, limits.get(), 0x301D, {motion}, 0x300B, 0,
                              [&] { return limits->Session().servoOn; }, "通信已断开", [&] {
                                EXPECT_EQ(drive.Registers().Get16(0x3008), 0)
                                    << "the owed servo-off never reached the drive";
                              }, {0x3008, 0}};
      taptable::ReleaseInAFreeze(row, freezeMs);
      ASSERT_FALSE(HasFatalFailure());
      limits->reject();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    }
}

// The inertia estimation's JOG release inside a freeze (the rows of
// FreezeRow.h): the estimation's JOG word at rest (1) once the drive
// answers again, or after a lost link the servo off (65) behind the owed
// release.
TEST_F(TuningReleaseFreezeTest, InertiaJogReleaseEndsConfirmedOrAsALostLink) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("inertia estimation", line, freezeMs);
      SCOPED_TRACE(what);
      auto inertia = OpenSwitchedOn<CInertiaIdentifyDlg>(line);
      ASSERT_NE(inertia, nullptr);
      QWidget* forward = nullptr;
      for (CJOGButton* b : inertia->findChildren<CJOGButton*>())
        if (b->ControlId() != 6715) forward = b;
      ASSERT_NE(forward, nullptr);
      taptable::ReleaseInAFreeze({what, &drive, &prompt, forward, inertia.get(), 0x200A, {motion}, 0x200A, 1,
                                  [&] { return inertia->Session().servoOn; }, "通信已断开", [] {}, {0x200A, 65}, 65},
                                 freezeMs);
      ASSERT_FALSE(HasFatalFailure());
      inertia.reset();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    }
}

// The travel-limit dialog's servo off clicked inside a freeze
// (StopInAFreeze of FreezeRow.h).
TEST_F(TuningReleaseFreezeTest, TravelLimitServoOffEndsConfirmedOrAsALostLink) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) ServoOffRow(line, freezeMs, Opening::kConnect);
}

// Manual tuning's 停止 clicked inside a freeze while the drive runs its test
// signal (StopInAFreeze of FreezeRow.h): the test command is at 0 once the
// drive answers again, the page shows 运行, and either the drive took the
// stop or the page told the lost link.
TEST_F(TuningReleaseFreezeTest, ManualTuningStopEndsConfirmedOrAsALostLink) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) ManualStopRow(line, freezeMs, Opening::kConnect);
  CloseTune();
}

// Automatic tuning's 中止 clicked inside a freeze while the tuning runs
// (StopInAFreeze of FreezeRow.h): the tuning command at 0 once the drive
// answers again, the page back at 开始, and either the drive took the abort
// or the page told the lost link.
TEST_F(TuningReleaseFreezeTest, AutomaticTuningAbortEndsConfirmedOrAsALostLink) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("automatic tuning 中止", line, freezeMs);
      SCOPED_TRACE(what);
      CETuneDlg* page = nullptr;
      StartAutomaticTuning(line, page);
      ASSERT_FALSE(HasFatalFailure());
      taptable::StopInAFreeze({what, &drive, &prompt, page->StartButton(), page, {{0x3023, 0}}, "通信已断开"}, freezeMs);
      ASSERT_FALSE(HasFatalFailure());
      EXPECT_EQ(page->Session().state, 0);
      EXPECT_EQ(page->StartButton()->text(), QString::fromUtf8("开始"));
    }
  CloseTune();
}

// The rotary pole identification's 停止 (its 0x2002 := 1) clicked inside a
// freeze while the identification runs: the stop at the drive once it
// answers again, and either the drive took it or the window told the lost
// link.
TEST_F(TuningReleaseFreezeTest, PoleIdentificationStopEndsConfirmedOrAsALostLink) {
  sim::IdentifyOptions runs;
  runs.runMs = 60000;  // runs until it is stopped
  const auto identify = sim::InstallIdentifySequence(drive, runs);
  app->Settings().m_nDirectDriveRotary = 0;
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("rotary pole identification 停止", line, freezeMs);
      SCOPED_TRACE(what);
      UseLine(line);
      drive.Registers().Set16(0x2002, 0);
      prompt.shown.clear();
      prompt.at.clear();
      auto dlg = std::make_unique<CDDRIdentifyDlg>(frame->IdentifyContext(), frame);
      dlg->show();
      ASSERT_TRUE(windowwaits::Opened(dlg.get()));
      dlg->OnStart();
      ASSERT_TRUE(motiontest::WaitFor([&] { return dlg->Animation()->Playing() && dlg->DriveIdle(); }, 10000))
          << (prompt.shown.empty() ? "" : prompt.shown.front().text.toStdString());
      QPushButton* stop = nullptr;
      for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8("停止")) stop = b;
      ASSERT_NE(stop, nullptr);
      // As StopInAFreeze, but the stop's own outcome ("设备急停，磁极辨识中止")
      // follows the lost link's message once the drive has taken it.
      drive.Freeze();
      QTest::qWait(taptable::kFreezeLeadMs);
      QTest::mouseClick(stop, Qt::LeftButton);
      const auto clicked = std::chrono::steady_clock::now();
      QTest::qWait(freezeMs - taptable::kFreezeLeadMs);
      drive.Resume();
      const auto resumed = std::chrono::steady_clock::now();
      EXPECT_TRUE(motiontest::WaitFor([&] { return dlg->DriveIdle() && !dlg->Commands().Queue().Owing(); }, 8000))
          << "still owing";
      EXPECT_EQ(drive.Registers().Get16(0x2002), 1u) << "the stop never reached the drive";
      const auto within = clicked + std::chrono::milliseconds(taptable::kToldWithinMs);
      if (resumed >= within) {
        ASSERT_FALSE(prompt.shown.empty()) << "no word while the drive stayed frozen";
        EXPECT_EQ(prompt.shown.front().text.toStdString(), "通信已断开");
        EXPECT_LT(prompt.at.front(), within) << "the lost link was told late";
      }
      dlg.reset();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    }
}

// The drive frozen while the travel-limit dialog is on, nothing clicked
// (StopInAFreeze of FreezeRow.h with no control): the dialog's own poll
// finds the link lost, within the bound of a clicked stop from the first
// request the drive left unanswered, not the program's status poll seconds
// later. The dialog is off then, its servo off at the drive once it
// answers again. A freeze the poll did not catch leaves the dialog on.
TEST_F(TuningReleaseFreezeTest, AFreezeWithNothingClickedIsToldByTheTravelLimitDialogsPoll) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("travel limits, nothing clicked", line, freezeMs);
      SCOPED_TRACE(what);
      const auto limits = OpenLimitsSwitchedOn(line);
      ASSERT_NE(limits, nullptr);
      QTest::qWait(300);  // under the poll
      const bool told = taptable::StopInAFreeze(
          {what, &drive, &prompt, nullptr, limits.get(), {{0x3008, 0}, {0x3000, 40}}, "通信已断开",
           taptable::kToldWithinMs},
          freezeMs);
      EXPECT_EQ(limits->Session().servoOn, !told) << (told ? "told, yet shown on" : "switched off without a word");
      limits->reject();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    }
}

// The drive's automatic tuning goes on until it is stopped.
class TuningRunFreezeTest : public TuningReleaseFreezeTest {
 protected:
  bool Options(sim::MotionOptions& m, sim::TuningOptions& o) override {
    TuningReleaseFreezeTest::Options(m, o);
    o.noCompletion = true;
    return true;
  }
};

// The same with automatic tuning running: the run's poll finds the link
// lost, and the abort (0x3023 := 0) is at the drive once it answers again,
// the page back at 开始. A freeze the poll did not catch leaves the run on.
TEST_F(TuningRunFreezeTest, AFreezeWithNothingClickedIsToldByTheAutomaticTuningsPoll) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("automatic tuning, nothing clicked", line, freezeMs);
      SCOPED_TRACE(what);
      CETuneDlg* page = nullptr;
      StartAutomaticTuning(line, page);
      ASSERT_FALSE(HasFatalFailure());
      QTest::qWait(300);  // under the keep-alive
      const bool told = taptable::StopInAFreeze(
          {what, &drive, &prompt, nullptr, page, {{0x3023, 0}}, "通信已断开", taptable::kToldWithinMs}, freezeMs);
      if (told) {
        EXPECT_EQ(page->Session().state, 0) << "told, yet shown running";
        EXPECT_EQ(page->StartButton()->text(), QString::fromUtf8("开始"));
        continue;
      }
      EXPECT_EQ(page->Session().state, 1) << "stopped without a word";
      page->OnStartStop();  // the run ends before the next row
      ASSERT_TRUE(motiontest::WaitFor([&] { return page->DriveIdle() && page->Session().state == 0; }, 5000));
    }
  CloseTune();
}

// The same stops on a port whose connect lost its link check, the drive
// found by the status poll afterwards: the first freeze on it is told as
// soon as on any other port. The freezes that outlast the message's bound
// (the drive still frozen when the message is due).
TEST_F(TuningReleaseFreezeTest, AStopOnAPortWhoseConnectLostItsLinkCheckIsToldInTime) {
  constexpr int kFreezesMs[] = {2100, 3000};
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : kFreezesMs) {
      ServoOffRow(line, freezeMs, Opening::kCheckLost);
      ASSERT_FALSE(HasFatalFailure());
    }
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : kFreezesMs) {
      ManualStopRow(line, freezeMs, Opening::kCheckLost);
      ASSERT_FALSE(HasFatalFailure());
    }
  CloseTune();
}

}  // namespace
