// The position and speed JOG dialogs against the simulated drive: the
// switch-on lists, hold-to-run, travel limits, a single run ended by the
// in-position flag, the stop, the unit switch, the refusals, the worker's
// fault and emergency-stop ends and what switching off and closing write.
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <thread>

#include "CJOGButton.h"
#include "CPositionJog.h"
#include "CSingleWaveChart.h"
#include "CThread.h"
#include "CSpeedJogDlg.h"
#include "MotionDialogFixture.h"
#include "PositionJogSequence.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
using Writes_t = std::vector<std::pair<uint16_t, uint32_t>>;

// Sees a widget switched off at any moment while it lives.
struct EnabledWatch : QObject {
  explicit EnabledWatch(QWidget* w) : widget(w) { w->installEventFilter(this); }
  ~EnabledWatch() override { widget->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == widget && e->type() == QEvent::EnabledChange && !widget->isEnabled()) sawDisabled = true;
    return false;
  }
  QWidget* widget;
  bool sawDisabled = false;
};

class PositionJogTest : public MotionDialogFixture {
 protected:
  std::unique_ptr<CPositionJog> Open(MotionForm form = MotionForm::kSerial) {
    auto dlg = std::make_unique<CPositionJog>(m_target, form);
    dlg->resize(1000, 640);
    dlg->show();
    Settle(dlg.get());  // the set-up read in
    return dlg;
  }
  QAbstractButton* B(CPositionJog& d, int id) { return d.ControlAs<QAbstractButton>(id); }
  void SwitchOn(CPositionJog& d) {
    Click(B(d, CPositionJog::IDC_SERVO));
    ASSERT_TRUE(d.ServoOn()) << LastText().toStdString();
  }
  // What reached the drive since the log was cleared, with the watch's
  // keep-alives of passes under way before the click left out.
  Writes_t Commanded() const { return WritesAfterKeepAlives({0x3000, 60}); }
};

// The servo-off while a travel limit is still being written (replies late):
// it is not refused, the window shows it at once, it reaches the drive, and
// the limit written before it is not shown afterwards. A second click of
// 应用 while the first is written writes nothing more.
TEST_F(PositionJogTest, ServoOffIsNotRefusedWhileALimitIsBeingTaken) {
  auto dlg = Open();
  SwitchOn(*dlg);
  m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
  m_sim.ClearRequestLog();
  QTest::mouseClick(B(*dlg, CPositionJog::IDC_TAKE_POSITIVE), Qt::LeftButton);
  QTest::mouseClick(B(*dlg, CPositionJog::IDC_TAKE_POSITIVE), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !WritesTo({0x300E}).empty(); }));
  EXPECT_FALSE(dlg->DriveIdle());  // the limit's reply still to come
  QTest::mouseClick(B(*dlg, CPositionJog::IDC_SERVO), Qt::LeftButton);
  // Only what is in flight now replies late: a servo-off write answered
  // late as well would be sent again once its reply time is over, which a
  // busy machine reaches.
  m_sim.GetFaults().Clear();
  EXPECT_FALSE(dlg->ServoOn());
  EXPECT_EQ(dlg->Text(CPositionJog::IDC_SERVO), U("使能ON"));
  Settle(dlg.get());
  EXPECT_EQ(WritesTo({0x300E}).size(), 1u);
  EXPECT_EQ(motiontest::Only(Commanded(), {0x301D, 0x3008, 0x3000}),
            (Writes_t{{0x301D, 1}, {0x3008, 0}, {0x3000, 40}}));
  EXPECT_EQ(m_sim.Registers().Get16(0x3008), 0);
  EXPECT_TRUE(dlg->Text(CPositionJog::IDC_POSITIVE_SHOWN).isEmpty());
  EXPECT_TRUE(m_prompt.shown.empty()) << LastText().toStdString();
}

