// The gantry position JOG and the gantry homing settings: the run modes'
// writes, the dual photoelectric homing phases, the two-step switch-off,
// the offline run, and the settings written to both drives.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <chrono>

#include "CGantryPositionJogDlg.h"
#include "CGantryZeroDlg.h"
#include "CInterfaceModbusRtu.h"
#include "GantryWizardFixture.h"
#include "InterfaceSetpChange.h"
#include "TapTable.h"
#include "TimedPrompt.h"
#include "WriteNotingDrive.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

struct StepHost : InterfaceSetpChange {
  std::vector<int> steps;
  void ChangeStep(int step) override { steps.push_back(step); }
};

class GantryJogTest : public GantryWizardFixture {
 protected:
  void SetUp() override {
    GantryWizardFixture::SetUp();
    m_shared = SharedLink();
  }
  void TearDown() override {
    m_shared.reset();
    GantryWizardFixture::TearDown();
  }
  std::unique_ptr<CGantryPositionJogDlg> OpenJog() {
    auto d = std::make_unique<CGantryPositionJogDlg>(m_shared, &m_host, m_context.masterMotion);
    d->resize(1000, 720);
    d->show();
    Settle(d.get());  // its opening reads in
    return d;
  }
  // Master writes of one register, in order, with their times.
  std::vector<std::pair<uint32_t, std::chrono::steady_clock::time_point>> Timed(uint16_t reg) const {
    std::vector<std::pair<uint32_t, std::chrono::steady_clock::time_point>> out;
    for (const auto& r : m_sim.RequestLog())
      if (r.function == 0x06 && r.address == reg && !r.values.empty()) out.push_back({r.values[0], r.time});
    return out;
  }
  std::shared_ptr<GantryLink> m_shared;
  StepHost m_host;
};

TEST_F(GantryJogTest, MasterSlaveModeDrivesTheSynchronisationHandshake) {
  auto d = OpenJog();
  EXPECT_EQ(d->windowTitle(), U("龙门运行"));
  EXPECT_EQ(d->Text(CGantryPositionJogDlg::IDC_SERVO), U("龙门使能ON"));
  EXPECT_FALSE(d->Control(CGantryPositionJogDlg::IDC_HOMING)->isVisible()) << "master/slave mode: no homing";
  SavePicture(d.get(), "gantry-position-jog.png");
  m_sim.ClearRequestLog();
  Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
  ASSERT_TRUE(d->ServoOn()) << LastText().toStdString();
  EXPECT_EQ(d->Text(CGantryPositionJogDlg::IDC_SERVO), U("龙门使能OFF"));
  ASSERT_TRUE(WaitFor([&] { return d->SyncStep() == 2; }));
  const auto starts = Timed(0x221B), acks = Timed(0x221A);
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.size(), 1u) << "0x221B := 1 in the first cycle only";
  EXPECT_EQ(starts[0].first, 1u);
  ASSERT_FALSE(acks.empty());
  EXPECT_EQ(acks[0].first, 1u);
  EXPECT_GE(CountMasterWrites(0x3000, 60), 1);

  // Switching off: the master first, the slave's servo about 500 ms later.
  m_sim.ClearRequestLog();
  Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
  EXPECT_FALSE(d->ServoOn());
  EXPECT_EQ(CountMasterWrites(0x221B, 0), 1);
  EXPECT_EQ(CountMasterWrites(0x221A, 0), 1);
  EXPECT_EQ(CountSlaveWrites(0x3008, 0), 1);
  const auto masterOff = Timed(0x3008);
  ASSERT_FALSE(masterOff.empty());
  std::chrono::steady_clock::time_point slaveOff{};
  for (const auto& r : m_sim.RequestLog())
    if (r.function == 0x06 && r.address == 0x093E && !r.values.empty() && r.values[0] == 2) slaveOff = r.time;
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(slaveOff - masterOff[0].second).count();
  EXPECT_GE(gap, 480);
  EXPECT_LT(gap, 1500);
}

