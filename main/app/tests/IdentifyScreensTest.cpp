// The identification windows opened by the pole-identification command
// against the simulated drive (the shipped parameter database and the
// drive's identification sequences): the rotary window with its store and
// restart, the direct-drive window with its three steps and the Hall dialog.
// Pictures of each go to the artifacts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AppCommands.h"
#include "AppDriveTest.h"
#include "AppTestSupport.h"
#include "CDDLAllIndentifyDlg.h"
#include "CDDLHallIdentifyDlg.h"
#include "CDDLIdentifyDlg.h"
#include <QTest>

#include "CDDRIdentifyDlg.h"
#include "CDDlEleLoopTuneChildDlg.h"
#include "CMainFrame.h"
#include "CScriptedPrompt.h"
#include "DriveWindowWaits.h"
#include "CSysParam.h"
#include "CTessalineApp.h"
#include "CUVWIdentifyDlg.h"
#include "IdentifySequence.h"
#include "MotorSequence.h"

namespace {

void SavePicture(QWidget* w, const QString& name) {
  QDir().mkpath(TW_ARTIFACT_DIR);
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
}

class IdentifyScreensTest : public AppDriveTest {
 protected:
  static constexpr int kPort = 271;

  void SetUp() override {
    AppDriveTest::SetUp();
    LoadShippedRegisters();
    sim::IdentifyOptions o;
    o.runMs = 300;
    identify = sim::InstallIdentifySequence(drive, o);
    motor = sim::InstallMotorSequence(drive.Registers());
    StartConnected(kPort);
    // A motor of neither direct-drive kind unless a test says otherwise.
    app->Settings().m_nLinearDirectDrive = 0;
    app->Settings().m_nDirectDriveRotary = 0;
  }
  void TearDown() override {
    AppDriveTest::TearDown();
    identify.reset();
    motor.reset();
  }
  // Values written to reg; a write repeated by the link's tries counts once.
  std::vector<uint32_t> Writes(uint16_t reg) const {
    std::vector<uint32_t> out;
    for (const sim::RequestRecord& r : drive.RequestLog())
      if ((r.function == 0x06 || r.function == 0x10) && r.address == reg && !r.values.empty() &&
          (out.empty() || out.back() != r.values[0]))
        out.push_back(r.values[0]);
    return out;
  }
  QString Last() const { return prompt.shown.empty() ? QString() : prompt.shown.back().text; }
  bool Shown(const char* text) const {
    for (const auto& s : prompt.shown)
      if (s.text == QString::fromUtf8(text)) return true;
    return false;
  }

  CScriptedPrompt prompt;
  std::unique_ptr<sim::IdentifySequence> identify;
  std::shared_ptr<sim::MotorSequence> motor;
};

TEST_F(IdentifyScreensTest, RotaryWindowStoresAndOffersTheRestart) {
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPoleIdentify));
  auto* dlg = frame->findChild<CDDRIdentifyDlg*>();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NE(dlg->LoopPanel(), nullptr) << "the current-loop panel below";
  ASSERT_TRUE(windowwaits::Opened(dlg));
  drive.ClearRequestLog();
  dlg->OnStart();
  ASSERT_TRUE(WaitFor([&] { return dlg->Animation()->Playing(); }, 5000)) << Last().toStdString();
  ASSERT_FALSE(dlg->StartButton()->isEnabled()) << Last().toStdString();
  dlg->resize(720, 420);
  SavePicture(dlg, "tarnwick-pole-rotary-running.png");
  // The store's progress window ends, then Yes restarts the drive.
  ASSERT_TRUE(WaitFor([&] { return dlg->StartButton()->isEnabled(); }, 8000));
  EXPECT_EQ(Writes(0x2006), std::vector<uint32_t>{1});
  EXPECT_TRUE(Shown("电机参数写入成功，重新上电后生效，点击“是”重新上电，否则点击“否”")) << Last().toStdString();
  EXPECT_EQ(Writes(0x2004), std::vector<uint32_t>{1});
  EXPECT_EQ(dlg->Session().offset, 0x00012345u) << "the offset the drive identified";
  // Enter is swallowed, Escape hides it as closing does; the command shows
  // the same window again.
  QTest::keyClick(dlg, Qt::Key_Return);
  EXPECT_TRUE(dlg->isVisible());
  QTest::keyClick(dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPoleIdentify));
  EXPECT_EQ(frame->findChild<CDDRIdentifyDlg*>(), dlg);
  dlg->close();
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPoleIdentify));
  EXPECT_EQ(frame->findChild<CDDRIdentifyDlg*>(), dlg);
  EXPECT_TRUE(dlg->isVisible());
  SavePicture(dlg, "tarnwick-pole-rotary.png");
}

