// The DI/DO status monitor against the simulated drive (forcing written,
// read at opening, real state after a refused write, released on close)
// and the positioning-time dialog.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "CBaseDIDOStatusControl.h"
#include "CControlServices.h"
#include "CDIDOStatusDlg.h"
#include "CDriveCommands.h"
#include "CTriggerLocationTimeDlg.h"
#include "../../qt/tests/ScopeTestPrompt.h"
#include "../../qt/tests/ScopeWindowStall.h"
#include "PanelsTestSupport.h"
#include "ScopeSimFixture.h"

namespace {
class SimServices : public CControlServices {
 public:
  CInterfaceModbusRtu* drive = nullptr;
  CInterfaceModbusRtu* Drive() const override { return drive; }
  bool FindParameter(const std::string& code, CDBPARAMETER& out) const override {
    if (code == "P0301") return !functionText.empty();
    if (code != "P0331") return false;
    out.DefaultValue = 0x0005;
    return true;
  }
  // The terminals' function text, when set, read in textMs as on a slow line.
  int RefreshParamText(CDBPARAMETER& rec, int) override {
    if (functionText.empty()) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(textMs));
    rec.ValueText = functionText;
    return 1;
  }
  std::string functionText;
  int textMs = 0;
};

IOConfigParam Def(const char* name, const char* pin, int bit) {
  IOConfigParam d;
  d.Name = name;
  d.Pin = pin;
  d.FuncName = "P0301";
  d.ForceIndex = bit;
  return d;
}

class MonitorTest : public ScopeSimFixture {
 protected:
  void SetUp() override {
    PanelsApp();
    ScopeSimFixture::SetUp();
    services.drive = scope.access;
    CControlServices::SetInstance(&services);
  }
  void TearDown() override {
    dialog.reset();
    CControlServices::SetInstance(nullptr);
    ScopeSimFixture::TearDown();
  }
  std::unique_ptr<CDIDOStatusDlg> Open() {
    auto d = std::make_unique<CDIDOStatusDlg>(std::vector<IOConfigParam>{Def("DI1", "CN1-9", 0), Def("DI2", "CN1-10", 1)},
                                              std::vector<IOConfigParam>{Def("DO1", "CN1-20", 0)});
    d->show();
    // The mode the drive had at opening comes from the poll worker.
    EXPECT_TRUE(WaitUntil([&] { return d->OpeningModeShown(); }, 5000));
    return d;
  }
  // The mode asked for, the question answered as `answer` says; back when
  // the drive work is done.
  void Force(int mode) {
    if (mode != 0) prompt.answers = {answer ? CPrompt::kIdYes : CPrompt::kIdNo};
    dialog->OnForceMode(mode);
    EXPECT_TRUE(WaitUntil([&] { return !dialog->IsBusy(); }, 5000));
  }
  // The messages shown (the questions left out).
  std::vector<QString> Told() const {
    std::vector<QString> t;
    for (const auto& s : prompt.shown)
      if (s.buttons == CPrompt::kOk) t.push_back(s.text);
    return t;
  }
  SimServices services;
  QStringList shown;
  ScopeTestPrompt prompt{shown};
  std::unique_ptr<CDIDOStatusDlg> dialog;
  bool answer = true;
};
}  // namespace

TEST_F(MonitorTest, ForcingWrittenShownAtOpeningAndReleasedOnClose) {
  auto& regs = drive.Registers();
  regs.Set16(CDIDOStatusDlg::kForceMode, 2);  // left forcing DO by an earlier session
  dialog = Open();
  EXPECT_EQ(2, dialog->ShownMode());
  EXPECT_TRUE(dialog->DoRows()[0]->ForceButton()->isEnabled());
  EXPECT_FALSE(dialog->DiRows()[0]->ForceButton()->isEnabled());

  Force(1);
  EXPECT_EQ(1, regs.Get16(CDIDOStatusDlg::kForceMode));
  EXPECT_EQ(1, dialog->ShownMode());
  EXPECT_TRUE(dialog->DiRows()[1]->ForceButton()->isEnabled());
  regs.Set16(CDIDOStatusDlg::kDiForce, 0x0003);
  regs.Set16(CDIDOStatusDlg::kDoForce, 0x0001);

  // No to the question: forcing goes off completely.
  answer = false;
  Force(3);
  EXPECT_EQ(0, regs.Get16(CDIDOStatusDlg::kForceMode));
  EXPECT_EQ(0x0005, regs.Get16(CDIDOStatusDlg::kDiForce));
  EXPECT_EQ(0, dialog->ShownMode());

  answer = true;
  Force(3);
  EXPECT_EQ(3, regs.Get16(CDIDOStatusDlg::kForceMode));
  regs.Set16(CDIDOStatusDlg::kDiForce, 0x00FF);
  regs.Set16(CDIDOStatusDlg::kDoForce, 0x0002);
  // The release goes on the queue; the window closes at once.
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return regs.Get16(CDIDOStatusDlg::kDoForce) == 0; }, 5000));
  EXPECT_EQ(0, regs.Get16(CDIDOStatusDlg::kForceMode));
  EXPECT_EQ(0x0005, regs.Get16(CDIDOStatusDlg::kDiForce));
  EXPECT_EQ(0, regs.Get16(CDIDOStatusDlg::kDoForce));
}

