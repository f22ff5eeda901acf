// The register-polling progress dialog against the simulated drive: its
// results, its message, a bar that moves and a window that keeps handling
// events while the worker polls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CProgressCustomDlg.h"
#include "CProgressCustomDlgStore.h"
#include "CWindowCommands.h"
#include "DataPrompts.h"
#include "DriveServices.h"
#include "SimDrivePort.h"
#include "PngResource.h"
#include "RequestLogQuery.h"
#include "ThreadStall.h"

// Fontconfig keeps its caches until the process ends; that is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class ProgressDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "data_progress_dialog_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) s_app = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete s_app;
    s_app = nullptr;
  }
  static inline QApplication* s_app = nullptr;
  void SetUp() override {
    ASSERT_TRUE(m_port.Open(m_sim, &m_master, 57600, 41));
    dataprompt::SetHandler([this](void* owner, const std::string& text, unsigned) {
      m_prompts.push_back(text);
      m_owners.push_back(owner);
      return m_answer;
    });
  }
  void TearDown() override {
    dataprompt::SetHandler(nullptr);
    SetRegisterPollRunner(nullptr);
    m_port.Close(&m_oper);
  }
  // Sets register 0x2006 to value after delayMs, from the drive's side.
  void SetLater(int delayMs, uint16_t value) {
    QTimer::singleShot(delayMs, [this, value] { m_sim.Registers().Set16(0x2006, value); });
  }
  CProgressCustomDlg* Make(int limitMs) {
    auto* dlg = new CProgressCustomDlg(nullptr, &m_oper);
    dlg->m_strText = QStringLiteral("电机参数下载中...");
    dlg->m_nRegister = 0x2006;
    dlg->m_nDoneValue = 0;
    dlg->m_nFailedValue = 3;
    dlg->m_nTimeLimit = limitMs;
    return dlg;
  }

  sim::DriveSim m_sim;
  SimDrivePort m_port;
  CModbusRTU2 m_master;
  CSimpleLinkContext m_context{&m_master};
  CModbusRTUOper m_oper{m_context};
  std::vector<std::string> m_prompts;
  std::vector<void*> m_owners;
  int m_answer = dataprompt::kIdOk;
};

// The store after a motor-parameter download, on a window's command queue.
class MotorParamStoreTest : public ProgressDialogTest {
 protected:
  // Runs the store from the window's event loop; the longest time the
  // window's thread went without its events, in ms. The result is in
  // m_stored once it has ended.
  qint64 Store() {
    QWidget window;
    CWindowCommands cmds(&window);
    const QueueRun run = [&cmds](std::function<void(const CDriveCommands::Context&)> work, std::function<void()> then) {
      cmds.Post(std::move(work), std::move(then));
    };
    m_ended = false;
    return twtest::LongestStallMs(
        [&] {
          StoreMotorParameters(&window, &m_oper, run, [this](bool stored) {
            m_stored = stored;
            m_ended = true;
          });
        },
        [&] { return m_ended; }, 20000);
  }
  // The drive's side: once the store command has arrived, 0x2006 goes to
  // value after the drive's working time.
  void DriveAnswersStore(uint16_t value) {
    auto* timer = new QTimer(s_app);
    QObject::connect(timer, &QTimer::timeout, [this, timer, value] {
      if (requestlog::WritesTo(m_sim.RequestLog(), 0x2006).empty()) return;
      timer->stop();
      timer->deleteLater();
      QTimer::singleShot(300, [this, value] { m_sim.Registers().Set16(0x2006, value); });
    });
    timer->start(10);
  }
  bool m_ended = false;
  bool m_stored = false;
};

TEST_F(MotorParamStoreTest, StoredThenRestartedInOrderWithoutStallingTheWindow) {
  struct Case {
    int answer;
    std::vector<std::pair<uint16_t, uint32_t>> writes;
  } cases[] = {
      {dataprompt::kIdYes, {{0x2006, 1}, {0x2004, 1}}},
      {dataprompt::kIdNo, {{0x2006, 1}}},  // no restart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    m_prompts.clear();
    m_sim.Registers().Set16(0x2006, 0);
    m_sim.ClearRequestLog();
    DriveAnswersStore(0);
    m_answer = c.answer;
    const qint64 stall = Store();
    ASSERT_TRUE(m_ended);
    EXPECT_TRUE(m_stored);
    EXPECT_LT(stall, 250);
    EXPECT_EQ(requestlog::Writes(m_sim.RequestLog()), c.writes);
    ASSERT_EQ(m_prompts.size(), 1u);
    EXPECT_NE(m_prompts[0].find("电机参数写入成功"), std::string::npos);
  }
}