TEST_F(GantryJogTest, DualPhotoelectricModeHomesBeforeItJogs) {
  auto d = OpenJog();
  Click(d->Control(CGantryPositionJogDlg::IDC_DUAL));
  EXPECT_TRUE(d->Control(CGantryPositionJogDlg::IDC_HOMING)->isVisible());
  EXPECT_TRUE(d->Control(CGantryPositionJogDlg::IDC_HOMING_SETTINGS)->isEnabled());
  Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
  ASSERT_TRUE(d->ServoOn()) << LastText().toStdString();
  m_sim.ClearRequestLog();  // (the switch-on list itself ends in mode 60)
  ASSERT_TRUE(WaitFor([&] { return CountMasterWrites(0x3000, 10) >= 3; }));
  EXPECT_EQ(CountMasterWrites(0x3000, 60), 0) << "not homed: mode 10 only";
  EXPECT_EQ(CountMasterWrites(0x221B, 1), 0) << "no handshake in this mode";
  Click(d->Control(CGantryPositionJogDlg::IDC_HOMING));
  EXPECT_EQ(d->Text(CGantryPositionJogDlg::IDC_HOMING), U("停止回零"));
  ASSERT_TRUE(WaitFor([&] { return WasShown("回零完成"); }));
  ASSERT_TRUE(WaitFor([&] { return d->HomingPhase() == 7; }));
  EXPECT_GE(CountMasterWrites(0x302E, 1), 1);
  EXPECT_GE(CountMasterWrites(0x3000, 70), 1);
  m_sim.ClearRequestLog();
  ASSERT_TRUE(WaitFor([&] { return CountMasterWrites(0x3000, 60) >= 3; }));
  EXPECT_EQ(CountMasterWrites(0x3000, 10), 0);

  // A stop while homing: 0x302E := 0, phase 7 (mode 60).
  Click(d->Control(CGantryPositionJogDlg::IDC_HOMING));
  Click(d->Control(CGantryPositionJogDlg::IDC_HOMING));
  ASSERT_TRUE(WaitFor([&] { return d->HomingPhase() == 7; }));
  EXPECT_GE(CountMasterWrites(0x302E, 0), 1);
}

TEST_F(GantryJogTest, MissingPoleIdentificationSendsTheWizardToItsStep) {
  auto d = OpenJog();
  Slave().Set16(0x3044, 0);
  m_sim.ClearRequestLog();
  Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
  EXPECT_EQ(LastText(), U("从轴未进行磁极辨识！"));
  EXPECT_EQ(m_host.steps, (std::vector<int>{1}));
  EXPECT_FALSE(d->ServoOn());
  EXPECT_TRUE(MasterWrites().empty()) << "nothing is written";
}

TEST_F(GantryJogTest, ClosingWithOfflineRunWritesNothing) {
  auto d = OpenJog();
  Click(d->Control(CGantryPositionJogDlg::IDC_OFFLINE));
  EXPECT_EQ(Master().Get16(0x2023), 65535);
  Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
  ASSERT_TRUE(d->ServoOn());
  QTest::qWait(300);
  m_sim.ClearRequestLog();
  d->close();
  d.reset();
  QTest::qWait(200);
  EXPECT_TRUE(MasterWrites().empty());
  EXPECT_TRUE(SlaveWrites().empty());

  // Without offline run the close switches both drives off.
  Master().Set16(0x2023, 1);
  m_sys->GetDriveAccess()->WriteRegister16(0x3008, 0, 3);  // (the offline run left the master on)
  d = OpenJog();
  EXPECT_FALSE(d->ControlAs<QCheckBox>(CGantryPositionJogDlg::IDC_OFFLINE)->isChecked());
  Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
  ASSERT_TRUE(d->ServoOn());
  m_sim.ClearRequestLog();
  QElapsedTimer closing;
  closing.start();
  d->close();
  EXPECT_LT(closing.elapsed(), 300) << "the close writes go out after the window";
  ASSERT_TRUE(WaitFor([&] { return CountSlaveWrites(0x3008, 0) == 1; }));
  EXPECT_EQ(CountMasterWrites(0x3000, 0), 1);
  EXPECT_EQ(CountMasterWrites(0x3000, 40), 1);
  EXPECT_EQ(CountSlaveWrites(0x3008, 0), 1);
  // A refused offline write: the box returns and the message shows.
  m_sim.GetFaults().SetException(0x2023, 4);
  d = OpenJog();
  Click(d->Control(CGantryPositionJogDlg::IDC_OFFLINE));
  EXPECT_FALSE(d->ControlAs<QCheckBox>(CGantryPositionJogDlg::IDC_OFFLINE)->isChecked());
  EXPECT_EQ(LastText(), U("下载参数失败，请检查通信是否正常。"));
}

