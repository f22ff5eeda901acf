// The gantry windows with replies 150 ms late: a field an opening read
// fills takes no typing or click before the read's values are in, and a
// page whose axis is being switched on refuses a change of step as when it
// is on.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <chrono>

#include "CGantryCreateSettingChildDlg.h"
#include "CGantryPositionJogDlg.h"
#include "CGantryRunDirectionSettingChildDlg.h"
#include "CGantrySettingWizardChildDlg.h"
#include "CGantryTuneSettingChildDlg.h"
#include "CGantryZeroSettingChildDlg.h"
#include "GantryWizardFixture.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
using W = CGantrySettingWizardChildDlg;
using Z = CGantryZeroSettingChildDlg;
using D = CGantryRunDirectionSettingChildDlg;
using C = CGantryCreateSettingChildDlg;
using T = CGantryTuneSettingChildDlg;

// What a field shows: an edit its text, a list its selected index.
QString Shown(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return QString::number(c->currentIndex());
  return QString();
}

class GantryLateRepliesTest : public GantryWizardFixture {
 protected:
  void SetUp() override {
    GantryWizardFixture::SetUp();
    m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
  }
  std::unique_ptr<W> Open() {
    auto w = std::make_unique<W>(m_context);
    w->resize(1240, 820);
    w->show();
    return w;
  }
  static void ClickTab(W& w, int i) { QTest::mouseClick(w.Tabs(), Qt::LeftButton, {}, w.Tabs()->tabRect(i).center()); }
  static bool Idle(CGantryPage* p) { return WaitFor([p] { return p->DriveIdle(); }, 15000); }
  int WritesTo(uint16_t reg) const {
    int n = 0;
    for (const auto& w : MasterWrites()) n += w.first == reg;
    return n;
  }
};

// The homing step's settings and the wizard's follow enable, read as the
// wizard opens: typed or clicked before the values are in, nothing happens;
// the values then show and take typing. A failed read leaves the fields as
// they were, editable, without a message.
TEST_F(GantryLateRepliesTest, OpeningReadsFillTheirFieldsBeforeTheyTakeInput) {
  Master().Set16(0x132E, 123);  // the master's homing high speed
  Master().Set16(0x223B, 1);    // follow enable on
  auto w = Open();
  auto* zero = dynamic_cast<Z*>(w->Page(4));
  ClickTab(*w, 4);
  auto* high = zero->ControlAs<QLineEdit>(Z::IDC_HIGH);
  auto* follow = w->ControlAs<QCheckBox>(W::IDC_FOLLOW);
  const QString before = high->text();
  for (int id : {Z::IDC_METHOD, Z::IDC_OFFSET_TYPE, Z::IDC_ACC, Z::IDC_HIGH, Z::IDC_LOW, Z::IDC_OFFSET, Z::IDC_TIMEOUT})
    EXPECT_FALSE(zero->Control(id)->isEnabled()) << id;
  EXPECT_FALSE(follow->isEnabled());
  QTest::keyClicks(high, "9");
  EXPECT_EQ(high->text(), before) << "typed before the read";
  follow->click();
  EXPECT_FALSE(follow->isChecked());

  ASSERT_TRUE(Idle(zero));
  ASSERT_TRUE(Idle(w.get()));
  EXPECT_EQ(high->text(), "123");
  for (int id : {Z::IDC_METHOD, Z::IDC_OFFSET_TYPE, Z::IDC_ACC, Z::IDC_HIGH, Z::IDC_LOW, Z::IDC_OFFSET, Z::IDC_TIMEOUT})
    EXPECT_TRUE(zero->Control(id)->isEnabled()) << id;
  high->setFocus();
  high->setCursorPosition(high->text().size());
  QTest::keyClicks(high, "9");
  EXPECT_EQ(high->text(), "1239");
  EXPECT_TRUE(follow->isEnabled());
  EXPECT_TRUE(follow->isChecked()) << "the drive's state";
  EXPECT_EQ(WritesTo(0x223B), 0) << "the early click wrote nothing";
  EXPECT_TRUE(m_prompt.shown.empty());
  w.reset();

  // The read failing part-way: the fields as they were, editable, no message.
  m_sim.GetFaults().SetException(0x132E, 4);
  m_sim.GetFaults().SetException(0x223B, 4, sim::Faults::kAlways, 0x03);
  w = Open();
  zero = dynamic_cast<Z*>(w->Page(4));
  ASSERT_TRUE(Idle(zero));
  ASSERT_TRUE(Idle(w.get()));
  EXPECT_EQ(zero->Text(Z::IDC_HIGH), "100");
  EXPECT_EQ(zero->Text(Z::IDC_TIMEOUT), "500.0");
  for (int id : {Z::IDC_METHOD, Z::IDC_ACC, Z::IDC_HIGH, Z::IDC_TIMEOUT}) EXPECT_TRUE(zero->Control(id)->isEnabled()) << id;
  EXPECT_TRUE(w->Control(W::IDC_FOLLOW)->isEnabled());
  EXPECT_FALSE(w->ControlAs<QCheckBox>(W::IDC_FOLLOW)->isChecked());
  EXPECT_TRUE(m_prompt.shown.empty());
}

