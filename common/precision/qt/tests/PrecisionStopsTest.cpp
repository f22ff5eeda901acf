// The measurement page's stops against the simulated drive on a paced line:
// a stop during a run ends it at its next step while the keep-alive goes
// on; a cut line mid-JOG or mid-run has the servo-off tried before the
// message, within about a second; closing on a silent drive is immediate
// and the close writes are still tried.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>

#include "CDriveCommands.h"
#include "CJOGButton.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CScriptedPrompt.h"
#include "FaultSequence.h"
#include "MotionSequence.h"
#include "TempDir.h"
#include "TransferFixture.h"

using namespace precision;
using Clock = std::chrono::steady_clock;

namespace {

void EnsureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char program[] = "precision_stops_test";
  static char* args[] = {program, nullptr};
  new QApplication(argc, args);
}

bool WaitFor(const std::function<bool()>& cond, int ms = 8000) { return QTest::qWaitFor(cond, ms); }

int64_t MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

// The page's drive link, noting every write tried (also those a cut line
// fails) with the time it began and the time its tries ended.
class NotingLink : public DriveLink {
 public:
  explicit NotingLink(DriveLink& inner) : inner_(inner) {}
  struct Tried {
    uint16_t reg;
    uint32_t value;
    Clock::time_point at;
    Clock::time_point ended = Clock::time_point::max();  // max while its tries go on
  };
  std::vector<Tried> Writes() {
    std::lock_guard<std::mutex> g(m_);
    return writes_;
  }
  bool WasTried(uint16_t reg, uint32_t value, Clock::time_point after, Clock::time_point before = Clock::time_point::max()) {
    for (const auto& w : Writes())
      if (w.reg == reg && w.value == value && w.at > after && w.at < before) return true;
    return false;
  }
  // When the first such write begun after `after` ended its tries; max while
  // it goes on or none was begun.
  Clock::time_point FirstEnded(uint16_t reg, uint32_t value, Clock::time_point after) {
    for (const auto& w : Writes())
      if (w.reg == reg && w.value == value && w.at > after) return w.ended;
    return Clock::time_point::max();
  }
  bool Read16(uint16_t reg, uint16_t& v, int tries) override { return inner_.Read16(reg, v, tries); }
  bool Write16(uint16_t reg, uint16_t v, int tries) override {
    const size_t i = Note(reg, v);
    const bool ok = inner_.Write16(reg, v, tries);
    Ended(i);
    return ok;
  }
  bool Read32(uint16_t reg, uint32_t& v, int tries) override { return inner_.Read32(reg, v, tries); }
  bool Write32(uint16_t reg, uint32_t v, int tries) override {
    const size_t i = Note(reg, v);
    const bool ok = inner_.Write32(reg, v, tries);
    Ended(i);
    return ok;
  }
  bool WriteTableBlock(uint16_t reg, const uint16_t* w, int n) override { return inner_.WriteTableBlock(reg, w, n); }
  bool ReadTableBlock(uint16_t reg, uint16_t* w, int n) override { return inner_.ReadTableBlock(reg, w, n); }
  int DriveState(int tries) override { return inner_.DriveState(tries); }
  bool Connected() override { return inner_.Connected(); }
  bool ReadParamValue(const std::string& code, double& v) override { return inner_.ReadParamValue(code, v); }

 private:
  size_t Note(uint16_t reg, uint32_t v) {
    std::lock_guard<std::mutex> g(m_);
    writes_.push_back({reg, v, Clock::now()});
    return writes_.size() - 1;
  }
  void Ended(size_t i) {
    std::lock_guard<std::mutex> g(m_);
    writes_[i].ended = Clock::now();
  }
  DriveLink& inner_;
  std::mutex m_;
  std::vector<Tried> writes_;
};

// The prompt of the test, noting when each text was shown.
struct TimedPrompt : CScriptedPrompt {
  std::vector<Clock::time_point> at;
  int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
    at.push_back(Clock::now());
    return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
  }
};