TEST_F(GantryJogTest, HomingSettingsGoToTheMasterThenTheSlave) {
  Master().Set16(0x132D, static_cast<uint16_t>(-52));
  CGantryZeroDlg dlg(m_shared, m_context.masterMotion);
  dlg.show();
  Settle(&dlg);  // its values read in
  EXPECT_EQ(dlg.ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->currentText(), "-52");
  EXPECT_EQ(dlg.ControlAs<QComboBox>(CZeroDlg::IDC_ORIGIN)->currentText(), U("以外部原点开关为原点"));
  EXPECT_EQ(dlg.ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->count(), 4);
  SavePicture(&dlg, "gantry-homing-settings.png");
  dlg.ControlAs<QLineEdit>(CZeroDlg::IDC_OFFSET)->setText("-1073741824");
  m_sim.ClearRequestLog();
  Click(dlg.Control(CZeroDlg::IDC_WRITE));
  EXPECT_EQ(LastText(), U("回零参数下载成功！"));
  EXPECT_EQ(Slave().Get32(0x1333), 0xC0000000u);
  EXPECT_EQ(Slave().Get16(0x132D), 0xFFCC);
  // The slave unreachable: the master gets all seven values, then the message.
  sim::SetSlaveAnswers(m_gantry, false);
  m_sim.ClearRequestLog();
  Click(dlg.Control(CZeroDlg::IDC_WRITE));
  EXPECT_EQ(LastText(), U("从轴下载参数失败，请检查连接是否断开！"));
  EXPECT_EQ(MasterWrites().size(), 7u);
  m_sim.ClearRequestLog();
  dlg.close();
  EXPECT_TRUE(m_sim.RequestLog().empty()) << "closing writes nothing";
}

// 龙门使能OFF clicked while a travel limit is being taken (its 应用): the
// switch-off is never refused; both axes go off after the limit's write and
// the limit it took is not shown.
TEST_F(GantryJogTest, ServoOffWhileALimitIsTakenIsNeverRefused) {
  UseLine(taptable::kLines[2]);  // replies 60 ms late: the limit's write is still on the line
  auto d = OpenJog();
  Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
  ASSERT_TRUE(d->ServoOn()) << LastText().toStdString();
  ASSERT_TRUE(WaitFor([&] { return d->SyncStep() == 2; }));
  ASSERT_TRUE(d->Control(CPositionJog::IDC_TAKE_POSITIVE)->isEnabled());
  m_sim.ClearRequestLog();
  bool takeOpen = false;
  // The switch-off, as soon as the window answers after the 应用 click.
  QTimer::singleShot(0, d.get(), [&] {
    takeOpen = !d->DriveIdle();
    QTest::mouseClick(d->Control(CGantryPositionJogDlg::IDC_SERVO), Qt::LeftButton);
  });
  QTest::mouseClick(d->Control(CPositionJog::IDC_TAKE_POSITIVE), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !d->ServoOn(); })) << "the switch-off was refused";
  EXPECT_TRUE(takeOpen) << "the limit was taken before the switch-off";
  EXPECT_EQ(d->Text(CGantryPositionJogDlg::IDC_SERVO), U("龙门使能ON"));
  ASSERT_TRUE(WaitFor([&] { return CountSlaveWrites(0x3008, 0) == 1; }, 8000));
  EXPECT_GE(CountMasterWrites(0x3008, 0), 1);
  Settle(d.get());
  EXPECT_EQ(d->Text(CPositionJog::IDC_POSITIVE_SHOWN).trimmed(), QString()) << "a limit shown after the switch-off";
  EXPECT_EQ(Master().Get16(0x3008), 0);
  EXPECT_EQ(Slave().Get16(0x3008), 0);
}

