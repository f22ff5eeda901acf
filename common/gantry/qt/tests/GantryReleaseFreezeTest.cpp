// The gantry position JOG's release inside a drive freeze (the rows of
// FreezeRow.h): the master frozen, and the slave behind it out of reach
// with it. Each row ends with both axes still, and either the release
// confirmed or both drives switched off with the lost-link message.
#include <QPushButton>
#include <chrono>
#include <memory>
#include <string>

#include "CGantryPositionJogDlg.h"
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
  StepHost m_host;
};

TEST_F(GantryReleaseFreezeTest, AReleaseInADriveFreezeEndsConfirmedOrAsALostLink) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  auto shared = SharedLink();
  std::unique_ptr<CGantryPositionJogDlg> d;
  const std::shared_ptr<void> closing(nullptr, [&](void*) {
    d.reset();
    CDriveCommands::DrainReleased(8000);
  });
  for (const Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what =
          std::string("gantry position JOG, ") + line.name + ", frozen " + std::to_string(freezeMs) + " ms";
      SCOPED_TRACE(what);
      UseLine(line);
      Master().Set16(0x2028, 0x1000);  // ready, no fault
      Master().Set16(0x2002, 0);
      Slave().Set16(0x3008, 1);  // the slave's servo on with its master's
      prompt.shown.clear();
      prompt.at.clear();
      d = std::make_unique<CGantryPositionJogDlg>(shared, &m_host, m_context.masterMotion);
      d->resize(1000, 720);
      d->show();
      Settle(d.get());  // its opening reads in
      Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
      ASSERT_TRUE(d->ServoOn()) << (prompt.shown.empty() ? std::string() : prompt.shown.back().text.toStdString());
      ASSERT_TRUE(WaitFor([&] { return d->SyncStep() == 2; }));
      const size_t slaveWritesBefore = SlaveWrites().size();
      taptable::FreezeRow row{what,
                              &m_sim,
                              &prompt,
                              d->Control(CPositionJog::IDC_JOG_FORWARD),
                              d.get(),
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
                              }};
      taptable::ReleaseInAFreeze(row, freezeMs);
      ASSERT_FALSE(HasFatalFailure());
      d.reset();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    }
}

}  // namespace