TEST_F(IdentifyScreensTest, CurrentLoopPanelBlocksThePoleStartWhileItTunes) {
  drive.Registers().Set16(0x3044, 1);
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPoleIdentify));
  auto* dlg = frame->findChild<CDDRIdentifyDlg*>();
  ASSERT_NE(dlg, nullptr);
  CDDlEleLoopTuneChildDlg* loop = dlg->LoopPanel();
  ASSERT_TRUE(windowwaits::Opened(dlg));
  ASSERT_TRUE(windowwaits::Opened(loop));
  EXPECT_EQ(loop->Session().level, 49);
  // Here only "-" and "+" change the level; the start takes what the edit shows.
  EXPECT_FALSE(loop->LevelEdit()->isEnabled());
  EXPECT_EQ(loop->LevelEdit()->text(), "49");
  drive.ClearRequestLog();
  loop->OnStart();
  ASSERT_TRUE(WaitFor([&] { return loop->Lamp()->Blinking(); }, 5000)) << Last().toStdString();
  EXPECT_EQ(Writes(0x1E16), std::vector<uint32_t>{50});
  ASSERT_FALSE(loop->StartButton()->isEnabled()) << Last().toStdString();
  dlg->OnStart();
  EXPECT_TRUE(WaitFor([&] { return Last() == QString::fromUtf8("电流环调谐中，无法启动磁极辨识"); }, 5000))
      << Last().toStdString();
  EXPECT_TRUE(WaitFor([&] { return dlg->StartButton()->isEnabled(); }, 5000)) << "the refused start gives the button back";
  ASSERT_TRUE(WaitFor([&] { return loop->StartButton()->isEnabled(); }, 6000));
  EXPECT_EQ(Last(), QString::fromUtf8("调整完成"));
  EXPECT_EQ(loop->ResultText()->text(), QString::fromUtf8("辨识等级：47"));
  EXPECT_FALSE(loop->Lamp()->Blinking());
  dlg->resize(720, 420);
  SavePicture(dlg, "tarnwick-pole-rotary-current-loop.png");
}

