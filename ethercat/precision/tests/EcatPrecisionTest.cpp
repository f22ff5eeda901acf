// The precision window on a simulated slave over veth, as the EtherCAT
// program opens it for its selected slave: the compensation page's table
// transfer ends in its failure path (the master has no block transfers),
// the measurement page runs the EtherCAT form of the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <thread>
#include <iostream>
#include <chrono>
#include <atomic>

#include "CDriveCommands.h"
#include "CEcatStationDrive.h"
#include "CPrecisionCompensateDialog.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CScriptedPrompt.h"
#include "CompensationSequence.h"
#include "DataPrompts.h"
#include "EcatMotion.h"
#include "EcatPrecision.h"
#include "EcatSegmentFixture.h"
#include "EcatSysParam.h"
#include "EcatWindowHooks.h"
#include "FaultSequence.h"
#include "EcatReadyDrive.h"
#include "MeasureDrive.h"
#include "MotionSequence.h"
#include "TapTable.h"
#include "TempDir.h"
#include "ThreadStall.h"

namespace {

void EnsureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char program[] = "ecat_precision_test";
  static char* args[] = {program, nullptr};
  new QApplication(argc, args);
}

class EcatPrecisionTest : public ectest::SegmentFixture {
 protected:
  void Build() {
    EnsureApplication();
    StartSegment(1);
    if (IsSkipped() || HasFatalFailure()) return;
    sim::RegisterMap& r = ectest::PrepareReadyDrive(seg, 1);
    r.Set16(0x001E, 1);  // P0030: 1 µm per count
    sim::MotionOptions o;
    o.homingMs = 150;
    motion = sim::InstallMotionSequence(r, o);
    sim::InstallCompensationSequence(r);
    auto dict = std::make_shared<ecat::CGlobalModule>();
    dict->m_strName = "T_210.1.mdb";
    auto* scale = new ecat::CGlobalVariable();
    scale->m_strCode = scale->m_strName = "P0030";
    scale->m_nAddress = 0x001E;
    scale->m_nWidth = 16;
    dict->m_Variables.Add("P0030", scale, 1);
    ecat::RegisterGlobalModule(dict, sys.m_pGlobalModuleAgent.get());
    sys.m_pProjectModuleAgent->Add(ecat::BuildProjectModule(dict, "1"));
    sys.SetSelectedModule(sys.m_pProjectModuleAgent->GetAt(0));
    master = std::shared_ptr<ecat::CECATMaster>(OpenMaster(&sys).release());
    sys.SetMaster(master);
    sys.m_nStation = 1;
    sys.m_bConnected = 1;
    window = std::make_unique<CPrecisionManageDlg>(ecatprecision::SelectedSlavePrecisionTarget(sys));
    window->show();
    // Both pages take commands once their start-up reads are in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return C<QPushButton>(window->MeasurePage(), 6797)->isEnabled() &&
                 C<QCheckBox>(window->CompensatePage(), 6270)->isEnabled();
        },
        8000));
  }
  std::string LastText() const { return prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString(); }
  void TearDown() override {
    window.reset();
    CDriveCommands::DrainReleased(5000);  // its close writes before the segment goes
    sys.SetMaster(nullptr);
    master.reset();
    SegmentFixture::TearDown();
  }
  bool Said(const QString& text) const {
    for (const auto& s : prompt.shown)
      if (s.text == text) return true;
    return false;
  }
  template <class T>
  T* C(QWidget* page, int id) {
    return page->findChild<T*>(QString("c%1").arg(id));
  }
  void Type(QWidget* page, int id, const QString& text) {
    auto* e = C<QLineEdit>(page, id);
    e->setText(text);
    emit e->editingFinished();
  }
  void Picture(const QString& name) {
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(window->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
  }

  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  std::shared_ptr<sim::MotionSequence> motion;
  std::unique_ptr<CPrecisionManageDlg> window;
  CScriptedPrompt prompt;
  TempDir dir;
};

}  // namespace

