// The gantry windows deleted while their drive work runs on a late line
// (replies 150 ms late): the window's thread goes on at once, the work
// ends by itself after its request in flight, and the switch-offs still
// reach the drives after the window has gone.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <chrono>
#include <iostream>

#include "CGantryIdentifySettingChildDlg.h"
#include "CGantryIntertiaSettingChildDlg.h"
#include "CGantryPositionJogDlg.h"
#include "CGantrySettingWizardChildDlg.h"
#include "CGantryZeroSettingChildDlg.h"
#include "GantryWizardFixture.h"
#include "InterfaceSetpChange.h"
#include "ThreadStall.h"

namespace {

using W = CGantrySettingWizardChildDlg;
using Inertia = CGantryIntertiaSettingChildDlg;
using Identify = CGantryIdentifySettingChildDlg;
using Zero = CGantryZeroSettingChildDlg;

struct StepHost : InterfaceSetpChange {
  void ChangeStep(int) override {}
};

class GantryCloseMidRunTest : public GantryWizardFixture {
 protected:
  // The wizard at step `step`, its opening reads in.
  std::unique_ptr<W> OpenAt(int step) {
    auto w = OpenWizard(step);
    Settle(w->Page(step));
    return w;
  }
  // The wizard at its inertia step, with an estimate to show and a speed in range.
  Inertia* InertiaStep(std::unique_ptr<W>& w) {
    Master().Set16(0x3031, 250);
    w = OpenAt(3);
    auto* page = dynamic_cast<Inertia*>(w->Page(3));
    page->ControlAs<QLineEdit>(Inertia::IDC_SPEED)->setText("400");
    return page;
  }
  void Late() { m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(150)); }
  // The master's requests to reg since the mark.
  size_t MasterRequestsTo(size_t since, uint16_t reg) const {
    const auto log = m_sim.RequestLog();
    size_t n = 0;
    for (size_t i = since; i < log.size(); ++i) n += log[i].address == reg;
    return n;
  }
  StepHost m_host;
};

TEST_F(GantryCloseMidRunTest, AWindowDeletedWhileItsWorkRunsGoesAtOnceAndItsSwitchOffFollows) {
  struct Case {
    const char* name;
    // The window, its work going on on the late line; what is deleted.
    std::function<std::unique_ptr<QWidget>()> start;
    // The drives left as the window's end leaves them (after the drain).
    std::function<void(const std::string&)> expectAfter;
  };
  auto shared = SharedLink();
  const Case cases[] = {
      {"inertia step, its estimation's pass writing the JOG word",
       [&]() -> std::unique_ptr<QWidget> {
         std::unique_ptr<W> w;
         Inertia* page = InertiaStep(w);
         Click(page->Control(Inertia::IDC_ENABLE));
         if (page->GetStepStatus() != 1) return nullptr;
         const size_t from = m_sim.RequestLog().size();
         if (!WaitFor([&] { return MasterRequestsTo(from, 0x200A) > 0; })) return nullptr;
         Late();
         QTest::qWait(200);  // somewhere in a pass
         return w;
       },
       [&](const std::string& what) { EXPECT_EQ(Master().Get16(0x200A), 65) << what << ": the servo is left on"; }},
      {"inertia step, its servo-on running",
       [&]() -> std::unique_ptr<QWidget> {
         std::unique_ptr<W> w;
         Inertia* page = InertiaStep(w);
         Late();
         const size_t from = m_sim.RequestLog().size();
         page->ControlAs<QPushButton>(Inertia::IDC_ENABLE)->click();
         if (!WaitFor([&] { return m_sim.RequestLog().size() > from; })) return nullptr;
         return page->DriveIdle() ? nullptr : std::move(w);
       },
       [&](const std::string& what) { EXPECT_EQ(Master().Get16(0x200A), 65) << what << ": the servo is left on"; }},
      {"inertia step, its download queued behind its servo-on",
       [&]() -> std::unique_ptr<QWidget> {
         std::unique_ptr<W> w;
         Inertia* page = InertiaStep(w);
         Late();
         page->ControlAs<QPushButton>(Inertia::IDC_ENABLE)->click();
         page->ControlAs<QPushButton>(Inertia::IDC_DOWNLOAD)->click();
         QTest::qWait(50);
         return page->DriveIdle() ? nullptr : std::move(w);
       },
       [&](const std::string& what) { EXPECT_EQ(Master().Get16(0x200A), 65) << what << ": the servo is left on"; }},
      {"pole step, the slave's identification running",
       [&]() -> std::unique_ptr<QWidget> {
         auto w = OpenAt(1);
         auto* page = dynamic_cast<Identify*>(w->Page(1));
         Click(page->Control(Identify::IDC_SLAVE));
         Slave().Set16(0x3044, 0);
         Late();
         page->ControlAs<QPushButton>(Identify::IDC_POLE)->click();
         if (!WaitFor([&] { return CountSlaveWrites(0x200B, 1) >= 1; }, 15000)) return nullptr;
         QTest::qWait(100);  // its run watch on the line
         return w;
       },
       [&](const std::string&) {}},
      {"homing step, switched on, its watch keeping the mode",
       [&]() -> std::unique_ptr<QWidget> {
         auto w = OpenAt(4);
         auto* page = dynamic_cast<Zero*>(w->Page(4));
         Click(page->Control(Zero::IDC_ENABLE));
         if (!page->ControlAs<QPushButton>(Zero::IDC_HOMING)->isEnabled()) return nullptr;
         Late();
         QTest::qWait(200);
         return w;
       },
       [&](const std::string& what) { EXPECT_EQ(Master().Get16(0x3008), 0) << what << ": the servo is left on"; }},
      {"wizard's status poll",
       [&]() -> std::unique_ptr<QWidget> {
         auto w = OpenAt(0);
         Late();
         QTest::qWait(300);
         return w;
       },
       [&](const std::string&) {}},
      {"gantry position JOG, switched on, its watch running",
       [&]() -> std::unique_ptr<QWidget> {
         auto d = std::make_unique<CGantryPositionJogDlg>(shared, &m_host, m_context.masterMotion);
         d->resize(1000, 720);
         d->show();
         Settle(d.get());
         Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
         if (!d->ServoOn() || !WaitFor([&] { return d->SyncStep() == 2; })) return nullptr;
         Late();
         QTest::qWait(200);
         return d;
       },
       [&](const std::string& what) {
         EXPECT_EQ(Master().Get16(0x3008), 0) << what << ": the master is left on";
         EXPECT_EQ(Slave().Get16(0x3008), 0) << what << ": the slave is left on";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_sim.GetFaults().Clear();
    std::unique_ptr<QWidget> w = c.start();
    ASSERT_NE(w, nullptr) << LastText().toStdString();
    QPointer<QWidget> window(w.get());
    const qint64 stall = twtest::LongestStallMs([&] { w.reset(); }, [&] { return window.isNull(); }, 5000);
    ASSERT_TRUE(window.isNull());
    std::cout << "[ figure ] " << c.name << ": longest stall at the delete " << stall << " ms\n";
    // A wait for the drive costs at least one late reply (150 ms); a loaded
    // machine alone stalls the thread for tens of milliseconds.
    EXPECT_LT(stall, 120) << "the window's thread waited for the window's drive work";
    // The work and the switch-offs end within their bound, on the late line.
    ASSERT_TRUE(CDriveCommands::DrainReleased(15000));
    c.expectAfter(c.name);
    // The next row starts from identified axes.
    m_sim.GetFaults().Clear();
    Master().Set16(0x3044, 1);
    Slave().Set16(0x3044, 1);
  }
}

}  // namespace