class PrecisionStopsTest : public precisiontest::SimDriveFixture {
 protected:
  void SetUp() override {
    EnsureApplication();
    sim::InstallFaultSequence(drive.Registers());
    sim::MotionOptions o;
    o.homingMs = 150;  // the drive's keep-alive time-out stays the real one
    motion = sim::InstallMotionSequence(drive.Registers(), o);
    drive.Registers().Set16(0x0031, 1000);  // linear: 1000 counts per mm
    Open(57600, true);
    noting = std::make_unique<NotingLink>(*link);
  }
  void TearDown() override {
    window.reset();
    CDriveCommands::DrainReleased(8000);
    SimDriveFixture::TearDown();
  }
  template <class T>
  T* C(int id) {
    return page->findChild<T*>(QString("c%1").arg(id));
  }
  void Type(int id, const QString& text) {
    auto* e = C<QLineEdit>(id);
    e->setText(text);
    emit e->editingFinished();
  }
  std::string LastText() const { return prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString(); }
  // The page open, switched on.
  void OpenSwitchedOn() {
    PrecisionTarget t;
    t.drive = noting.get();
    t.kind = AxisKind::Linear;
    t.settingsPath = dir.File("Correct.ini");
    window = std::make_unique<CPrecisionManageDlg>(t);
    window->resize(980, 800);
    window->show();
    page = window->MeasurePage();
    ASSERT_TRUE(WaitFor([&] { return C<QPushButton>(6797)->isEnabled(); })) << "the start-up reads did not end";
    C<QPushButton>(6797)->click();
    ASSERT_TRUE(WaitFor([&] { return page->ServoIsOn() || !prompt.shown.empty(); }));
    ASSERT_TRUE(page->ServoIsOn()) << LastText();
  }
  // Homed, then a cyclic run with long dwells under way.
  void StartLongRun() {
    C<QPushButton>(6802)->click();
    ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); })) << "no homing result";
    ASSERT_EQ(LastText(), "回零完成");
    prompt.shown.clear();
    prompt.at.clear();
    Type(6626, "0");
    Type(6628, "1");
    Type(6629, "3");
    Type(6633, "0.5");
    Type(6634, "50");
    Type(6712, "0");
    Type(6636, "1500");
    C<QRadioButton>(6804)->setChecked(true);
    Type(6640, "5");
    C<QPushButton>(6801)->click();
    ASSERT_TRUE(WaitFor([&] { return C<QPushButton>(6801)->text() == "停止"; })) << LastText();
    ASSERT_TRUE(WaitFor([&] { return C<QLabel>(6807)->text().contains("->"); })) << LastText();
  }
  bool ServoOffTried(Clock::time_point after, Clock::time_point before = Clock::time_point::max()) {
    return noting->WasTried(0x3008, 0, after, before);
  }

  TempDir dir;
  TimedPrompt prompt;
  std::shared_ptr<sim::MotionSequence> motion;
  std::unique_ptr<NotingLink> noting;
  std::unique_ptr<CPrecisionManageDlg> window;
  CPrecisionMeasureDlg* page = nullptr;
};

}  // namespace

// The stop during a run: its move is halted, no further leg, the page shows
// that nothing runs; the keep-alive went on through the run's dwells (the
// drive's time-out never tripped) and goes on after it.
TEST_F(PrecisionStopsTest, AStopDuringARunEndsItAtItsNextStepAndTheKeepAliveGoesOn) {
  OpenSwitchedOn();
  if (HasFatalFailure()) return;
  StartLongRun();
  if (HasFatalFailure()) return;
  QTest::qWait(1200);  // past the drive's keep-alive time-out, inside a dwell
  const auto stop = Clock::now();
  C<QPushButton>(6801)->click();
  EXPECT_EQ(C<QPushButton>(6801)->text(), "开始");
  EXPECT_EQ(page->RunMode(), kIdle);
  ASSERT_TRUE(WaitFor([&] { return page->DriveIdle(); }, 1000)) << "the run did not end at its next step";
  EXPECT_TRUE(noting->WasTried(0x3017, 0, stop));
  EXPECT_EQ(drive.Registers().Get16(0x3017), 0);
  const size_t after = drive.RequestLog().size();
  const int32_t at = sim::MotionPosition(motion);
  QTest::qWait(800);
  const auto log = drive.RequestLog();
  int moves = 0, keepAlives = 0;
  for (size_t i = after; i < log.size(); ++i) {
    if (log[i].function != 0x06 || log[i].values.empty()) continue;
    moves += log[i].address == 0x3017 && log[i].values[0] != 0;
    keepAlives += log[i].address == 0x3000 && log[i].values[0] == 60;
  }
  EXPECT_EQ(moves, 0);
  EXPECT_GT(keepAlives, 3);
  EXPECT_EQ(sim::MotionPosition(motion), at);
  EXPECT_EQ(sim::MotionWatchdogTrips(motion), 0);
  EXPECT_TRUE(page->ServoIsOn());
  EXPECT_FALSE(page->RunShown());
  EXPECT_TRUE(prompt.shown.empty()) << LastText();
}