// The read buttons of the steps and of the wizard: while a read is queued or
// on the line its button is off and the fields it fills take
// no typing or choice; its values then show and the fields take input. A
// failed read leaves each field as it was (the axis modes read as 0, as the
// wizard has it), with the read's message where it has one.
TEST_F(GantryLateRepliesTest, ReadButtonsHoldTheirFieldsUntilTheirValuesAreIn) {
  struct Row {
    const char* what;
    int step;  // -1: the wizard itself
    int button;
    std::vector<int> fields;
    int field;          // one of them whose value is checked; 0: none
    uint16_t reg;       // the master's register it is read from
    uint32_t value;
    const char* shown;  // the field once the read is in
    const char* failedShown;
    const char* failedMessage;  // null: none
  } rows[] = {
      {"sync gains", 6, T::IDC_GAIN_READ, {T::IDC_GAIN, T::IDC_DERIVATIVE}, T::IDC_GAIN, 0x2222, 77, "7.7", "3.5",
       "读取龙门同步增益参数失败，请检查通信是否正常"},
      {"ticked parameters", 6, T::IDC_READ, {T::IDC_LIST}, 0, 0, 0, nullptr, nullptr, nullptr},
      {"configuration", 5, C::IDC_READ,
       {C::IDC_DEVIATION, C::IDC_ALIGNMENT, C::IDC_MASTER_SYNC, C::IDC_MASTER_CLEAR, C::IDC_SLAVE_SYNC,
        C::IDC_SLAVE_CLEAR},
       C::IDC_DEVIATION, 0x221C, 4321, "4321", "3.5", nullptr},
      {"axis modes", -1, W::IDC_READ_MODES, {W::IDC_MASTER_MODE, W::IDC_SLAVE_MODE, W::IDC_FOLLOW}, W::IDC_MASTER_MODE,
       0x222A, 2, "2", "0", nullptr},
  };
  // The configuration's read goes over every input of both axes, the
  // slave's through the pass-through: some seconds on this line.
  const auto settled = [](CGantryPage* p) { return WaitFor([p] { return p->DriveIdle(); }, 60000); };
  auto w = Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CGantryPage* page = row.step < 0 ? static_cast<CGantryPage*>(w.get()) : dynamic_cast<CGantryPage*>(w->Page(row.step));
    if (row.step >= 0) ClickTab(*w, row.step);
    ASSERT_TRUE(settled(page));
    ASSERT_TRUE(settled(w.get()));
    if (row.reg == 0x221C) Master().Set32(row.reg, row.value);
    else if (row.reg) Master().Set16(row.reg, static_cast<uint16_t>(row.value));
    m_prompt.shown.clear();
    auto* button = page->ControlAs<QPushButton>(row.button);
    button->click();
    EXPECT_FALSE(button->isEnabled());
    for (int id : row.fields) EXPECT_FALSE(page->Control(id)->isEnabled()) << id;
    if (row.step == 5) SavePicture(page, "gantry-step6-configuration-reading.png");
    QWidget* field = row.field ? page->Control(row.field) : nullptr;
    if (auto* e = qobject_cast<QLineEdit*>(field)) {
      const QString before = e->text();
      QTest::keyClicks(e, "9");
      EXPECT_EQ(e->text(), before) << "typed while the read is queued";
    }
    ASSERT_TRUE(settled(page));
    for (int id : row.fields) EXPECT_TRUE(page->Control(id)->isEnabled()) << id;
    EXPECT_TRUE(button->isEnabled());
    if (!field) continue;
    EXPECT_EQ(Shown(field), row.shown);
    EXPECT_TRUE(m_prompt.shown.empty()) << LastText().toStdString();

    // Refused by the drive: the field as typed (or as the wizard has it).
    if (auto* e = qobject_cast<QLineEdit*>(field)) e->setText("3.5");
    else if (auto* c = qobject_cast<QComboBox*>(field)) c->setCurrentIndex(1);
    m_sim.GetFaults().SetException(row.reg, 4, sim::Faults::kAlways, 0x03);
    button->click();
    ASSERT_TRUE(settled(page));
    m_sim.GetFaults().Clear();
    m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
    EXPECT_EQ(Shown(field), row.failedShown);
    for (int id : row.fields) EXPECT_TRUE(page->Control(id)->isEnabled()) << id;
    if (row.failedMessage) EXPECT_EQ(LastText(), U(row.failedMessage));
    else EXPECT_TRUE(m_prompt.shown.empty()) << LastText().toStdString();
  }
}

