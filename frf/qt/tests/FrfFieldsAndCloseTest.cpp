// The FRF window's typed fields (read whole through the one strict reader,
// or refused with their message and nothing written) and its close while a
// test runs on a drive gone silent (the window's thread never waits; the
// stop writes go out after the window, once the test's workers have ended).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <string>
#include <vector>

#include "CWindowCommands.h"
#include "FrfWindowFixture.h"
#include "NotNumberTexts.h"
#include "RequestLogQuery.h"
#include "ThreadStall.h"

namespace {

using Id = CMechanicalBodeChart::ControlId;
constexpr uint16_t kServo = 0x3008, kRun = 0x3036, kMode = 0x3000, kNotch3 = 0x0710, kNotch4 = 0x0713,
                   kAmplitude = 0x3039, kSpeed = 0x3035;

enum class Action { kStart, kDownload };

const char* Name(Action a) { return a == Action::kStart ? "start" : "download"; }

class FrfFieldTest : public FrfWindowTest {
 protected:
  void SetUp() override {
    dlg = Open(&sim.oper);
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  }
  // The fields as a user left them before the one typed: all valid.
  void Type(Id id, const QString& text) {
    const std::pair<Id, const char*> fields[] = {{CMechanicalBodeChart::IDC_AMPLITUDE, "50"},
                                                 {CMechanicalBodeChart::IDC_SPEED, "15"},
                                                 {CMechanicalBodeChart::IDC_FREQ3, "600"},
                                                 {CMechanicalBodeChart::IDC_FREQ4, "700"}};
    for (const auto& [field, value] : fields) dlg->Edit(field)->setText(QString::fromUtf8(value));
    dlg->Edit(id)->setText(text);
  }
  // Clicks the action's button with the field's text typed; afterwards the
  // queue has settled.
  void Click(Action action) {
    sim.drive.ClearRequestLog();
    shown.clear();
    dlg->Button(action == Action::kStart ? CMechanicalBodeChart::IDC_QUICK : CMechanicalBodeChart::IDC_WRITE)->click();
    EXPECT_TRUE(WaitFor([&] { return !dlg->IsDriveTaskRunning(); }));
    QApplication::processEvents();
  }
  void ExpectRefused(Id id, const QString& message) {
    EXPECT_EQ(std::vector<QString>{message}, shown);
    EXPECT_EQ(0u, requestlog::WriteCount(sim.drive.RequestLog())) << "nothing is written";
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(QStringLiteral("快速FRF"), dlg->Button(CMechanicalBodeChart::IDC_QUICK)->text());
    EXPECT_TRUE(dlg->Button(CMechanicalBodeChart::IDC_QUICK)->isEnabled());
    EXPECT_EQ(dlg->Edit(id), QApplication::focusWidget()) << "the focus goes back to the refused field";
  }

  WindowSimDrive sim;
  std::unique_ptr<CMechanicalBodeChart> dlg;
};

}  // namespace

// A text that is not wholly one whole number, in any of the four fields,
// refuses both the start and the download with the one message of a whole
// number field; nothing reaches the drive.
TEST_F(FrfFieldTest, TextsThatAreNoWholeNumberAreRefusedEverywhere) {
  std::vector<std::string> texts = TextsThatAreNoDecimal();
  for (const char* t : {"1.5", "99999999999", "-2147483649", "５０"}) texts.push_back(t);
  for (Id id : {CMechanicalBodeChart::IDC_AMPLITUDE, CMechanicalBodeChart::IDC_SPEED, CMechanicalBodeChart::IDC_FREQ3,
                CMechanicalBodeChart::IDC_FREQ4})
    for (Action action : {Action::kStart, Action::kDownload})
      for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::Message() << "field " << id << ", " << Name(action) << ", \"" << text << "\"");
        Type(id, QString::fromStdString(text));
        Click(action);
        ExpectRefused(id, CDriveWindow::NotAnInteger());
      }
}