TEST_F(PositionJogTest, SwitchOnListJogLimitsAndASingleRun) {
  bool active = false;
  m_target.setPositionJogActive = [&](bool on) { active = on; };
  auto dlg = Open();
  EXPECT_EQ(dlg->Setup().scale, 131072.0);
  EXPECT_EQ(dlg->Setup().speedLimit, 3000);
  EXPECT_EQ(dlg->Text(CPositionJog::IDC_RUN_SPEED), "1500");
  SavePicture(dlg.get(), "position-jog.png");
  m_sim.ClearRequestLog();
  SwitchOn(*dlg);
  EXPECT_TRUE(active);
  const Writes_t on = {{0x3009, 60}, {0x300A, 833}, {0x300B, 0}, {0x300C, 0}, {0x301D, 1},
                       {0x3001, 1},  {0x3000, 60},  {0x3008, 1}};
  Writes_t first = Writes();
  first.resize(std::min<size_t>(8, first.size()));
  EXPECT_EQ(first, on);

  // Negative limit here, then hold forward for a while, positive limit there.
  Click(B(*dlg, CPositionJog::IDC_TAKE_NEGATIVE));
  const int64_t negative = dlg->NegativeLimit();
  auto* fwd = dlg->ControlAs<CJOGButton>(CPositionJog::IDC_JOG_FORWARD);
  QTest::mousePress(fwd, Qt::LeftButton);
  QTest::qWait(400);
  QTest::mouseRelease(fwd, Qt::LeftButton);
  Settle(fwd);
  // The release's write is the last JOG write (a keep-alive may follow it).
  const Writes_t jogWrites = WritesTo({0x300B});
  ASSERT_FALSE(jogWrites.empty());
  EXPECT_EQ(jogWrites.back(), (std::pair<uint16_t, uint32_t>{0x300B, 0})) << LastText().toStdString();
  ASSERT_TRUE(WaitFor([&] { return dlg->CurrentPosition() > negative + 20000; })) << LastText().toStdString();
  QTest::qWait(250);
  Click(B(*dlg, CPositionJog::IDC_TAKE_POSITIVE));
  EXPECT_GT(dlg->PositiveLimit(), negative);
  EXPECT_EQ(m_sim.Registers().Get32(0x300E), static_cast<uint32_t>(dlg->PositiveLimit()));

  // A single reverse run of 10000 counts, in encoder units.
  static_cast<QRadioButton*>(B(*dlg, CPositionJog::IDC_COUNTS))->click();
  SetEdit(dlg->Control(CPositionJog::IDC_DISTANCE), "10000");
  dlg->ControlAs<QComboBox>(CPositionJog::IDC_MODE)->setCurrentIndex(0);
  m_sim.ClearRequestLog();
  // The run is short: watch the forward button for being switched off while
  // it runs rather than look at it afterwards, when the run may be over.
  EnabledWatch forwardWatch(B(*dlg, CPositionJog::IDC_FORWARD));
  Click(B(*dlg, CPositionJog::IDC_REVERSE));
  const Writes_t run = {{0x301D, 0}, {0x3017, 0},   {0x3014, 10000}, {0x301E, 1500}, {0x301F, 66},
                        {0x3018, 0}, {0x300C, 1},   {0x300D, 1},     {0x3016, 0},    {0x3017, 2}};
  EXPECT_EQ(WritesTo({0x301D, 0x3017, 0x3014, 0x301E, 0x301F, 0x3018, 0x300C, 0x300D, 0x3016}), run);
  EXPECT_TRUE(forwardWatch.sawDisabled);
  Click(B(*dlg, CPositionJog::IDC_PREVIEW));  // the preview of this run
  // 10000 counts is too short to reach 1500 rpm: a triangle with a lower peak.
  EXPECT_EQ(dlg->Chart()->SpeedLabel(), U("速度:262 rpm"));
  SavePicture(dlg.get(), "position-jog-running.png");
  ASSERT_TRUE(WaitFor([&] { return B(*dlg, CPositionJog::IDC_FORWARD)->isEnabled(); }));
  EXPECT_FALSE(dlg->Watching());

  // A back-and-forth run keeps the start buttons locked until Stop, which
  // halts at once.
  dlg->ControlAs<QComboBox>(CPositionJog::IDC_MODE)->setCurrentIndex(1);
  Click(B(*dlg, CPositionJog::IDC_FORWARD));
  QTest::qWait(400);
  EXPECT_FALSE(B(*dlg, CPositionJog::IDC_FORWARD)->isEnabled());
  // The current position follows the run while it goes on.
  const QString during = dlg->Text(CPositionJog::IDC_POSITION_SHOWN);
  EXPECT_TRUE(WaitFor([&] { return dlg->Text(CPositionJog::IDC_POSITION_SHOWN) != during; }, 2000)) << during.toStdString();
  m_sim.ClearRequestLog();
  Click(B(*dlg, CPositionJog::IDC_STOP));
  const Writes_t stop = Commanded();
  ASSERT_FALSE(stop.empty());
  EXPECT_EQ(stop.front(), (std::pair<uint16_t, uint32_t>{0x3017, 0}));
  EXPECT_TRUE(B(*dlg, CPositionJog::IDC_FORWARD)->isEnabled());

  // Switching off, then closing.
  m_sim.ClearRequestLog();
  Click(B(*dlg, CPositionJog::IDC_SERVO));
  EXPECT_FALSE(dlg->ServoOn());
  EXPECT_FALSE(active);
  EXPECT_EQ(Commanded(), (Writes_t{{0x301D, 1}, {0x3008, 0}, {0x3000, 40}}));
  EXPECT_TRUE(dlg->Text(CPositionJog::IDC_POSITIVE_SHOWN).isEmpty());
  m_sim.ClearRequestLog();
  Close(dlg.get());
  EXPECT_EQ(Writes(),
            (Writes_t{{0x3000, 0}, {0x3008, 0}, {0x301D, 0}, {0x301D, 1}, {0x3008, 0}, {0x3000, 40}}));
}