TEST_F(EcatPrecisionTest, TableTransferEndsInItsFailurePathAndTheSwitchWorks) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  window->Tabs()->setCurrentIndex(1);
  CPrecisionCompensateDialog* page = window->CompensatePage();
  const std::string path = dir.File("table.cps");
  std::ofstream(path) << "Run Target Data\r\n0 1.5\r\n10 -2.25\r\n20 0.5\r\n";
  page->chooseOpenFile = [&] { return QString::fromStdString(path); };
  C<QPushButton>(page, 6703)->click();
  ASSERT_EQ(page->List()->rowCount(), 3);
  EXPECT_EQ(C<QLineEdit>(page, 6628)->text(), "10.00");
  Type(page, 6628, "12.5");
  EXPECT_EQ(page->Table().rows[2].position, 25);
  sim::RegisterMap& r = seg.Slave(1).Registers();
  C<QPushButton>(page, 6623)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said("下载补偿参数失败！"); }, 8000)) << LastText();
  EXPECT_EQ(r.Get16(0x1A49), 3);  // the header went, the blocks could not
  EXPECT_EQ(r.Get16(0x1A4C), 1250);
  EXPECT_EQ(r.Get16(0x2004), 0);  // no reset after a failed download
  C<QPushButton>(page, 6630)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said("上传补偿参数失败！"); }, 8000)) << LastText();
  EXPECT_EQ(page->List()->rowCount(), 0);

  // The servo on does not stop the switch on a slave.
  r.Set16(0x2028, 0x2000);
  C<QCheckBox>(page, 6270)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return C<QCheckBox>(page, 6270)->isEnabled(); }, 8000));
  EXPECT_EQ(r.Get16(0x1A48), 1);
  EXPECT_FALSE(Said("伺服使能状态下无法下载！"));
  r.Set16(0x2028, 0x1000);
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->CompensationLampOn(); }, 5000));
  Picture("quillfen_precision_compensate.png");
}

TEST_F(EcatPrecisionTest, MeasurementRunsTheEtherCATFormOnTheSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CPrecisionMeasureDlg* page = window->MeasurePage();
  EXPECT_EQ(C<QLineEdit>(page, 6633)->text(), "20.00");  // the page's own start values
  EXPECT_EQ(C<QLineEdit>(page, 6634)->text(), "400");
  EXPECT_TRUE(C<QLineEdit>(page, 6627)->isReadOnly());
  ASSERT_TRUE(page->Scale().linearKnown);
  EXPECT_DOUBLE_EQ(page->Scale().lengthPerCount, 0.001);
  Picture("quillfen_precision_measure.png");
  Type(page, 6626, "0");
  Type(page, 6628, "1");
  Type(page, 6629, "2");
  Type(page, 6633, "0.5");
  Type(page, 6636, "0");
  C<QRadioButton>(page, 1132)->setChecked(true);
  C<QPushButton>(page, 6797)->click();
  QTest::qWaitFor([&] { return C<QPushButton>(page, 6797)->isEnabled(); }, 8000);  // the servo-on ended
  ASSERT_TRUE(page->ServoIsOn()) << LastText();
  sim::RegisterMap& r = seg.Slave(1).Registers();
  EXPECT_EQ(r.Get16(0x301E), 400);  // as entered
  EXPECT_EQ(r.Get16(0x301F), 100);
  EXPECT_FALSE(C<QLineEdit>(page, 6626)->isEnabled());
  C<QPushButton>(page, 6802)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said("回零完成"); }, 8000));
  C<QPushButton>(page, 6801)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Said("测量完成！"); }, 15000));
  EXPECT_EQ(sim::MotionPosition(motion), 2000);
  EXPECT_EQ(C<QLabel>(page, 6807)->text(), "3");

  // The speed JOG group (servo ready, not on): its speed, then the command
  // word 0x41 when off.
  // The page's drive commands go out on its queue after the clicks.
  C<QPushButton>(page, 6797)->click();
  EXPECT_FALSE(page->ServoIsOn());
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.Get16(0x3000) == 40; }, 5000));
  C<QPushButton>(page, 6805)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.Get16(0x1406) == 60; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return C<QPushButton>(page, 6716)->isEnabled(); }, 5000));
  C<QPushButton>(page, 6805)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.Get16(0x2000) == 0x41; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !C<QPushButton>(page, 6716)->isEnabled(); }, 5000));
  window.reset();
  ASSERT_TRUE(CDriveCommands::DrainReleased(5000));  // the close writes, after the window
  EXPECT_EQ(r.Get16(0x3000), 0);
  EXPECT_EQ(r.Get16(0x3008), 0);
}

