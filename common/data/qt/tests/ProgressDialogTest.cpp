// The register wait behind its progress window and the motor-parameter store
// against the simulated drive, on a window's command queue: their results,
// their messages, a bar that moves and a window that keeps handling events
// while the queue polls.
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
#include "RegisterPollProgress.h"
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
    m_port.Close(&m_oper);
  }
  // Sets register 0x2006 to value after delayMs, from the drive's side.
  void SetLater(int delayMs, uint16_t value) {
    QTimer::singleShot(delayMs, [this, value] { m_sim.Registers().Set16(0x2006, value); });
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
      // 0x2006 stays 1: the wait runs out after 10 s, and the user learns the
      // parameters may not be stored.
      {"store never ends", false, -1,
       "电机参数可能未写入EEPROM：设备未在规定时间内完成存储，或通信中断。请检查连接后重新写入，此前请勿断电。"},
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

// The register wait behind the progress window, on a window's command queue.
class RegisterWaitTest : public ProgressDialogTest {
 protected:
  struct Outcome {
    int code = 99;      // what end was given; 99: end never came
    qint64 ms = 0;      // from the start to the end
    qint64 stall = 0;   // the longest time the window's thread went without its events
    int barAt600 = -1;  // the bar after 600 ms, -1 when the window was gone by then
  };
  Outcome Wait(int doneValue, int failedValue, int limitMs) {
    CWindowCommands cmds(&m_window);
    const QueueRun run = [&cmds](std::function<void(const CDriveCommands::Context&)> work, std::function<void()> then) {
      cmds.Post(std::move(work), std::move(then));
    };
    Outcome o;
    bool ended = false;
    QTimer::singleShot(600, [&] {
      for (CProgressCustomDlg* p : m_window.findChildren<CProgressCustomDlg*>()) {
        if (!p->isVisible()) continue;
        o.barAt600 = p->ProgressBar()->value();
        // Enter and Escape do not close it.
        QTest::keyClick(p, Qt::Key_Escape);
        QTest::keyClick(p, Qt::Key_Return);
        EXPECT_TRUE(p->isVisible());
      }
    });
    QElapsedTimer t;
    t.start();
    o.stall = twtest::LongestStallMs(
        [&] {
          PollRegisterFollowing(&m_window, &m_oper, run, QStringLiteral("电机参数下载中..."), 0x2006, doneValue,
                                failedValue, limitMs, [&](int code) {
                                  o.code = code;
                                  ended = true;
                                });
        },
        [&] { return ended; }, 20000);
    o.ms = t.elapsed();
    QApplication::processEvents();
    for (CProgressCustomDlg* p : m_window.findChildren<CProgressCustomDlg*>())
      EXPECT_FALSE(p->isVisible()) << "the progress window goes at the end";
    return o;
  }
  QWidget m_window;
};

TEST_F(RegisterWaitTest, EndsAndMessagesWithoutStallingTheWindow) {
  struct Case {
    const char* name;
    uint16_t first;   // 0x2006 at the start
    int laterValue;   // set after 700 ms, -1 none
    bool dropReplies; // the drive stops answering
    int doneValue, failedValue, limitMs;
    int code;
    qint64 atLeastMs, belowMs;
    std::vector<std::string> told;
  } cases[] = {
      {"done at once", 0, -1, false, 0, 3, 10000, 1, 0, 1000, {}},
      {"failed value", 1, 3, false, 0, 3, 10000, -1, 600, 3000, {"操作失败"}},
      {"time limit", 1, -1, false, 0, 3, 1000, 0, 1000, 3000, {}},
      {"values never read", 0, -1, false, -1, -1, 1000, 0, 1000, 3000, {}},
      {"drive lost", 1, -1, true, 0, 3, 10000, 0, 0, 3000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_prompts.clear();
    m_owners.clear();
    m_sim.GetFaults().Clear();
    m_sim.Registers().Set16(0x2006, c.first);
    if (c.laterValue >= 0) SetLater(700, static_cast<uint16_t>(c.laterValue));
    if (c.dropReplies) m_sim.GetFaults().DropReplies();
    const Outcome o = Wait(c.doneValue, c.failedValue, c.limitMs);
    EXPECT_EQ(o.code, c.code);
    EXPECT_GE(o.ms, c.atLeastMs);
    EXPECT_LT(o.ms, c.belowMs);
    EXPECT_LT(o.stall, 250) << "the window's thread kept running its events while the queue polled";
    EXPECT_EQ(m_prompts, c.told);
    if (!m_owners.empty()) EXPECT_EQ(m_owners[0], &m_window) << "the message belongs to the waiting window";
    // The bar fills with the elapsed share of the limit: 6 % after 600 ms of 10 s.
    if (c.limitMs == 10000 && !c.dropReplies && o.ms > 700) {
      EXPECT_GE(o.barAt600, 1);
      EXPECT_LE(o.barAt600, 10);
    }
  }
  m_sim.GetFaults().Clear();
}

TEST(PngResource, MissingResourcesAndNullImages) {
  QImage image(4, 4, QImage::Format_RGB32);
  EXPECT_FALSE(LoadPngResource(nullptr, 1));
  EXPECT_FALSE(LoadPngResource(&image, 987654));
  EXPECT_TRUE(image.isNull()) << "an image that held a picture is emptied first";
}

}  // namespace