// The rows' function texts are read in the poll pass with the states: a
// slow line holds up the poll, never the window's thread.
TEST_F(MonitorTest, FunctionTextsOfASlowLineAreReadOffTheWindowsThread) {
  services.functionText = "1-伺服使能";
  services.textMs = 150;
  drive.Registers().Set16(CDIDOStatusDlg::kDiState, 0x0001);
  drive.Registers().Set16(CDIDOStatusDlg::kDoState, 0x0001);
  dialog = Open();
  const QString text = QString::fromStdString(services.functionText);
  const auto shown = [&] {
    for (const auto* rows : {&dialog->DiRows(), &dialog->DoRows()})
      for (const CBaseDIDOStatusControl* r : *rows)
        if (r->FunctionText() != text || r->FunctionEdit()->text() != text) return false;
    return true;
  };
  // Until the texts are in and two more polls have passed.
  QElapsedTimer clock;
  clock.start();
  qint64 shownAt = -1;
  bool ended = false;
  const qint64 stall = LongestStall(
      [&] {
        if (shownAt < 0 && shown()) shownAt = clock.elapsed();
        return shownAt >= 0 && clock.elapsed() > shownAt + 1100;
      },
      15000, &ended);
  EXPECT_TRUE(ended);
  EXPECT_LT(stall, 140) << "the window's thread waited for the function texts";
}

// A drive in memory that the poll and work workers may use at once; a write
// can be made to take its time, as on a slow line.
class SharedDrive : public MemoryDrive {
 public:
  int WriteRegister16(uint16_t reg, uint32_t value, int tries) override {
    if (slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
    std::lock_guard<std::mutex> lock(m);
    return MemoryDrive::WriteRegister16(reg, value, tries);
  }
  int ReadRegister16(uint16_t reg, uint32_t& value, int tries) override {
    std::lock_guard<std::mutex> lock(m);
    return MemoryDrive::ReadRegister16(reg, value, tries);
  }
  uint32_t Reg(uint16_t reg) {
    std::lock_guard<std::mutex> lock(m);
    return regs[reg];
  }
  void Set(uint16_t reg, uint32_t value) {
    std::lock_guard<std::mutex> lock(m);
    regs[reg] = value;
  }
  std::atomic<int> slowMs{0};
  std::mutex m;
};

// A drive that keeps its forcing mode and refuses to change it.
class RefusingDrive : public SharedDrive {
 public:
  int WriteRegister16(uint16_t reg, uint32_t value, int tries) override {
    if (reg == CDIDOStatusDlg::kForceMode) return 0;
    return SharedDrive::WriteRegister16(reg, value, tries);
  }
};

// Each forcing exchange runs on the queue: the window's events go on while
// the drive answers slowly, and a close asked for meanwhile waits for it.
TEST_F(MonitorTest, ForcingRunsOnTheQueueAndTheWindowGoesOn) {
  SharedDrive slow;
  services.drive = &slow;
  dialog = Open();
  slow.slowMs = 150;
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<bool()> done;
  } cases[] = {
      {"forcing mode", [&] { dialog->OnForceMode(1); }, [&] { return slow.Reg(CDIDOStatusDlg::kForceMode) == 1; }},
      // An input's ticked box forces its bit low.
      {"force button",
       [&] {
         slow.Set(CDIDOStatusDlg::kDiForce, 0x0003);
         QTest::mouseClick(dialog->DiRows()[1]->ForceButton(), Qt::LeftButton);
       },
       [&] { return slow.Reg(CDIDOStatusDlg::kDiForce) == 0x0001; }},
  };
  for (const auto& c : cases) {
    bool eventsRan = false, busySeen = false;
    QTimer::singleShot(20, dialog.get(), [&] {
      eventsRan = true;
      busySeen = dialog->IsBusy() || dialog->DiRows()[1]->IsForcing();
    });
    c.act();
    EXPECT_TRUE(WaitUntil([&] { return eventsRan && c.done(); }, 10000)) << c.what;
    EXPECT_TRUE(WaitUntil([&] { return !dialog->IsBusy() && !dialog->DiRows()[1]->IsForcing(); }, 5000)) << c.what;
    EXPECT_TRUE(eventsRan) << c.what << ": the window waited on the drive";
    EXPECT_TRUE(busySeen) << c.what;
  }
  // Closed during a mode change: the change ends, then forcing is released.
  slow.Set(CDIDOStatusDlg::kDiForce, 0x00FF);
  QTimer::singleShot(20, dialog.get(), [&] { dialog->close(); });
  dialog->OnForceMode(3);
  ASSERT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return slow.Reg(CDIDOStatusDlg::kDiForce) == 0x0005u; }, 5000));
  EXPECT_EQ(0u, slow.Reg(CDIDOStatusDlg::kForceMode));
  std::vector<uint16_t> modeWrites;
  dialog.reset();
  // The release is the window's close write: its queue finishes it.
  ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  {
    std::lock_guard<std::mutex> lock(slow.m);
    for (uint16_t r : slow.writes)
      if (r == CDIDOStatusDlg::kForceMode) modeWrites.push_back(r);
  }
  EXPECT_EQ(3u, modeWrites.size()) << "mode 1, mode 3, released";
  EXPECT_EQ(0u, slow.Reg(CDIDOStatusDlg::kDoForce));
}