// The program's checks before the servo-on and before the speed JOG's
// switch read the slave on the page's queue: on a slave that answers
// nothing the window goes on answering (no drive read waited for on its
// thread) and the check's message follows. A pole still to be identified
// asks, and its yes opens the program's pole identification; the servo
// stays off.
TEST_F(EcatPrecisionTest, ServoChecksOnASilentSlaveLeaveTheWindowAnswering) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CPrecisionMeasureDlg* page = window->MeasurePage();
  sim::RegisterMap& r = seg.Slave(1).Registers();
  for (int id : {6797, 6805}) {
    const std::string what = id == 6797 ? "servo on" : "speed JOG switch";
    auto* button = C<QPushButton>(page, id);
    prompt.shown.clear();
    seg.Slave(1).silentMailbox = -1;
    const qint64 stall = twtest::LongestStallMs(
        [&] { button->click(); }, [&] { return !prompt.shown.empty() && button->isEnabled(); }, 15000);
    EXPECT_EQ(LastText(), "设备通信已断开！") << what;
    EXPECT_LT(stall, 50) << what << ": the window's thread waited for the slave";
    seg.Slave(1).silentMailbox = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->DriveIdle(); }, 8000)) << what;
    EXPECT_FALSE(page->ServoIsOn()) << what;
    EXPECT_FALSE(C<QPushButton>(page, 6716)->isEnabled()) << what;
    // The slave's access asks a slave that went silent again only after a while.
    QTest::qWait(CEcatStationDrive::kSilentMs + 50);
  }

  int opened = 0;
  const ecat::EcatWindowHooks kept = ecat::WindowHooks();
  ecat::WindowHooks().openPoleIdentification = [&] { ++opened; };
  sys.m_bDirectDriveLinear = 1;
  r.Set16(0x3044, 0);
  for (int answer : {CPrompt::kIdNo, CPrompt::kIdYes}) {
    prompt.shown.clear();
    prompt.answers = {answer};
    auto* servo = C<QPushButton>(page, 6797);
    const qint64 stall = twtest::LongestStallMs(
        [&] { servo->click(); }, [&] { return !prompt.shown.empty() && servo->isEnabled(); }, 8000);
    EXPECT_EQ(LastText(), "未进行磁极辨识，是否进入磁极辨识界面");
    EXPECT_LT(stall, 50);
    EXPECT_EQ(opened, answer == CPrompt::kIdYes ? 1 : 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->DriveIdle(); }, 8000));
    EXPECT_FALSE(page->ServoIsOn());
    EXPECT_NE(r.Get16(0x3008), 1);
  }
  ecat::WindowHooks() = kept;
  // Identified: the servo goes on.
  r.Set16(0x3044, 1);
  C<QPushButton>(page, 6797)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->ServoIsOn(); }, 8000)) << LastText();
}

// The page's speed JOG held when the slave, still on the segment, stops
// answering: the look that finds it (after one reply time-out, not two)
// sends the servo-off there and then, and the message follows as soon as
// that has been sent, not after the servo-off's own reply time-out (before:
// 1.4 s; the status poll on the line is the link-loss test's). The page
// ends with its JOG off.
TEST_F(EcatPrecisionTest, AHeldJogOnASilentSlaveHasItsServoOffSentAndTheMessageWithinASecond) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CPrecisionMeasureDlg* page = window->MeasurePage();
  sim::RegisterMap& r = seg.Slave(1).Registers();
  C<QPushButton>(page, 6805)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return C<QPushButton>(page, 6716)->isEnabled(); }, 5000)) << LastText();
  auto* fwd = C<QPushButton>(page, 6716);
  QTest::mousePress(fwd, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.Get16(0x1406) == 60; }, 3000)) << "the JOG did not start";
  QTest::qWait(300);
  prompt.shown.clear();
  const int requests = seg.Slave(1).sdoRequests;
  const auto cut = std::chrono::steady_clock::now();
  seg.Slave(1).silentMailbox = -1;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.shown.empty(); }, 20000));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cut).count();
  std::cout << "[ figure ] precision page speed JOG held, slave silent: message after " << ms << " ms\n";
  EXPECT_EQ(LastText(), precision::WatchText(precision::kWatchLinkLost));
  EXPECT_LT(ms, 1300);
  // The look that found it silent, and the servo-off after it, reached the slave.
  EXPECT_GE(seg.Slave(1).sdoRequests - requests, 2);
  QTest::mouseRelease(fwd, Qt::LeftButton);
  seg.Slave(1).silentMailbox = 0;
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->DriveIdle(); }, 8000));
  EXPECT_FALSE(fwd->isEnabled());
  EXPECT_EQ(prompt.shown.size(), 1u);
}

// The page's speed JOG tapped as users tap (taps of 0-150 ms, and a release
// as soon as the press's speed has reached the slave): the speed is back at
// 0 after every tap, the command word back at "on", the axis still.
TEST_F(EcatPrecisionTest, SpeedJogStopsAfterEveryTap) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CPrecisionMeasureDlg* page = window->MeasurePage();
  sim::RegisterMap& r = seg.Slave(1).Registers();
  C<QPushButton>(page, 6805)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return C<QPushButton>(page, 6716)->isEnabled(); }, 5000))
      << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  auto* fwd = C<QPushButton>(page, 6716);
  for (int tap : taptable::kTaps) {
    const std::string what = tap == taptable::kInFlight ? "released in flight" : "tap of " + std::to_string(tap) + " ms";
    QTest::mousePress(fwd, Qt::LeftButton);
    if (tap == taptable::kInFlight) EXPECT_TRUE(QTest::qWaitFor([&] { return r.Get16(0x1406) == 60; }, 3000)) << what;
    else if (tap > 0) QTest::qWait(tap);
    QTest::mouseRelease(fwd, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->DriveIdle(); }, 3000)) << what;
    EXPECT_EQ(r.Get16(0x1406), 0) << what;
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.Get16(0x2000) == 0x01; }, 1000)) << what;
    const int32_t at = sim::MotionPosition(motion);
    QTest::qWait(250);
    EXPECT_EQ(sim::MotionPosition(motion), at) << what << ": the axis moved after the release";
    EXPECT_EQ(r.Get16(0x2000), 0x01) << what;
  }
  C<QPushButton>(page, 6805)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.Get16(0x2000) == 0x41; }, 3000));
  EXPECT_FALSE(C<QPushButton>(page, 6716)->isEnabled());
}