// The gantry position JOG's offline box: no click before the drive's state
// is in, then it shows that state and takes clicks.
TEST_F(GantryLateRepliesTest, PositionJogOfflineBoxWaitsForItsRead) {
  Master().Set16(0x2023, 65535);
  auto shared = SharedLink();
  auto d = std::make_unique<CGantryPositionJogDlg>(shared, nullptr, m_context.masterMotion);
  d->show();
  auto* offline = d->ControlAs<QCheckBox>(CGantryPositionJogDlg::IDC_OFFLINE);
  EXPECT_FALSE(offline->isEnabled());
  offline->click();
  EXPECT_FALSE(offline->isChecked());
  ASSERT_TRUE(d->Commands().Queue().WaitIdle(15000));
  ASSERT_TRUE(WaitFor([&] { return offline->isEnabled(); }, 15000));
  EXPECT_TRUE(offline->isChecked());
  EXPECT_EQ(WritesTo(0x2023), 0) << "the early click wrote nothing";
  Click(offline);
  EXPECT_FALSE(offline->isChecked());
  EXPECT_EQ(Master().Get16(0x2023), 1);
  d.reset();
}

// A step whose axis is being switched on (its checks and writes queued)
// refuses a change of step as when it is on; once on, it is switched off
// as before, and after a start that fails the change proceeds.
TEST_F(GantryLateRepliesTest, AStepSwitchingOnRefusesAChangeOfStep) {
  const QString refusal = U("当前界面伺服正在使能运行，请先停止后再进行其他操作！");
  struct Row {
    const char* what;
    int step, enable;
    std::function<bool(QWidget*)> on;
  } rows[] = {
      {"run direction", 2, D::IDC_ENABLE, [](QWidget* p) { return static_cast<D*>(p)->GetStepStatus() == 1; }},
      {"homing", 4, Z::IDC_ENABLE, [](QWidget* p) { return static_cast<Z*>(p)->GetStepStatus() == 1; }},
  };
  auto w = Open();
  for (const Row& row : rows) {
    auto* page = dynamic_cast<CGantryPage*>(w->Page(row.step));
    ClickTab(*w, row.step);
    ASSERT_EQ(w->ActiveStep(), row.step) << row.what;
    ASSERT_TRUE(Idle(page)) << row.what;
    m_prompt.shown.clear();
    page->ControlAs<QPushButton>(row.enable)->click();
    ClickTab(*w, 5);
    EXPECT_EQ(w->ActiveStep(), row.step) << row.what;
    EXPECT_EQ(LastText(), refusal) << row.what;
    ASSERT_TRUE(Idle(page)) << row.what;
    ASSERT_TRUE(row.on(page)) << row.what << ": " << LastText().toStdString();
    page->ControlAs<QPushButton>(row.enable)->click();
    ASSERT_TRUE(Idle(page)) << row.what;
    ClickTab(*w, 5);
    EXPECT_EQ(w->ActiveStep(), 5) << row.what;
  }

  // A start refused by its settings: refused meanwhile, free after its message.
  auto* zero = dynamic_cast<Z*>(w->Page(4));
  ClickTab(*w, 4);
  zero->ControlAs<QLineEdit>(Z::IDC_ACC)->setText("abc");
  zero->ControlAs<QPushButton>(Z::IDC_ENABLE)->click();
  ClickTab(*w, 5);
  EXPECT_EQ(w->ActiveStep(), 4);
  ASSERT_TRUE(Idle(zero));
  EXPECT_EQ(LastText(), U("请输入一个整数。"));
  EXPECT_EQ(zero->GetStepStatus(), 0);
  ClickTab(*w, 5);
  EXPECT_EQ(w->ActiveStep(), 5);
}

// The wizard closed while a step's axis is being switched on: the axis is
// left off (its switch-off follows whatever of the start was on the line).
TEST_F(GantryLateRepliesTest, ClosingWhileAnAxisIsSwitchedOnLeavesItOff) {
  auto w = Open();
  auto* page = dynamic_cast<D*>(w->Page(2));
  ClickTab(*w, 2);
  ASSERT_TRUE(Idle(page));
  m_sim.ClearRequestLog();
  page->ControlAs<QPushButton>(D::IDC_ENABLE)->click();
  // Closed once the JOG mode's write has reached the drive, the speed's
  // still to come.
  ASSERT_TRUE(WaitFor([&] { return CountMasterWrites(0x2000, 128) == 1; }, 15000));
  w.reset();
  ASSERT_TRUE(CDriveCommands::DrainReleased(15000));
  uint32_t last = 0;
  for (const auto& wr : MasterWrites())
    if (wr.first == 0x2000) last = wr.second;
  EXPECT_EQ(last, 65u) << "the JOG mode is switched off after the start's writes";
}

}  // namespace