TEST_F(PositionJogTest, RefusalsComeBeforeAnyWrite) {
  auto dlg = Open();
  struct Case {
    const char* speed;
    const char* acc;
    const char* message;
  } cases[] = {{"0", "50", "JOG速度超限[1, 3000]"}, {"60", "0", "加减速时间超限[0, 300]"}};
  for (const Case& c : cases) {
    m_sim.ClearRequestLog();
    SetEdit(dlg->Control(CPositionJog::IDC_JOG_SPEED), c.speed);
    SetEdit(dlg->Control(CPositionJog::IDC_JOG_ACC), c.acc);
    Click(B(*dlg, CPositionJog::IDC_SERVO));
    EXPECT_EQ(LastText(), U(c.message));
    EXPECT_TRUE(Writes().empty());
  }
  // A drive that is not ready is told apart and left alone.
  SetEdit(dlg->Control(CPositionJog::IDC_JOG_SPEED), "60");
  SetEdit(dlg->Control(CPositionJog::IDC_JOG_ACC), "50");
  for (auto [status, text] : {std::pair{0x2000, "设备使能冲突！"}, {0x3000, "设备故障！"}, {0x0000, "设备未准备好！"}}) {
    m_sim.Registers().Set16(0x2028, static_cast<uint16_t>(status));
    m_sim.ClearRequestLog();
    Click(B(*dlg, CPositionJog::IDC_SERVO));
    EXPECT_EQ(LastText(), U(text));
    EXPECT_TRUE(Writes().empty()) << text;
    EXPECT_FALSE(dlg->ServoOn());
  }
  m_sim.Registers().Set16(0x2028, 0x1000);
  Close(dlg.get());
  // A resolution of 0 would divide by zero in every conversion.
  m_sim.Registers().Set32(0x0105, 0);
  auto zero = Open();
  m_sim.ClearRequestLog();
  Click(B(*zero, CPositionJog::IDC_SERVO));
  EXPECT_EQ(LastText(), QString::fromStdString(positionjog::CheckScale(0)));
  EXPECT_TRUE(Writes().empty());
  EXPECT_FALSE(zero->ServoOn());
}

