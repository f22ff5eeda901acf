// The gantry position JOG's release inside a drive freeze (the rows of
// FreezeRow.h): the master frozen, and the slave behind it out of reach
// with it. Each row ends with both axes still, and either the release
// confirmed or both drives switched off with the lost-link message.
#include <QPushButton>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "CGantryIntertiaSettingChildDlg.h"
#include "CGantryPage.h"
#include "CGantryPositionJogDlg.h"
#include "CGantryRunDirectionSettingChildDlg.h"
#include "CGantrySettingWizardChildDlg.h"
#include "CGantryZeroSettingChildDlg.h"
#include "FreezeRow.h"
#include "GantryWizardFixture.h"
#include "InterfaceSetpChange.h"
#include "TapTable.h"
#include "TimedPrompt.h"

namespace {

using taptable::Line;

struct StepHost : InterfaceSetpChange {
  void ChangeStep(int) override {}
};

class GantryReleaseFreezeTest : public GantryWizardFixture {
 protected:
  // How a row's window starts: switched on in master/slave mode (its
  // handshake done) or in dual photoelectric mode, or shown switched off.
  enum class Start { kMasterSlave, kDual, kOff };
  // A row's start: the line, both drives ready with their servos off, the
  // window shown, and switched on in master/slave mode (its handshake done);
  // null (after a failed check) when it did not switch on.
  // In dual photoelectric mode (dual) there is no handshake to wait for.
  CGantryPositionJogDlg* OpenSwitchedOn(const Line& line, TimedPrompt& prompt, bool dual = false) {
    CGantryPositionJogDlg* d = OpenSwitchedOff(line, prompt);
    if (dual) Click(d->Control(CGantryPositionJogDlg::IDC_DUAL));
    Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
    EXPECT_TRUE(d->ServoOn()) << (prompt.shown.empty() ? std::string() : prompt.shown.back().text.toStdString());
    if (dual) return d->ServoOn() ? d : nullptr;
    EXPECT_TRUE(WaitFor([&] { return d->SyncStep() == 2; }));
    return d->ServoOn() && d->SyncStep() == 2 ? d : nullptr;
  }
  CGantryPositionJogDlg* OpenSwitchedOff(const Line& line, TimedPrompt& prompt) {
    UseLine(line);
    Master().Set16(0x2028, 0x1000);  // ready, no fault
    Master().Set16(0x2002, 0);
    Slave().Set16(0x3008, 1);  // the slave's servo on with its master's
    prompt.shown.clear();
    prompt.at.clear();
    m_window = std::make_unique<CGantryPositionJogDlg>(m_shared, &m_host, m_context.masterMotion);
    CGantryPositionJogDlg* d = m_window.get();
    d->resize(1000, 720);
    d->show();
    Settle(d);  // its opening reads in
    return d;
  }
  void SetUp() override {
    GantryWizardFixture::SetUp();
    m_shared = SharedLink();
  }
  void TearDown() override {
    m_window.reset();
    CDriveCommands::DrainReleased(8000);
    m_shared.reset();
    GantryWizardFixture::TearDown();
  }
  // The window goes before its link, also when a check fails.
  void CloseRow() {
    m_window.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
  }
  // Every line and freeze of the tables: row(name, window switched on,
  // freeze) on a window opened afresh, closed after it.
  void ForEachFreeze(const char* control, TimedPrompt& prompt, Start start,
                     const std::function<void(const std::string&, CGantryPositionJogDlg*, int)>& row) {
    for (const Line& line : taptable::kFreezeLines)
      for (int freezeMs : taptable::kFreezesMs) {
        const std::string what = taptable::FreezeCase(control, line, freezeMs);
        SCOPED_TRACE(what);
        CGantryPositionJogDlg* d = start == Start::kOff ? OpenSwitchedOff(line, prompt)
                                                        : OpenSwitchedOn(line, prompt, start == Start::kDual);
        ASSERT_NE(d, nullptr);
        row(what, d, freezeMs);
        ASSERT_FALSE(HasFatalFailure());
        CloseRow();
      }
  }

