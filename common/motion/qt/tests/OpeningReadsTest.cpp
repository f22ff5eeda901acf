// The motion dialogs' start-up reads with the drive's replies 150 ms late:
// the fields a read fills take no typing before its values are in, then
// show them and take typing; a failed read leaves them at their defaults,
// editable, without a message. And the pole check before the servo goes
// on: its reads on the window's queue, its question on the window's thread.
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>

#include "CPositionJog.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "MotionDialogFixture.h"

namespace {

class OpeningReadsTest : public MotionDialogFixture {
 protected:
  void SetUp() override {
    MotionDialogFixture::SetUp();
    UseOffsetTypeParameter();
  }
  struct Row {
    const char* what;
    std::function<std::unique_ptr<CMotionDialog>(const MotionTarget&)> open;
    std::vector<int> fields;  // filled by the start-up read
    int edit;                 // one of them, typed into
    uint16_t reg;             // a register the read of that edit depends on
    uint16_t value;
    const char* shown;        // the edit once the read is in
    const char* shownFailed;  // the edit after the read of reg failed
    const char* picture;      // of the window while its read is on the line
  };
  static std::vector<Row> Rows() {
    using P = CPositionJog;
    using S = CSpeedJogDlg;
    using Z = CZeroDlg;
    return {
        {"position JOG", [](const MotionTarget& t) { return std::make_unique<P>(t, MotionForm::kSerial); },
         {P::IDC_JOG_SPEED, P::IDC_JOG_ACC, P::IDC_RUN_SPEED, P::IDC_RUN_ACC, P::IDC_WAIT, P::IDC_DISTANCE,
          P::IDC_USER_UNITS, P::IDC_COUNTS},
         P::IDC_RUN_SPEED, 0x0011, 2400, "1200", "500", "position-jog"},
        {"speed JOG", [](const MotionTarget& t) { return std::make_unique<S>(t, MotionForm::kSerial); },
         {S::IDC_SPEED, S::IDC_ACC}, S::IDC_SPEED, 0x0011, 2400, "60", "60", "speed-jog"},
        {"homing", [](const MotionTarget& t) { return std::make_unique<Z>(t, MotionForm::kSerial); },
         {Z::IDC_METHOD, Z::IDC_ORIGIN, Z::IDC_DIRECTION, Z::IDC_ACCELERATION, Z::IDC_HIGH, Z::IDC_LOW, Z::IDC_OFFSET,
          Z::IDC_TIMEOUT},
         Z::IDC_HIGH, 0x132E, 234, "234", "100", "homing-dialog"},
    };
  }
  // Shown with the replies late; the edit typed into at once.
  std::unique_ptr<CMotionDialog> OpenLate(const Row& row) {
    m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
    auto dlg = row.open(m_target);
    dlg->show();
    return dlg;
  }
  static void TypeAtEnd(QLineEdit* e, const char* text) {
    e->setFocus();
    e->setCursorPosition(static_cast<int>(e->text().size()));
    QTest::keyClicks(e, text);
  }
};

TEST_F(OpeningReadsTest, FieldsTakeNoTypingUntilTheReadIsIn) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    m_sim.GetFaults().Clear();
    m_sim.Registers().Set16(row.reg, row.value);
    m_prompt.shown.clear();
    auto dlg = OpenLate(row);
    auto* edit = dlg->ControlAs<QLineEdit>(row.edit);
    const QString before = edit->text();
    for (int id : row.fields) EXPECT_FALSE(dlg->Control(id)->isEnabled()) << id;
    TypeAtEnd(edit, "9");
    EXPECT_EQ(edit->text(), before) << "typed before the read";
    SavePicture(dlg.get(), (std::string(row.picture) + "-reading.png").c_str());
    ASSERT_TRUE(WaitFor([&] { return dlg->DriveIdle(); }, 15000));
    EXPECT_EQ(edit->text(), row.shown);
    for (int id : row.fields) EXPECT_TRUE(dlg->Control(id)->isEnabled()) << id;
    TypeAtEnd(edit, "9");
    EXPECT_EQ(edit->text(), QString(row.shown) + "9");
    EXPECT_TRUE(m_prompt.shown.empty()) << LastText().toStdString();
    Close(dlg.get());
    dlg.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(15000));

    // The read of reg refused by the drive: the defaults, editable, no message.
    m_sim.GetFaults().Clear();
    m_sim.GetFaults().SetException(row.reg, 4, sim::Faults::kAlways, 0x03);
    dlg = OpenLate(row);
    edit = dlg->ControlAs<QLineEdit>(row.edit);
    ASSERT_TRUE(WaitFor([&] { return dlg->DriveIdle(); }, 15000));
    EXPECT_EQ(edit->text(), row.shownFailed);
    for (int id : row.fields) EXPECT_TRUE(dlg->Control(id)->isEnabled()) << id;
    EXPECT_TRUE(m_prompt.shown.empty()) << LastText().toStdString();
    Close(dlg.get());
    dlg.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(15000));
  }
}