TEST_F(MonitorTest, ARefusedWriteShowsWhatTheDriveDoes) {
  RefusingDrive refusing;
  refusing.regs[CDIDOStatusDlg::kForceMode] = 1;
  services.drive = &refusing;
  dialog = Open();
  EXPECT_EQ(1, dialog->ShownMode());
  Force(2);
  ASSERT_EQ(1u, Told().size());
  EXPECT_EQ(QString::fromUtf8("通信失败！"), Told()[0]);
  EXPECT_EQ(1, dialog->ShownMode()) << "the drive still forces DI";
  EXPECT_TRUE(dialog->DiRows()[0]->ForceButton()->isEnabled());
  EXPECT_FALSE(dialog->DoRows()[0]->ForceButton()->isEnabled());
  Force(0);
  EXPECT_EQ(2u, Told().size());
  EXPECT_EQ(1, dialog->ShownMode());
  dialog.reset();
  ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
}

TEST_F(MonitorTest, PollingShowsTheStateWords) {
  drive.Registers().Set16(CDIDOStatusDlg::kDiState, 0x0002);
  drive.Registers().Set16(CDIDOStatusDlg::kDoState, 0x0001);
  dialog = Open();
  // Row 0's bit is clear, row 1's set (rows show "set" until the first poll).
  ASSERT_TRUE(WaitUntil([&] { return dialog->DiRows()[0]->ShownIcon() == CBaseDIDOStatusControl::kIconClear; }, 5000));
  EXPECT_EQ(CBaseDIDOStatusControl::kIconSet, dialog->DiRows()[1]->ShownIcon());
  ASSERT_TRUE(WaitUntil([&] { return dialog->DoRows()[0]->ShownIcon() == CBaseDIDOStatusControl::kIconSet; }, 5000));
  EXPECT_TRUE(SavePicture(dialog.get(), "dido_status_monitor.png"));
}

TEST(PositioningDialog, ShowsTheMeasurementOrDashes) {
  PanelsApp();
  bool data = false;
  CTriggerLocationTimeDlg dialog([&](std::string& t, std::string& d) {
    if (data) t = "1.250", d = "10.000";
  });
  dialog.show();
  dialog.OnCalculate();
  EXPECT_EQ("--", dialog.SettlingText());
  EXPECT_EQ("--", dialog.DeviationText());
  data = true;
  dialog.OnCalculate();
  EXPECT_EQ("1.250", dialog.SettlingText());
  EXPECT_EQ("10.000", dialog.DeviationText());
  dialog.Reset();
  EXPECT_EQ("--", dialog.SettlingText());
  EXPECT_TRUE(SavePicture(&dialog, "positioning_time_dialog.png"));
}