// The holds the page or the program ends, not the hand (a modal box of
// another window, another window activated, the window hidden or disabled),
// a press that comes after the hand let go, and a press while an edit of
// the page holds a text that is not a number (the points, count, interval
// and speed check theirs as they lose the focus): the page's speed JOG
// ends with the speed at 0, the command word at "on", the axis still.
TEST_F(EcatPrecisionTest, SpeedJogEndsStoppedWhateverEndsItsHold) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CPrecisionMeasureDlg* page = window->MeasurePage();
  sim::RegisterMap& r = seg.Slave(1).Registers();
  C<QPushButton>(page, 6805)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return C<QPushButton>(page, 6716)->isEnabled(); }, 5000))
      << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  for (int id : {6716, 6715}) {
    taptable::HoldTarget hold;
    hold.button = C<QPushButton>(page, id);
    hold.mark = [] { return size_t{0}; };
    hold.pressWritten = [&](size_t) { return r.Get16(0x1406) == 60; };  // the press's speed
    hold.expectStopped = [&](const std::string& what) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return page->DriveIdle(); }, 3000)) << what;
      EXPECT_EQ(r.Get16(0x1406), 0) << what;
      EXPECT_TRUE(QTest::qWaitFor([&] { return r.Get16(0x2000) == 0x01; }, 1000)) << what;
      const int32_t at = sim::MotionPosition(motion);
      QTest::qWait(150);
      EXPECT_EQ(sim::MotionPosition(motion), at) << what << ": the axis moved after the hold ended";
    };
    const std::string where = id == 6716 ? "precision page speed JOG forward" : "precision page speed JOG reverse";
    taptable::EndEachHold(hold, where);
    taptable::PressWhileEachEditHoldsABadNumber(hold, where);
  }
  C<QPushButton>(page, 6805)->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.Get16(0x2000) == 0x41; }, 3000));
}

// The pole rule of this program on its three paths: the core's check (the
// motion, tuning and identification commands), the precision window's reads
// and the motion windows' reads, over (linear direct drive, pole check,
// device type, pole state). They agree, and none of them asks: the
// question is the window's, on its own thread.
TEST_F(EcatPrecisionTest, ThePoleRuleGivesOneAnswerOnEveryPath) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  sim::RegisterMap& r = seg.Slave(1).Registers();
  int asked = 0;
  dataprompt::SetHandler([&](void*, const std::string&, unsigned) {
    ++asked;
    return int(dataprompt::kIdNo);
  });
  const struct {
    int linear, poleCheck;
    uint16_t type, state;
    bool missing;
  } cases[] = {{1, 0, 1205, 0, true},  {1, 0, 1205, 1, false}, {0, 1, 1105, 0, true}, {0, 1, 1305, 0, false},
               {0, 1, 1105, 2, false}, {0, 0, 1105, 0, false}, {0, 0, 1205, 0, false}};
  const PrecisionTarget precision = ecatprecision::SelectedSlavePrecisionTarget(sys);
  const MotionTarget motionWindows = ecatmotion::SelectedSlaveTarget(sys);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.linear) + " " + std::to_string(c.poleCheck) + " " + std::to_string(c.type) + " " +
                 std::to_string(c.state));
    sys.m_bDirectDriveLinear = c.linear;
    sys.m_bPoleIdentification = c.poleCheck;
    r.Set16(0x0100, c.type);
    r.Set16(0x3044, c.state);
    asked = 0;
    EXPECT_EQ(ecat::CheckPoleIdentification(sys), c.missing ? 1 : 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(precision.poleUnidentified(), c.missing);
    EXPECT_EQ(motionWindows.poleUnidentified(), c.missing);
  }
  dataprompt::SetHandler({});
  sys.m_bDirectDriveLinear = 0;
  sys.m_bPoleIdentification = 0;
  r.Set16(0x3044, 1);
}