  StepHost m_host;
  std::shared_ptr<GantryLink> m_shared;
  std::unique_ptr<CGantryPositionJogDlg> m_window;
};

TEST_F(GantryReleaseFreezeTest, AReleaseInADriveFreezeEndsConfirmedOrAsALostLink) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  ForEachFreeze("gantry position JOG", prompt, Start::kMasterSlave, [&](const std::string& what, CGantryPositionJogDlg* d, int freezeMs) {
    const size_t slaveWritesBefore = SlaveWrites().size();
    taptable::FreezeRow row{what,
                            &m_sim,
                            &prompt,
                            d->Control(CPositionJog::IDC_JOG_FORWARD),
                            d,
                            0x301D,
                            {m_motion, sim::SlaveMotion(m_gantry)},
                            0x300B,
                            0,
                            [&] { return d->ServoOn(); },
                            "通信已断开",
                            [&] {
                              EXPECT_EQ(Master().Get16(0x3008), 0) << "the master's owed servo-off never reached it";
                              EXPECT_EQ(Master().Get16(0x3000), 40);
                              EXPECT_EQ(Slave().Get16(0x3008), 0) << "the slave's owed servo-off never reached it";
                              const auto slave = SlaveWrites();
                              bool slaveOff = false;
                              for (size_t i = slaveWritesBefore; i < slave.size(); ++i)
                                slaveOff = slaveOff || slave[i] == std::pair<uint16_t, uint32_t>{0x3008, 0};
                              EXPECT_TRUE(slaveOff) << "no servo-off written to the slave";
                              // The slave's servo went off about 500 ms after the master's
                              // took, also when both were owed through the freeze.
                              std::chrono::steady_clock::time_point masterAt{}, slaveAt{};
                              for (const auto& r : m_sim.RequestLog()) {
                                if (r.frozen || r.function != 0x06 || r.values.empty()) continue;
                                if (r.address == 0x3008 && r.values[0] == 0 && masterAt == decltype(masterAt){})
                                  masterAt = r.time;
                                if (r.address == GantryLink::kCommand && r.values[0] == GantryLink::kWrite) slaveAt = r.time;
                              }
                              EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(slaveAt - masterAt).count(),
                                        480);
                            },
                            {0x3008, 0}};
    taptable::ReleaseInAFreeze(row, freezeMs);
  });
}

// The gantry's switch-off (龙门使能OFF) clicked inside a freeze
// (StopInAFreeze of FreezeRow.h): both drives off once the master answers
// again, and the lost-link message within about a second of the click.
TEST_F(GantryReleaseFreezeTest, AServoOffInADriveFreezeEndsConfirmedOrAsALostLink) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  ForEachFreeze("gantry 龙门使能OFF", prompt, Start::kMasterSlave, [&](const std::string& what, CGantryPositionJogDlg* d, int freezeMs) {
    taptable::StopInAFreeze({what, &m_sim, &prompt, d->Control(CGantryPositionJogDlg::IDC_SERVO), d,
                             {{0x3008, 0}, {0x3000, 40}, {0x221B, 0}, {0x221A, 0}}, "通信已断开"},
                            freezeMs);
    EXPECT_EQ(Slave().Get16(0x3008), 0) << "the slave's owed servo-off never reached it";
    EXPECT_FALSE(d->ServoOn());
  });
}