TEST_F(PositionJogTest, TheUnitSwitchKeepsTheDistanceInCounts) {
  auto dlg = Open();
  static_cast<QRadioButton*>(B(*dlg, CPositionJog::IDC_COUNTS))->click();
  SetEdit(dlg->Control(CPositionJog::IDC_DISTANCE), "1000");
  static_cast<QRadioButton*>(B(*dlg, CPositionJog::IDC_USER_UNITS))->click();
  EXPECT_EQ(dlg->Text(CPositionJog::IDC_DISTANCE_USER), "0.0076");
  static_cast<QRadioButton*>(B(*dlg, CPositionJog::IDC_COUNTS))->click();
  EXPECT_EQ(dlg->Text(CPositionJog::IDC_DISTANCE), "1000");  // not 996
  EXPECT_EQ(dlg->DistanceCounts(), 1000);
  // A value typed in user units is taken as typed.
  static_cast<QRadioButton*>(B(*dlg, CPositionJog::IDC_USER_UNITS))->click();
  SetEdit(dlg->Control(CPositionJog::IDC_DISTANCE_USER), "2.5");
  static_cast<QRadioButton*>(B(*dlg, CPositionJog::IDC_COUNTS))->click();
  EXPECT_EQ(dlg->Text(CPositionJog::IDC_DISTANCE), "327680");
}

// A distance that is not one whole finite number of its unit is refused with
// the unit's message at the switch; it never becomes 0 counts.
TEST_F(PositionJogTest, ADistanceThatIsNoNumberIsRefusedAndTheCountsStay) {
  auto dlg = Open();
  auto* counts = static_cast<QRadioButton*>(B(*dlg, CPositionJog::IDC_COUNTS));
  auto* user = static_cast<QRadioButton*>(B(*dlg, CPositionJog::IDC_USER_UNITS));
  counts->click();
  SetEdit(dlg->Control(CPositionJog::IDC_DISTANCE), "1000");
  user->click();
  ASSERT_EQ(dlg->DistanceCounts(), 1000);
  struct Case {
    bool inUser;
    const char* text;
    const char* message;
  } cases[] = {
      {true, "nan", "请输入一个数字。"},   {true, "inf", "请输入一个数字。"},    {true, "-inf", "请输入一个数字。"},
      {true, "1e309", "请输入一个数字。"}, {true, "12abc", "请输入一个数字。"},  {true, "1,5", "请输入一个数字。"},
      {true, "", "请输入一个数字。"},      {false, "nan", "请输入一个整数。"},   {false, "-inf", "请输入一个整数。"},
      {false, "1e3", "请输入一个整数。"},  {false, "2.5", "请输入一个整数。"},   {false, "99999999999999999999", "请输入一个整数。"},
  };
  for (const Case& c : cases) {
    (c.inUser ? counts : user)->click();
    (c.inUser ? user : counts)->click();
    ASSERT_EQ(dlg->DistanceCounts(), 1000) << c.text;
    SetEdit(dlg->Control(c.inUser ? CPositionJog::IDC_DISTANCE_USER : CPositionJog::IDC_DISTANCE), c.text);
    (c.inUser ? counts : user)->click();
    EXPECT_EQ(LastText(), U(c.message)) << c.text;
    EXPECT_TRUE((c.inUser ? user : counts)->isChecked()) << c.text;
    EXPECT_EQ(dlg->DistanceCounts(), 1000) << c.text;
    SetEdit(dlg->Control(c.inUser ? CPositionJog::IDC_DISTANCE_USER : CPositionJog::IDC_DISTANCE),
            c.inUser ? "0.0076" : "1000");
  }
}

TEST_F(PositionJogTest, TheWorkerEndsOnAFaultOrEmergencyStopAndShowsTheServoOff) {
  for (const StopCase& c : StopCases()) {
    ClearStops();
    auto dlg = Open();
    SwitchOn(*dlg);
    m_sim.ClearRequestLog();
    c.inject();
    ASSERT_TRUE(WaitFor([&] { return LastText() == U(c.text); })) << c.text;
    // Over a lost link the message comes as soon as the servo's write has
    // left, before the watch has ended: the window switches off after it.
    EXPECT_TRUE(WaitFor([&] { return !dlg->ServoOn(); })) << c.text;
    EXPECT_EQ(B(*dlg, CPositionJog::IDC_SERVO)->text(), U("使能ON")) << c.text;
    EXPECT_FALSE(B(*dlg, CPositionJog::IDC_JOG_FORWARD)->isEnabled()) << c.text;
    EXPECT_EQ(WritesTo({0x3008}), (Writes_t{{0x3008, 0}})) << c.text;
    Close(dlg.get());
  }
}