// The adapter pulled (the pty's master closed) while the axis may move:
// the servo-off is tried first, the message follows within about 1 s.
TEST_F(PrecisionStopsTest, ALineCutMidJogOrMidRunTriesTheServoOffBeforeTheMessage) {
  struct Case {
    const char* name;
    std::function<void()> start;  // moving when it returns
  };
  const Case cases[] = {
      {"JOG held", [&] { QTest::mousePress(C<CJOGButton>(6716), Qt::LeftButton); }},
      {"run under way", [&] { StartLongRun(); }},
  };
  for (const Case& c : cases) {
    OpenSwitchedOn();
    if (HasFatalFailure()) return;
    c.start();
    if (HasFatalFailure()) return;
    QTest::qWait(300);
    ASSERT_TRUE(prompt.shown.empty()) << c.name << " " << LastText();
    const auto cut = Clock::now();
    drive.Unplug();
    ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); }, 4000)) << c.name;
    EXPECT_EQ(prompt.shown.front().text.toStdString(), "通信已断开，已停止运行") << c.name;
    const auto told = prompt.at.front();
    EXPECT_LT(MsBetween(cut, told), 1200) << c.name;
    EXPECT_TRUE(ServoOffTried(cut, told)) << c.name << ": the servo-off was not tried before the message";
    std::printf("%s: message %lld ms after the cut\n", c.name, static_cast<long long>(MsBetween(cut, told)));
    EXPECT_FALSE(page->ServoIsOn()) << c.name;
    EXPECT_FALSE(page->RunShown()) << c.name;
    QTest::mouseRelease(C<CJOGButton>(6716), Qt::LeftButton);
    window.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000)) << c.name;
    // The adapter back for the next case.
    ClosePort(&oper);
    CPortTable::SetAlias(kPort, drive.Reopen());
    ASSERT_EQ(1, OpenComPort(kPort, &master, 57600, 0, 2));
    drive.Registers().Set16(0x2028, 0x1000);
    prompt.shown.clear();
    prompt.at.clear();
  }
}

// Closing on a silent drive, switched on, with a JOG held or mid-run: the
// window is gone at once, its close writes are tried after it. "At once" is
// judged against the drive, not the clock of a loaded machine: the window
// is gone before its first close write has ended its tries (on the silent
// drive, 10 tries of a 200 ms reply time), so it waited for none of them.
TEST_F(PrecisionStopsTest, ClosingOnASilentDriveIsImmediateAndTheCloseWritesAreTried) {
  struct Case {
    const char* name;
    std::function<void()> start;
  };
  const Case cases[] = {
      {"switched on", [] {}},
      {"JOG held", [&] { QTest::mousePress(C<CJOGButton>(6716), Qt::LeftButton); }},
      {"run under way", [&] { StartLongRun(); }},
  };
  for (const Case& c : cases) {
    OpenSwitchedOn();
    if (HasFatalFailure()) return;
    c.start();
    if (HasFatalFailure()) return;
    QTest::qWait(200);
    drive.GetFaults().DropReplies();  // no reply from now on
    QTest::qWait(100);                // a request of the page's now waits for its reply
    const auto closing = Clock::now();
    window->close();
    window.reset();
    const auto gone = Clock::now();
    EXPECT_TRUE(WaitFor([&] { return noting->WasTried(0x3000, 0, closing); }, 8000))
        << c.name << ": the close writes were not tried";
    EXPECT_TRUE(WaitFor([&] { return noting->FirstEnded(0x3000, 0, closing) != Clock::time_point::max(); }, 8000))
        << c.name;
    EXPECT_GT(MsBetween(gone, noting->FirstEnded(0x3000, 0, closing)), 0) << c.name << ": the close waited for its writes";
    std::printf("%s: gone %lld ms after the close began\n", c.name, static_cast<long long>(MsBetween(closing, gone)));
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000)) << c.name;
    drive.GetFaults().Clear();
    prompt.shown.clear();
  }
}