// A pole still to be identified: the rule's reads run off the window's
// thread, the question on it; its yes opens the identification, after
// either answer the servo stays off and nothing is written to switch it on.
TEST_F(OpeningReadsTest, ThePoleQuestionIsAskedOnTheWindowsThreadAndTheServoStaysOff) {
  struct ThreadNotingPrompt : CScriptedPrompt {
    int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
      if (QThread::currentThread() != qApp->thread()) ++offThread;
      return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
    }
    int offThread = 0;
  } prompt;
  std::atomic<int> ruleOnWindowThread{0}, ruleRuns{0};
  int opened = 0;
  m_target.poleUnidentified = [&] {
    ++ruleRuns;
    if (QThread::currentThread() == qApp->thread()) ++ruleOnWindowThread;
    return true;
  };
  m_target.openPoleIdentification = [&] {
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    ++opened;
  };
  const int servo = CPositionJog::IDC_SERVO;  // the same id in the three dialogs
  static_assert(int(CPositionJog::IDC_SERVO) == int(CSpeedJogDlg::IDC_SERVO) &&
                int(CSpeedJogDlg::IDC_SERVO) == int(CZeroDlg::IDC_SERVO));
  for (const Row& row : Rows())
    for (int answer : {CPrompt::kIdNo, CPrompt::kIdYes}) {
      SCOPED_TRACE(std::string(row.what) + (answer == CPrompt::kIdYes ? ", yes" : ", no"));
      auto dlg = row.open(m_target);
      dlg->show();
      ASSERT_TRUE(WaitFor([&] { return dlg->DriveIdle(); }, 15000));
      m_sim.ClearRequestLog();
      prompt.shown.clear();
      prompt.answers = {answer};
      const int openedBefore = opened;
      Click(dlg->Control(servo));
      ASSERT_TRUE(WaitFor([&] { return dlg->DriveIdle() && dlg->Control(servo)->isEnabled(); }, 15000));
      ASSERT_EQ(prompt.shown.size(), 1u);
      EXPECT_EQ(prompt.shown.back().text, QString::fromUtf8("未进行磁极辨识，是否进入磁极辨识界面"));
      EXPECT_EQ(opened - openedBefore, answer == CPrompt::kIdYes ? 1 : 0);
      EXPECT_EQ(CountWrites(0x3008, 1), 0) << "the servo went on";
      Close(dlg.get());
      dlg.reset();
      ASSERT_TRUE(CDriveCommands::DrainReleased(15000));
    }
  EXPECT_GT(ruleRuns.load(), 0);
  EXPECT_EQ(ruleOnWindowThread.load(), 0) << "the rule's reads ran on the window's thread";
  EXPECT_EQ(prompt.offThread, 0) << "a question was asked off the window's thread";
}

}  // namespace