// The dual photoelectric homing's stop (停止回零) clicked inside a freeze
// while the master homes: the homing command at 0 once the drive answers
// again and the axis still, either confirmed (the gantry still on) or with
// both drives off and the lost-link message; no keep-alive or homing start
// of the window before the owed stop once the drive answers.
TEST_F(GantryReleaseFreezeTest, AHomingStopInADriveFreezeEndsConfirmedOrAsALostLink) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  ForEachFreeze("gantry 停止回零", prompt, Start::kDual, [&](const std::string& what, CGantryPositionJogDlg* d, int freezeMs) {
    const bool lost = taptable::HomingStopInAFreeze(
        {what, &m_sim, &prompt, d->Control(CGantryPositionJogDlg::IDC_HOMING), d, {}, "通信已断开"}, m_motion,
        freezeMs);
    if (!lost) {
      EXPECT_TRUE(d->ServoOn()) << "switched off without a word";
      EXPECT_EQ(d->HomingPhase(), 7);
    } else {
      EXPECT_FALSE(d->ServoOn());
      EXPECT_EQ(Master().Get16(0x3008), 0) << "the master's owed servo-off never reached it";
      EXPECT_EQ(Slave().Get16(0x3008), 0) << "the slave's owed servo-off never reached it";
    }
  });
}

// The master frozen while the gantry homes, nothing clicked (FreezeWhileOn
// of FreezeRow.h): the watch finds the link lost, and the switch-off that
// follows stops the homing too, the homing command at 0 once the master
// answers again.
TEST_F(GantryReleaseFreezeTest, AFreezeWhileTheGantryHomesEndsTheHomingWithTheLostLink) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  ForEachFreeze("gantry homing, nothing clicked", prompt, Start::kDual,
                [&](const std::string& what, CGantryPositionJogDlg* d, int freezeMs) {
                  ASSERT_TRUE(taptable::StartLongHoming(m_sim, d->Control(CGantryPositionJogDlg::IDC_HOMING), m_motion))
                      << "the homing does not run";
                  if (taptable::FreezeWhileOn({what, &m_sim, &prompt, nullptr, d, {{0x3008, 0}, {0x302E, 0}}, "通信已断开"},
                                              m_motion, freezeMs)) {
                    EXPECT_FALSE(d->ServoOn());
                    // The slave's servo goes off about 500 ms after the master's.
                    EXPECT_TRUE(WaitFor([&] { return Slave().Get16(0x3008) == 0; }, 3000))
                        << "the slave's owed servo-off never reached it";
                  } else {
                    EXPECT_TRUE(d->ServoOn()) << "switched off without a word";
                  }
                });
}