TEST_F(MotorParamStoreTest, DriveFailuresAreToldAndNeverRestart) {
  struct Case {
    const char* name;
    bool frozen;
    int driveValue;  // -1: the drive never answers the store
    const char* told;
  } cases[] = {
      {"frozen drive", true, -1, "操作失败，可能原因：需停机状态设定；设备通信失败。"},
      {"store failed", false, 3, "操作失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_prompts.clear();
    m_sim.Registers().Set16(0x2006, 0);
    m_sim.ClearRequestLog();
    if (c.driveValue >= 0) DriveAnswersStore(static_cast<uint16_t>(c.driveValue));
    m_answer = dataprompt::kIdYes;
    if (c.frozen) m_sim.Freeze();
    const qint64 stall = Store();
    if (c.frozen) m_sim.Resume();
    ASSERT_TRUE(m_ended);
    EXPECT_FALSE(m_stored);
    EXPECT_LT(stall, 250);
    ASSERT_EQ(m_prompts.size(), 1u);
    EXPECT_EQ(m_prompts[0], c.told);
    EXPECT_TRUE(requestlog::WritesTo(m_sim.RequestLog(), 0x2004).empty());
  }
}

TEST_F(ProgressDialogTest, DoneValueReadAtOnce) {
  m_sim.Registers().Set16(0x2006, 0);
  std::unique_ptr<CProgressCustomDlg> dlg(Make(10000));
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(dlg->DoModal(), 1);
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ(dlg->ProgressBar()->value(), 100);
  EXPECT_TRUE(m_prompts.empty());
}

TEST_F(ProgressDialogTest, FailedValueEndsWithTheMessageAndTheWindowStaysResponsive) {
  m_sim.Registers().Set16(0x2006, 1);
  SetLater(700, 3);
  std::unique_ptr<CProgressCustomDlg> dlg(Make(10000));
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(20);
  int barWhileWaiting = -1;
  QTimer::singleShot(600, [&] {
    barWhileWaiting = dlg->ProgressBar()->value();
    // Enter and Escape do not close it.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QTest::keyClick(dlg.get(), Qt::Key_Return);
  });
  EXPECT_EQ(dlg->DoModal(), 2);
  EXPECT_GE(ticks, 10) << "the window thread kept running its timers while the worker polled";
  EXPECT_GE(barWhileWaiting, 1);
  EXPECT_LE(barWhileWaiting, 10);
  ASSERT_EQ(m_prompts, std::vector<std::string>{"操作失败"});
  EXPECT_EQ(m_owners[0], dlg.get()) << "the message belongs to the dialog";
}

TEST_F(ProgressDialogTest, TimeLimitAndReadFailureEndSilently) {
  m_sim.Registers().Set16(0x2006, 1);
  std::unique_ptr<CProgressCustomDlg> dlg(Make(500));
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(dlg->DoModal(), 2);
  EXPECT_GE(t.elapsed(), 500);
  EXPECT_LT(t.elapsed(), 2500);
  EXPECT_TRUE(m_prompts.empty());

  m_sim.GetFaults().DropReplies();
  std::unique_ptr<CProgressCustomDlg> lost(Make(10000));
  EXPECT_EQ(lost->DoModal(), 2);
  EXPECT_TRUE(m_prompts.empty());
}

TEST_F(ProgressDialogTest, NeverMatchingValuesWaitForTheLimit) {
  m_sim.Registers().Set16(0x2006, 0);
  std::unique_ptr<CProgressCustomDlg> dlg(Make(300));
  dlg->m_nDoneValue = -1;
  dlg->m_nFailedValue = -1;
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(dlg->DoModal(), 2);
  EXPECT_GE(t.elapsed(), 300);
}

TEST_F(ProgressDialogTest, TheDataServicesRegisterPollsRunInTheDialog) {
  InstallProgressDialogRunner();
  m_sim.Registers().Set16(0x2006, 1);
  SetLater(300, 0);
  bool shown = false;
  QTimer::singleShot(150, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<CProgressCustomDlg*>(w) && w->isVisible()) shown = true;
  });
  EXPECT_EQ(RunRegisterPoll(nullptr, &m_oper, "电机参数下载中...", 0x2006, 0, 3, 10000), 1);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(m_prompts.empty());
}

TEST(PngResource, MissingResourcesAndNullImages) {
  QImage image(4, 4, QImage::Format_RGB32);
  EXPECT_FALSE(LoadPngResource(nullptr, 1));
  EXPECT_FALSE(LoadPngResource(&image, 987654));
  EXPECT_TRUE(image.isNull()) << "an image that held a picture is emptied first";
}

}  // namespace
