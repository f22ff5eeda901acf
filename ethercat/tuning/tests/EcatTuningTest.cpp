// The tuning windows on a simulated slave over veth, as the EtherCAT program
// opens them for its selected slave: the same sequences with that program's
// differences (plain acceleration words, fixed ranges, two estimation modes).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <mutex>

#include "CAutoTuneDlg.h"
#include "CETuneDlg.h"
#include "CInertiaIdentifyDlg.h"
#include "CManualTuneDlg.h"
#include "CPrompt.h"
#include "CSTuneDlg.h"
#include "CScriptedPrompt.h"
#include "CTuneDlg.h"
#include "CTuneLimitSettingDlg.h"
#include "EcatSegmentFixture.h"
#include "EcatSysParam.h"
#include "EcatTuning.h"
#include "FaultSequence.h"
#include "EcatReadyDrive.h"
#include "MotionSequence.h"
#include "TuningSequence.h"

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "ecat_tuning_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class EcatTuningTest : public ectest::SegmentFixture {
 protected:
  void Build() {
    App();
    StartSegment(1);
    if (IsSkipped() || HasFatalFailure()) return;
    sim::RegisterMap& r = ectest::PrepareReadyDrive(seg, 1);
    motion = sim::InstallMotionSequence(r);
    sim::TuningOptions o;
    o.stageMs = 150;
    tuning = std::make_unique<sim::TuningSequence>(r, o, nullptr);
    r.OnWrite(0x0000, 0xFFFF, [this](sim::RegisterMap&, sim::RegisterAccess& a) -> uint8_t {
      std::lock_guard<std::mutex> g(lock);
      writes.push_back({a.address, a.value});
      return 0;
    });
    master = std::shared_ptr<ecat::CECATMaster>(OpenMaster(&sys).release());
    sys.SetMaster(master);
    sys.m_nStation = 1;
    sys.m_bConnected = 1;
    sys.m_nLastDriveState = 1;
  }
  void TearDown() override {
    sys.SetMaster(nullptr);
    master.reset();
    SegmentFixture::TearDown();
  }
  std::vector<uint32_t> WritesTo(uint16_t reg) {
    std::lock_guard<std::mutex> g(lock);
    std::vector<uint32_t> out;
    for (auto& [a, v] : writes)
      if (a == reg) out.push_back(v);
    return out;
  }
  static void Save(QWidget* w, const char* name) {
    QDir().mkpath(TW_ARTIFACT_DIR);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
  }

  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  std::shared_ptr<sim::MotionSequence> motion;
  std::unique_ptr<sim::TuningSequence> tuning;
  std::mutex lock;
  std::vector<std::pair<uint16_t, uint32_t>> writes;
  CScriptedPrompt prompt;
};

TEST_F(EcatTuningTest, AutomaticTuningRunsOnTheSelectedSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CTuneDlg tune(ecattuning::SelectedSlaveTuneContext(sys));
  tune.show();
  CETuneDlg* page = tune.AutoPage()->AutoTunePage();
  EXPECT_EQ(page->Session().speed, 1000);  // not from the speed limit
  page->Session().positiveLimit = 100;
  page->Session().negativeLimit = -100;
  page->Session().speed = 600;
  page->Session().acceleration = 100;
  page->OnStartStop();
  ASSERT_EQ(page->Session().state, 1) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  EXPECT_EQ(WritesTo(0x301F), std::vector<uint32_t>{100}) << "the acceleration time itself";
  EXPECT_EQ(WritesTo(0x3022), std::vector<uint32_t>{0x40}) << "P2P at the medium level checked at start";
  ASSERT_TRUE(WaitFor([&] { return page->Session().state == 2; }, 8000));
  EXPECT_GE(WritesTo(0x3006).size(), 3u);
  tune.resize(900, 640);
  tune.AutoPage()->Tabs()->setCurrentIndex(1);
  Save(&tune, "quillfen-tune-auto-complete.png");
  page->OnStartStop();
  EXPECT_EQ(WritesTo(0x3023).back(), 2u);
  EXPECT_EQ(page->ResultTable(), nullptr);
  // The manual page scales by the mode of the last run: before any run the
  // torque amplitude goes as an integer.
  tune.Tabs()->setCurrentIndex(1);
  CManualTuneDlg* manual = tune.ManualPage();
  manual->findChild<QComboBox*>()->setCurrentIndex(2);
  manual->Session().amplitude = "12.5";
  manual->Session().Download();
  EXPECT_EQ(WritesTo(0x0534).back(), 12u);
  tune.resize(1100, 560);
  Save(&tune, "quillfen-tune-manual.png");
}

TEST_F(EcatTuningTest, TravelLimitsAndInertiaOnTheSelectedSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  const TuneWindowContext c = ecattuning::SelectedSlaveTuneContext(sys);
  {
    CTuneLimitSettingDlg limits(c);
    limits.show();
    limits.Session().jogAcceleration = 50;
    limits.OnServo();
    ASSERT_TRUE(limits.Session().servoOn) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    EXPECT_EQ(WritesTo(0x300A), std::vector<uint32_t>{50}) << "the time itself";
    limits.OnJog(1, true);
    ASSERT_TRUE(WaitFor([&] { return limits.Session().currentPosition > 300; }));
    limits.OnJog(1, false);
    limits.OnApply(true);
    Save(&limits, "quillfen-tune-travel-limits.png");
    limits.reject();
  }
  EXPECT_EQ(WritesTo(0x3000).back(), 0u) << "the dialog ends the JOG function with 0";

  CInertiaIdentifyDlg inertia(c);
  inertia.show();
  EXPECT_EQ(inertia.findChild<QComboBox*>()->count(), 2);
  EXPECT_EQ(inertia.Session().mode, 0);
  inertia.OnServo();
  ASSERT_TRUE(inertia.Session().servoOn) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  inertia.OnJog(2, true);
  ASSERT_TRUE(WaitFor([&] { return inertia.Session().ratio.load() > 3.0; }));
  const auto words = WritesTo(0x200A);
  EXPECT_NE(std::find(words.begin(), words.end(), 0x21u), words.end());
  inertia.OnJog(2, false);
  Save(&inertia, "quillfen-inertia.png");
  // The link lost: the estimation ends with its message.
  sys.m_bConnected = 0;
  ASSERT_TRUE(WaitFor([&] { return !inertia.Session().servoOn; }));
  EXPECT_EQ(prompt.shown.back().text, QString::fromUtf8("通信已断开"));
  EXPECT_EQ(WritesTo(0x200A).back(), 0x41u);
}

}  // namespace