// A freeze that catches one of the watch's one-off writes, nothing clicked
// after it: the synchronisation's start (0x221B := 1) and acknowledgement
// (0x221A := 1) as the gantry is switched on in master/slave mode, and the
// homing start (0x302E := 1) in dual photoelectric mode. Each has the
// look's few tries, as the keep-alive has: the window is told the lost link
// within about a second of that write (FreezeWhileOn with the clicked
// rows' bound), both drives are switched off and the homing is stopped,
// what the window owes at the drives once the master answers again, and
// the homing is not started after it.
TEST_F(GantryReleaseFreezeTest, AFreezeCatchingOneOfTheWatchsOneOffWritesEndsAsALostLink) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  const struct {
    const char* name;
    uint16_t reg;  // the write caught, of 1
    bool homing;
  } rows[] = {{"gantry sync start", 0x221B, false},
              {"gantry sync acknowledgement", 0x221A, false},
              {"gantry homing start", 0x302E, true}};
  for (const auto& r : rows) {
    const Start start = r.homing ? Start::kDual : Start::kOff;
    ForEachFreeze(r.name, prompt, start, [&](const std::string& what, CGantryPositionJogDlg* d, int freezeMs) {
      sim::SetHomingMs(m_motion, 60000);  // only a stop would end it
      const auto caught = [reg = r.reg](const std::vector<uint8_t>& f) {
        return f.size() >= 8 && f[1] == 0x06 && ((f[2] << 8) | f[3]) == reg && ((f[4] << 8) | f[5]) == 1;
      };
      taptable::StopRow row{what, &m_sim, &prompt, nullptr, d, {{0x3008, 0}, {0x302E, 0}}, "通信已断开"};
      if (!r.homing) row.atDrive.insert(row.atDrive.end(), {{0x221B, 0}, {0x221A, 0}});
      row.freeze = [&] {
        m_sim.FreezeOnRequest(caught);
        Click(d->Control(r.homing ? int(CGantryPositionJogDlg::IDC_HOMING) : int(CPositionJog::IDC_SERVO)));
        EXPECT_TRUE(WaitFor([&] { return m_sim.Frozen(); }, 5000)) << "the write was never sent";
      };
      row.watchWithinMs = taptable::kToldWithinMs;
      const size_t before = m_sim.RequestLog().size();
      const bool told = taptable::FreezeWhileOn(row, m_motion, freezeMs);
      m_sim.FreezeOnRequest({});
      if (told) {
        EXPECT_FALSE(d->ServoOn()) << "told, yet shown on";
        // The slave's servo goes off about 500 ms after the master's.
        EXPECT_TRUE(WaitFor([&] { return Slave().Get16(0x3008) == 0; }, 3000))
            << "the slave's owed servo-off never reached it";
      } else {
        EXPECT_TRUE(d->ServoOn()) << "switched off without a word";
      }
      const auto log = m_sim.RequestLog();
      bool frozen = false;
      for (size_t i = before; i < log.size(); ++i) {
        frozen = frozen || log[i].frozen;
        if (told && frozen && !log[i].frozen && log[i].function == 0x06 && !log[i].values.empty()) {
          EXPECT_FALSE(log[i].address == 0x302E && log[i].values[0] == 1) << "the homing started after the lost link";
        }
      }
    });
  }
}