TEST_F(PositionJogTest, AStopBetweenStepsHaltsAndWritesNoMore) {
  positionjog::Run run;
  run.distance = 5000;
  run.mode = 0;
  int looks = 0;
  // Stop requested after the distance went out.
  const auto result = positionjog::StartRun(m_target, run, true, [&] { return ++looks > 3; });
  EXPECT_EQ(result, positionjog::kStopped);
  EXPECT_EQ(Writes(), (Writes_t{{0x301D, 0}, {0x3017, 0}, {0x3014, 5000}, {0x3017, 0}}));
}

TEST_F(PositionJogTest, TheSwitchOnPauseWakesOnQuitAndTheServoStaysOff) {
  std::string result;
  CThread worker;
  // The window closes just as the mode is written, before the 10 ms pause.
  m_sim.Registers().OnWrite(0x3000, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    worker.SetQuit();
    return 0;
  });
  worker.Start([&](CThread*) { result = positionjog::SwitchOn(m_target, MotionForm::kSerial, 60, 50); });
  while (!worker.HasEnded()) QTest::qWait(10);
  EXPECT_EQ(result, "设备通信异常");
  EXPECT_EQ(CountWrites(0x3000, 60), 1);
  EXPECT_EQ(CountWrites(0x3008, 1), 0);  // the servo never went on
}

class SpeedJogTest : public MotionDialogFixture {
 protected:
  std::unique_ptr<CSpeedJogDlg> Open(MotionForm form = MotionForm::kSerial) {
    auto dlg = std::make_unique<CSpeedJogDlg>(m_target, form);
    dlg->show();
    Settle(dlg.get());
    return dlg;
  }
};

TEST_F(SpeedJogTest, HoldToRunThroughTheCommandWord) {
  auto dlg = Open();
  SavePicture(dlg.get(), "speed-jog.png");
  SetEdit(dlg->Control(CSpeedJogDlg::IDC_SPEED), "100");
  SetEdit(dlg->Control(CSpeedJogDlg::IDC_ACC), "50");
  m_sim.ClearRequestLog();
  Click(dlg->Control(CSpeedJogDlg::IDC_SERVO));
  ASSERT_TRUE(dlg->ServoOn()) << LastText().toStdString();
  Writes_t first = Writes();
  first.resize(std::min<size_t>(4, first.size()));
  EXPECT_EQ(first, (Writes_t{{0x2000, 0x80}, {0x1406, 100}, {0x1408, 500}, {0x1409, 500}}));
  ASSERT_TRUE(WaitFor([&] { return CountWrites(0x2000, 0x01) >= 3; }));
  auto* fwd = dlg->ControlAs<CJOGButton>(CSpeedJogDlg::IDC_FORWARD);
  QTest::mousePress(fwd, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return CountWrites(0x2000, 0x11) >= 2; }));
  EXPECT_GT(sim::MotionPosition(m_motion), 0);
  QTest::mouseRelease(fwd, Qt::LeftButton);
  Settle(fwd);
  EXPECT_EQ(CountWrites(0x1406, 0), 1);
  ASSERT_TRUE(WaitFor([&] { return Writes().back() == std::pair<uint16_t, uint32_t>{0x2000, 0x01}; }));
  EXPECT_EQ(dlg->JogState(), 2);
  SavePicture(dlg.get(), "speed-jog-on.png");
  m_sim.ClearRequestLog();
  Click(dlg->Control(CSpeedJogDlg::IDC_SERVO));
  EXPECT_FALSE(dlg->ServoOn());
  // Less the keep-alive of a watch pass under way at the click.
  EXPECT_EQ(WritesAfterKeepAlives({0x2000, 0x01}), (Writes_t{{0x2000, 0x41}}));
  EXPECT_FALSE(dlg->Control(CSpeedJogDlg::IDC_FORWARD)->isEnabled());
}