// A whole number outside its field's range gets that field's message and
// nothing is written; a number within it (blanks around it allowed) is the
// one written.
TEST_F(FrfFieldTest, RangesOfTheFieldsAndTheValuesWritten) {
  const QString amplitude = QStringLiteral("电流幅值参数超限[0, 150].");
  const QString speed = QStringLiteral("运动速度参数超限[-100, 100].");
  const QString f3 = QStringLiteral("振动抑制频率3参数超限[50, 5000].");
  const QString f4 = QStringLiteral("振动抑制频率4参数超限[50, 5000].");
  struct Refused {
    Id id;
    Action action;
    const char* text;
    QString message;
  } refused[] = {
      {CMechanicalBodeChart::IDC_AMPLITUDE, Action::kStart, "151", amplitude},
      {CMechanicalBodeChart::IDC_AMPLITUDE, Action::kStart, "-1", amplitude},
      {CMechanicalBodeChart::IDC_SPEED, Action::kStart, "101", speed},
      {CMechanicalBodeChart::IDC_SPEED, Action::kStart, "-101", speed},
      {CMechanicalBodeChart::IDC_FREQ3, Action::kDownload, "49", f3},
      {CMechanicalBodeChart::IDC_FREQ3, Action::kDownload, "5001", f3},
      {CMechanicalBodeChart::IDC_FREQ4, Action::kDownload, "49", f4},
      {CMechanicalBodeChart::IDC_FREQ4, Action::kDownload, "2147483647", f4},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(::testing::Message() << "field " << c.id << ", " << Name(c.action) << ", \"" << c.text << "\"");
    Type(c.id, QString::fromUtf8(c.text));
    Click(c.action);
    ExpectRefused(c.id, c.message);
  }

  struct Taken {
    Id id;
    const char* text;
    uint16_t reg;
    uint16_t written;
  } downloads[] = {
      {CMechanicalBodeChart::IDC_FREQ3, " 610 ", kNotch3, 610},
      {CMechanicalBodeChart::IDC_FREQ3, "50", kNotch3, 50},
      {CMechanicalBodeChart::IDC_FREQ4, "5000", kNotch4, 5000},
      {CMechanicalBodeChart::IDC_FREQ4, "+0720", kNotch4, 720},
  };
  for (const Taken& c : downloads) {
    SCOPED_TRACE(c.text);
    Type(c.id, QString::fromUtf8(c.text));
    Click(Action::kDownload);
    EXPECT_EQ(std::vector<QString>{QStringLiteral("参数更新成功")}, shown);
    EXPECT_EQ(c.written, sim.drive.Registers().Get16(c.reg));
  }

  // The ends of the amplitude and speed ranges start the test with them.
  dlg->Runner().m_pauses = {1, 0, 1, 1};
  Type(CMechanicalBodeChart::IDC_AMPLITUDE, QStringLiteral("150"));
  dlg->Edit(CMechanicalBodeChart::IDC_SPEED)->setText(QStringLiteral(" -100"));
  sim.drive.ClearRequestLog();
  EXPECT_GE(RunTest(*dlg, CMechanicalBodeChart::IDC_QUICK), 0);
  EXPECT_EQ(std::vector<uint16_t>{150}, sim.Writes(kAmplitude));
  EXPECT_EQ(std::vector<uint16_t>{0xFF9C}, sim.Writes(kSpeed));
}

// Closing the window while a test runs on a drive that has gone silent: the
// window's thread goes on at once (the workers are in requests on the
// silent line), and the stop writes, tried after the workers have ended,
// reach the drive once it answers again, with no heart-beat after them. A
// drive that never answers again ends the close writes within the queue's
// bound. Closed by the user and then deleted, or deleted at once; a few
// rounds of each.
TEST_F(FrfWindowTest, ClosingDuringATestOnASilentDriveNeverHoldsTheWindow) {
  struct Case {
    const char* name;
    bool closeFirst;
    bool answersAgain;
  } cases[] = {
      {"closed, then deleted", true, true},
      {"deleted", false, true},
      {"deleted, drive never answers again", false, false},
  };
  for (const Case& c : cases)
    for (int round = 0; round < (c.answersAgain ? 3 : 1); ++round) {
      SCOPED_TRACE(::testing::Message() << c.name << ", round " << round);
      WindowSimDrive sim;
      sim.sequence->SetFailure(sim::FrfFailure::NeverReady, 1);
      auto dlg = Open(&sim.oper);
      dlg->Runner().m_pauses = {1, 0, 1, 1};
      dlg->Button(CMechanicalBodeChart::IDC_QUICK)->click();
      ASSERT_TRUE(WaitFor([&] { return !dlg->IsStarting() && dlg->Progress()->value() > 100; }, 30000));
      ASSERT_TRUE(dlg->IsRunning());
      shown.clear();
      // The drive goes silent and the window is closed at once: the workers
      // (a segment poll every millisecond, a heart-beat every 100 ms) are in
      // requests that get no answer, long before they could find it lost.
      const qint64 stall = twtest::LongestStallMs(
          [&] {
            sim.drive.Freeze();
            sim.drive.ClearRequestLog();
            if (c.closeFirst) dlg->close();
            dlg.reset();
          },
          [&] { return !dlg; }, 5000);
      EXPECT_FALSE(dlg);
      EXPECT_LT(stall, 100) << "closing waited for the drive";

      // The stop writes are tried on the silent drive, after the workers.
      ASSERT_TRUE(WaitFor([&] {
        for (const auto& r : sim.drive.RequestLog())
          if (r.frozen && requestlog::IsWrite(r) && r.address == kServo && !r.values.empty() && r.values[0] == 0)
            return true;
        return false;
      }));
      if (!c.answersAgain) {
        EXPECT_TRUE(CDriveCommands::DrainReleased(CWindowCommands::kCloseBoundMs + 3000))
            << "the close writes end within their bound";
        sim.drive.Resume();
        continue;
      }
      sim.drive.Resume();
      ASSERT_TRUE(CDriveCommands::DrainReleased(CWindowCommands::kCloseBoundMs + 3000));
      EXPECT_EQ(0, sim.drive.Registers().Get16(kServo));
      EXPECT_EQ(0, sim.drive.Registers().Get16(kRun));
      EXPECT_EQ(40, sim.drive.Registers().Get16(kMode));
      // What the drive carried out since it went silent: the stop writes only.
      for (const auto& r : sim.drive.RequestLog()) {
        if (r.frozen || !requestlog::IsWrite(r) || r.values.empty()) continue;
        const uint16_t v = r.values[0];
        const bool stopWrite = (r.address == kServo && v == 0) || (r.address == kRun && v == 0) ||
                               (r.address == kMode && v == 40);
        EXPECT_TRUE(stopWrite) << "0x" << std::hex << r.address << " := " << std::dec << v;
      }
      EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    }
}