// The wizard's hold-to-run and stop controls on the master inside a drive
// freeze: the run direction's JOG release and switch-off (使能OFF), the
// inertia step's JOG release, the homing step's 停止回零 while the master
// homes, its switch-off, and its watch with nothing clicked while the
// master homes. Each ends with the master still, and either the stop
// confirmed or the step off with the lost-link message, its owed stops at
// the drive once it answers again.
TEST_F(GantryReleaseFreezeTest, TheWizardStepsStopsInADriveFreezeEndConfirmedOrAsALostLink) {
  using Direction = CGantryRunDirectionSettingChildDlg;
  using Zero = CGantryZeroSettingChildDlg;
  using Inertia = CGantryIntertiaSettingChildDlg;
  TimedPrompt prompt;  // in place of the fixture's while it lives
  enum Control { kDirectionJog, kDirectionOff, kInertiaJog, kHomingStop, kHomingOff, kHomingWatch };
  const struct {
    const char* name;
    Control control;
  } rows[] = {{"run direction JOG", kDirectionJog},
              {"run direction 使能OFF", kDirectionOff},
              {"inertia step JOG", kInertiaJog},
              {"homing step 停止回零", kHomingStop},
              {"homing step 使能OFF", kHomingOff},
              {"homing step, nothing clicked", kHomingWatch}};
  for (const Line& line : taptable::kFreezeLines)
    for (const auto& row : rows)
      for (int freezeMs : taptable::kFreezesMs) {
        const std::string what = taptable::FreezeCase(row.name, line, freezeMs);
        SCOPED_TRACE(what);
        UseLine(line);
        Master().Set16(0x2028, 0x1000);  // ready, no fault
        Master().Set16(0x2002, 0);
        prompt.shown.clear();
        prompt.at.clear();
        const bool direction = row.control == kDirectionJog || row.control == kDirectionOff;
        const bool inertia = row.control == kInertiaJog;
        const int step = direction ? 2 : inertia ? 3 : 4;
        auto w = OpenWizard(step);
        CGantryPage* page = qobject_cast<CGantryPage*>(w->Page(step));
        ASSERT_NE(page, nullptr);
        Settle(page);
        if (!inertia) Click(page->Control(direction ? int(Direction::IDC_MASTER) : int(Zero::IDC_MASTER)));
        QWidget* enable = page->Control(direction ? int(Direction::IDC_ENABLE)
                                        : inertia ? int(Inertia::IDC_ENABLE)
                                                  : int(Zero::IDC_ENABLE));
        Click(enable);
        ASSERT_EQ(page->GetStepStatus(), 1)
            << (prompt.shown.empty() ? std::string() : prompt.shown.back().text.toStdString());
        QTest::qWait(300);  // under the keep-alive
        const auto on = [page] { return page->GetStepStatus() == 1; };
        switch (row.control) {
          case kDirectionJog:
            taptable::ReleaseInAFreeze({what, &m_sim, &prompt, page->Control(Direction::IDC_FORWARD), page, 0x1406,
                                        {m_motion}, 0x1406, 0, on, "通信已断开",
                                        [&] { EXPECT_EQ(Master().Get16(0x2000), 0x41) << "the owed switch-off never reached it"; },
                                        {0x2000, 0x41}},
                                       freezeMs);
            break;
          case kDirectionOff:
            taptable::StopInAFreeze({what, &m_sim, &prompt, enable, page, {{0x2000, 0x41}}, "通信已断开"}, freezeMs);
            break;
          case kInertiaJog:
            // The JOG word at rest (1), or after a lost link the servo off (65) behind the owed release.
            taptable::ReleaseInAFreeze({what, &m_sim, &prompt, page->Control(Inertia::IDC_FORWARD), page, 0x200A,
                                        {m_motion}, 0x200A, 1, on, "通信已断开", [] {}, {0x200A, 65}, 65},
                                       freezeMs);
            break;
          case kHomingStop:
            if (taptable::HomingStopInAFreeze({what, &m_sim, &prompt, page->Control(Zero::IDC_HOMING), page, {}, "通信已断开"},
                                              m_motion, freezeMs)) {
              EXPECT_FALSE(on()) << "told, yet shown on";
              EXPECT_EQ(Master().Get16(0x3008), 0) << "the owed servo-off never reached it";
            } else {
              EXPECT_TRUE(on()) << "switched off without a word";
            }
            break;
          case kHomingOff:
            taptable::StopInAFreeze(
                {what, &m_sim, &prompt, enable, page, {{0x302E, 0}, {0x3008, 0}, {0x3000, 40}}, "通信已断开"}, freezeMs);
            break;
          case kHomingWatch:
            ASSERT_TRUE(taptable::StartLongHoming(m_sim, page->Control(Zero::IDC_HOMING), m_motion))
                << "the homing does not run";
            if (taptable::FreezeWhileOn(
                    {what, &m_sim, &prompt, nullptr, page, {{0x302E, 0}, {0x3008, 0}, {0x3000, 40}}, "通信已断开"},
                    m_motion, freezeMs))
              EXPECT_FALSE(on()) << "told, yet shown on";
            else
              EXPECT_TRUE(on()) << "switched off without a word";
            break;
        }
        ASSERT_FALSE(HasFatalFailure());
        w.reset();
        ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
      }
}