TEST_F(SpeedJogTest, RefusalsAndTheEmergencyStopEnd) {
  auto dlg = Open();
  m_sim.ClearRequestLog();
  SetEdit(dlg->Control(CSpeedJogDlg::IDC_SPEED), "3001");
  Click(dlg->Control(CSpeedJogDlg::IDC_SERVO));
  EXPECT_EQ(LastText(), U("JOG速度超限[1, 3000]"));
  EXPECT_TRUE(Writes().empty());
  SetEdit(dlg->Control(CSpeedJogDlg::IDC_SPEED), "60");
  SetEdit(dlg->Control(CSpeedJogDlg::IDC_ACC), "0");  // accepted here
  Click(dlg->Control(CSpeedJogDlg::IDC_SERVO));
  ASSERT_TRUE(dlg->ServoOn());
  sim::SetEmergencyStop(m_sim.Registers(), true);
  ASSERT_TRUE(WaitFor([&] { return LastText() == U("设备急停"); }));
  EXPECT_FALSE(dlg->ServoOn());
  EXPECT_GE(CountWrites(0x2000, 0x41), 1);
  m_sim.ClearRequestLog();
  Close(dlg.get());
  EXPECT_EQ(Writes(), (Writes_t{{0x2000, 0x41}}));
}

TEST(MotionSimulation, TheWatchdogStopsMotionWithoutKeepAlive) {
  sim::RegisterMap map;
  map.Set16(0x2028, 0x1000);
  sim::MotionOptions o;
  o.watchdogMs = 200;
  auto seq = sim::InstallMotionSequence(map, o);
  auto write = [&](uint16_t reg, uint16_t v) { map.WriteWords(reg, {v}, 0x06); };
  write(0x3009, 60);
  write(0x3000, 60);
  write(0x3008, 1);
  write(0x300B, 1);
  std::vector<uint16_t> out;
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    write(0x3000, 60);
  }
  map.ReadWords(0x0924, 2, out);
  EXPECT_GT(sim::MotionPosition(seq), 0);
  EXPECT_EQ(sim::MotionWatchdogTrips(seq), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  map.ReadWords(0x0924, 2, out);
  const int32_t stopped = sim::MotionPosition(seq);
  EXPECT_EQ(sim::MotionWatchdogTrips(seq), 1);
  EXPECT_EQ(map.Get16(0x2028) & 0x3000, 0x1000);  // the servo dropped
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  map.ReadWords(0x0924, 2, out);
  EXPECT_EQ(sim::MotionPosition(seq), stopped);
}

}  // namespace

namespace {

TEST(MotionSimulation, CommandLineKnobsAndTimedInjections) {
  struct Case {
    std::vector<const char*> args;
    int result;
  } cases[] = {{{"--homing-ms", "250"}, 1}, {{"--homing-fail"}, 1},        {{"--estop-after", "x"}, -1},
               {{"--fault-after"}, -1},      {{"--link-loss-after", "5"}, 1}, {{"--other"}, 0}};
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("drive-sim")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    int i = 1;
    sim::MotionOptions o;
    std::string error;
    EXPECT_EQ(sim::ParseMotionOption(static_cast<int>(argv.size()), argv.data(), i, o, error), c.result) << c.args[0];
    EXPECT_EQ(error.empty(), c.result >= 0) << c.args[0];
  }
  // E-stop, fault and link loss come at their time, seen by the next access.
  sim::RegisterMap map;
  map.Set16(0x2028, 0x1000);
  sim::MotionOptions o;
  o.estopAfterMs = 50;
  o.faultAfterMs = 100;
  o.linkLossAfterMs = 150;
  bool lost = false;
  o.loseLink = [&] { lost = true; };
  auto seq = sim::InstallMotionSequence(map, o);
  std::vector<uint16_t> out;
  map.ReadWords(0x2028, 1, out);
  EXPECT_EQ(map.Get16(0x2002), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  map.ReadWords(0x2028, 1, out);
  EXPECT_EQ(map.Get16(0x2002), 1);
  EXPECT_EQ(map.Get16(0x2028) & 0x3000, 0x3000);
  EXPECT_TRUE(lost);
}

}  // namespace