TEST_F(IdentifyScreensTest, DirectDriveWindowRunsItsSteps) {
  app->Settings().m_nLinearDirectDrive = 1;
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPoleIdentify));
  auto* dlg = frame->findChild<CDDLAllIndentifyDlg*>();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(frame->findChild<CDDRIdentifyDlg*>(), nullptr);
  for (QWidget* step : {static_cast<QWidget*>(dlg->PhaseStep()), static_cast<QWidget*>(dlg->PoleStep()),
                        static_cast<QWidget*>(dlg->LoopStep())})
    ASSERT_TRUE(windowwaits::Opened(step));
  // Live values of the status worker.
  drive.Registers().Set16(0x0911, 1237);
  ASSERT_TRUE(WaitFor([&] { return dlg->AngleField()->text() == "123"; }, 3000));
  // Step 1 with the wiring right: the drive keeps the order, the state reads adjusted.
  sim::IdentifyOptions o;
  o.runMs = 300;
  identify->SetOptions(o);
  EXPECT_EQ(dlg->PhaseStep()->StateText()->text(), QString::fromUtf8("相序状态：未调整"));
  dlg->PhaseStep()->OnStart();
  ASSERT_TRUE(WaitFor([&] { return dlg->PhaseStep()->StartButton()->isEnabled(); }, 8000));
  EXPECT_EQ(Last(), QString::fromUtf8("辨识完成"));
  EXPECT_EQ(dlg->PhaseStep()->StateText()->text(), QString::fromUtf8("相序状态：已调整"));
  // Step 1 with reversed wiring: the swap, the wait for the drive, the restart.
  o.phaseReversed = true;
  identify->SetOptions(o);
  drive.ClearRequestLog();
  dlg->PhaseStep()->OnStart();
  ASSERT_TRUE(WaitFor([&] { return dlg->PhaseStep()->StartButton()->isEnabled(); }, 8000));
  EXPECT_EQ(Last(), QString::fromUtf8("辨识完成"));
  EXPECT_EQ(Writes(0x2004), std::vector<uint32_t>{1});
  EXPECT_EQ(drive.Registers().Get16(0x0115) & 0x10, 0x10);
  EXPECT_EQ(dlg->PhaseStep()->StateText()->text(), QString::fromUtf8("相序状态：已调整"));
  // Step 2: every method of the catalogue on this family; the Hall button with the box.
  CDDLIdentifyDlg* pole = dlg->PoleStep();
  EXPECT_EQ(pole->Methods()->count(), 7);
  EXPECT_FALSE(pole->HallButton()->isVisible());
  pole->HallBox()->setChecked(true);
  EXPECT_TRUE(pole->HallButton()->isVisible());
  pole->OnStart();
  ASSERT_TRUE(WaitFor([&] { return pole->StartButton()->isEnabled(); }, 6000));
  EXPECT_EQ(Last(), QString::fromUtf8("辨识完成"));
  // Stop during the current-loop step ends it as an emergency stop.
  sim::IdentifyOptions slow = o;
  slow.neverEnds = true;
  identify->SetOptions(slow);
  dlg->LoopStep()->OnStart();
  ASSERT_FALSE(dlg->LoopStep()->StartButton()->isEnabled()) << Last().toStdString();
  dlg->OnStop();
  ASSERT_TRUE(WaitFor([&] { return dlg->LoopStep()->StartButton()->isEnabled(); }, 6000));
  EXPECT_EQ(Last(), QString::fromUtf8("设备急停"));
  dlg->resize(900, 640);
  // Each button keeps a margin of about a character height around its text.
  for (QPushButton* b : {dlg->PhaseStep()->StartButton(), dlg->LoopStep()->StartButton()}) {
    const QFontMetrics fm(b->font());
    EXPECT_GE(b->width(), fm.horizontalAdvance(b->text()) + 2 * fm.height()) << b->text().toStdString();
  }
  SavePicture(dlg, "tarnwick-pole-direct-drive.png");
  drive.Registers().Set16(0x2002, 0);
  identify->SetOptions(o);
  // The Hall dialog of the pole step.
  CDDLHallIdentifyDlg hall(frame->IdentifyContext());
  hall.show();
  ASSERT_TRUE(WaitFor([&] { return hall.Signal(0)->text() == "1" && hall.Signal(2)->text() == "1"; }, 3000));
  drive.Registers().Set16(0x2102, 0x8000);
  ASSERT_TRUE(WaitFor([&] { return hall.Gauge()->Pointer(1) == 320; }, 3000)) << "code 1 sits at 320 degrees";
  hall.OnStart();
  ASSERT_TRUE(WaitFor([&] { return hall.StartButton()->isEnabled(); }, 6000));
  EXPECT_EQ(Last(), QString::fromUtf8("辨识完成"));
  EXPECT_EQ(drive.Registers().Get16(0x1E00), 2);
  hall.resize(560, 220);
  SavePicture(&hall, "tarnwick-hall-identify.png");
  drive.Registers().Set16(0x2102, 0xE000);
  ASSERT_TRUE(WaitFor([&] { return hall.Warning()->isVisible(); }, 3000));
  SavePicture(&hall, "tarnwick-hall-identify-wiring.png");
  dlg->close();
  ASSERT_TRUE(WaitFor([&] { return frame->findChild<CDDLAllIndentifyDlg*>() == nullptr; }, 3000));
}

TEST_F(IdentifyScreensTest, RotaryDirectDriveHidesTheJogMethods) {
  app->Settings().m_nDirectDriveRotary = 1;
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kPoleIdentify));
  auto* dlg = frame->findChild<CDDLAllIndentifyDlg*>();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(windowwaits::Opened(dlg->PoleStep()));
  QComboBox* methods = dlg->PoleStep()->Methods();
  for (int i = 0; i < methods->count(); ++i) {
    const int v = methods->itemData(i).toInt();
    EXPECT_TRUE(v < 2 || v > 4) << v;
  }
  EXPECT_EQ(methods->count(), 4);
}

}  // namespace