// The homing step's watch with nothing clicked while an axis homes, beside
// the wizard's status poll: with the slave as the target (reached through
// the master's pass-through), and with the freeze catching one of the
// poll's reads, which the poll tries many times over a silent drive (its
// handshake read of the master, and the start of its slave reads, behind
// which it holds the pass-through for the slave's status word). Each is
// told within about a second of the first unanswered request, as the
// master's rows of the table above, the homing stopped and the target's
// servo off once the master answers again.
TEST_F(GantryReleaseFreezeTest, TheHomingStepsWatchTellsAFreezeBesideTheStatusPollOnEitherAxis) {
  using Zero = CGantryZeroSettingChildDlg;
  TimedPrompt prompt;  // in place of the fixture's while it lives
  // A frame of the poll's: a read of register reg, or its pass-through
  // access to the slave's reg (0x093D := reg).
  const auto pollsFor = [](uint16_t reg) {
    return [reg](const std::vector<uint8_t>& f) {
      if (f.size() < 8) return false;
      const uint16_t at = (f[2] << 8) | f[3], value = (f[4] << 8) | f[5];
      return (f[1] == 0x03 && at == reg) || (f[1] == 0x06 && at == GantryLink::kAddress && value == reg);
    };
  };
  const struct {
    const char* name;
    bool slave;
    uint16_t caught;  // the poll's request the freeze starts on; 0: at once
  } rows[] = {{"homing step (slave), nothing clicked", true, 0},
              {"homing step, nothing clicked, the poll's handshake read caught", false, 0x2231},
              {"homing step (slave), nothing clicked, the poll's slave fault read caught", true, 0x303F}};
  for (const Line& line : taptable::kFreezeLines)
    for (const auto& row : rows)
      for (int freezeMs : taptable::kFreezesMs) {
        const std::string what = taptable::FreezeCase(row.name, line, freezeMs);
        SCOPED_TRACE(what);
        UseLine(line);
        Master().Set16(0x2028, 0x1000);  // ready, no fault
        Master().Set16(0x2002, 0);
        prompt.shown.clear();
        prompt.at.clear();
        auto w = OpenWizard(4);
        auto* page = qobject_cast<CGantryPage*>(w->Page(4));
        ASSERT_NE(page, nullptr);
        Settle(page);
        Click(page->Control(row.slave ? int(Zero::IDC_SLAVE) : int(Zero::IDC_MASTER)));
        Click(page->Control(Zero::IDC_ENABLE));
        ASSERT_EQ(page->GetStepStatus(), 1)
            << (prompt.shown.empty() ? std::string() : prompt.shown.back().text.toStdString());
        QTest::qWait(300);  // under the keep-alive
        const auto on = [page] { return page->GetStepStatus() == 1; };
        sim::RegisterMap& target = row.slave ? Slave() : Master();
        const std::shared_ptr<sim::MotionSequence> axis = row.slave ? sim::SlaveMotion(m_gantry) : m_motion;
        sim::SetHomingMs(axis, 60000);  // only a stop would end it
        sim::SetMotionPosition(axis, 3000000);
        Click(page->Control(Zero::IDC_HOMING));
        const int32_t from = sim::MotionPosition(axis);
        ASSERT_TRUE(WaitFor([&] { return target.Get16(0x302E) == 1 && sim::MotionPosition(axis) != from; }))
            << "the homing does not run";
        taptable::StopRow stop{what, &m_sim, &prompt, nullptr, page, {}, "通信已断开"};
        if (row.caught) {
          stop.freeze = [&, caught = pollsFor(row.caught)] {
            m_sim.FreezeOnRequest(caught);
            EXPECT_TRUE(WaitFor([&] { return m_sim.Frozen(); })) << "the poll's request was never sent";
          };
        }
        const bool told = taptable::FreezeWhileOn(stop, axis, freezeMs);
        m_sim.FreezeOnRequest({});
        if (told) {
          EXPECT_FALSE(on()) << "told, yet shown on";
          // The slave's writes go through the master once it answers again.
          EXPECT_TRUE(WaitFor([&] {
            return target.Get16(0x302E) == 0 && target.Get16(0x3008) == 0 && target.Get16(0x3000) == 40;
          })) << "the target's owed stops never reached it: 0x302E " << target.Get16(0x302E) << ", 0x3008 "
              << target.Get16(0x3008) << ", 0x3000 " << target.Get16(0x3000);
        } else {
          EXPECT_TRUE(on()) << "switched off without a word";
        }
        ASSERT_FALSE(HasFatalFailure());
        w.reset();
        ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
      }
}

}  // namespace