// The gantry's JOG buttons tapped as users tap: whatever the tap, the
// master's JOG register ends at its stop value, the axis still, the JOG
// buttons usable again.
TEST_F(GantryJogTest, JogStopsAfterEveryTap) {
  for (const taptable::Line& line : taptable::kLines) {
    UseLine(line);
    auto d = OpenJog();
    Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
    ASSERT_TRUE(d->ServoOn()) << line.name << " " << LastText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return d->SyncStep() == 2; })) << line.name;
    for (int id : {CPositionJog::IDC_JOG_FORWARD, CPositionJog::IDC_JOG_REVERSE})
      for (int tap : taptable::kTaps) {
        const std::string what = taptable::Case(line, tap) + (id == CPositionJog::IDC_JOG_FORWARD ? ", forward" : ", reverse");
        taptable::Tap(m_sim, d->Control(id), tap, id == CPositionJog::IDC_JOG_FORWARD ? 0x301D : 0x300C);
        taptable::ExpectStopped(m_sim, m_motion, [&] { return d->DriveIdle(); }, 0x300B, 0, what);
        EXPECT_TRUE(d->Control(id)->isEnabled()) << what << " " << LastText().toStdString();
        EXPECT_TRUE(d->ServoOn()) << what;
      }
    d->close();
    d.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000)) << line.name;
  }
}

// The adapter pulled (the pty's master closed) with a JOG held: the window
// finds the link lost through its own status read, switches both axes off
// first and tells the user within about a second.
TEST_F(GantryJogTest, ALineCutMidJogSwitchesOffBeforeTheMessage) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  WriteNotingDrive noting(*m_sys->GetDriveAccess());
  auto link = std::make_shared<GantryLink>(&noting, m_sys.get(), [this] { return m_connected; },
                                           [this] { return m_sys->GetWordOrder(); });
  MotionTarget motion = m_context.masterMotion;
  motion.drive = &noting;
  {
    auto d = std::make_unique<CGantryPositionJogDlg>(link, &m_host, motion);
    d->resize(1000, 720);
    d->show();
    Settle(d.get());  // its opening reads in
    Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
    ASSERT_TRUE(d->ServoOn()) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    ASSERT_TRUE(WaitFor([&] { return d->SyncStep() == 2; }));
    QTest::mousePress(d->Control(CPositionJog::IDC_JOG_FORWARD), Qt::LeftButton);
    QTest::qWait(300);  // moving under the keep-alive
    ASSERT_TRUE(prompt.shown.empty()) << prompt.shown.back().text.toStdString();
    const auto cut = std::chrono::steady_clock::now();
    m_sim.Unplug();
    ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); }, 5000));
    const auto told = prompt.at.front();
    EXPECT_EQ(prompt.shown.front().text, U("通信已断开"));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(told - cut).count(), 1200);
    bool tried = false;
    for (const auto& t : noting.Writes())
      if (t.at > cut && t.reg == 0x3008 && t.value == 0) tried = tried || t.at < told;
    EXPECT_TRUE(tried) << "the servo-off was not tried before the message";
    EXPECT_TRUE(WaitFor([&] { return !d->ServoOn(); }, 3000));
    QTest::mouseRelease(d->Control(CPositionJog::IDC_JOG_FORWARD), Qt::LeftButton);
  }
  EXPECT_TRUE(CDriveCommands::DrainReleased(8000));  // before the noting drive goes
}

}  // namespace
