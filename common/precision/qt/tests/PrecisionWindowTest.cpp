// The precision window of each axis kind on the simulated drive: servo on,
// homing and a measurement run on the simulated axis; laser file, download,
// upload and the compensation switch; pictures of both pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>

#include "CDriveCommands.h"
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <chrono>
#include <fstream>

#include <sys/stat.h>

#include "CCompensationChart.h"
#include "DataPrompts.h"
#include "CPrecisionCompensateDialog.h"
#include "CPrecisionDiagram.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CScriptedPrompt.h"
#include "FaultSequence.h"
#include "MotionSequence.h"
#include "TempDir.h"
#include "ThreadStall.h"
#include "TransferFixture.h"

using namespace precision;

namespace {

// One application for the whole program, made before the first window.
void EnsureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char program[] = "precision_window_test";
  static char* args[] = {program, nullptr};
  new QApplication(argc, args);
}

bool WaitFor(const std::function<bool()>& cond, int ms = 8000) { return QTest::qWaitFor(cond, ms); }

void Picture(QWidget* w, const QString& name) {
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
}

class PrecisionWindowTest : public precisiontest::SimDriveFixture {
 protected:
  void SetUp() override {
    EnsureApplication();
    sim::MotionOptions o;
    o.homingMs = 150;
    motion = sim::InstallMotionSequence(drive.Registers(), o);
    drive.Registers().Set16(0x0031, 1000);  // linear: 1000 counts per mm
    Open();
  }
  void TearDown() override {
    window.reset();
    CDriveCommands::DrainReleased(5000);
    SimDriveFixture::TearDown();
  }
  void OpenWindow(AxisKind kind, const std::function<void(PrecisionTarget&)>& program = {}) {
    PrecisionTarget t;
    t.drive = link.get();
    t.kind = kind;
    t.settingsPath = dir.File("Correct.ini");
    if (program) program(t);
    window = std::make_unique<CPrecisionManageDlg>(t);
    window->resize(980, 800);
    window->show();
    // Both pages take commands once their start-up reads are in.
    ASSERT_TRUE(WaitFor([&] {
      return C<QPushButton>(window->MeasurePage(), 6797)->isEnabled() &&
             C<QCheckBox>(window->CompensatePage(), 6270)->isEnabled();
    }));
  }
  // The servo button clicked; true once the page shows the servo on, false
  // when it refused (its message shown) or nothing came.
  bool SwitchOn(CPrecisionMeasureDlg* page) {
    const size_t told = prompt.shown.size();
    C<QPushButton>(page, 6797)->click();
    WaitFor([&] { return page->ServoIsOn() || prompt.shown.size() > told; });
    return page->ServoIsOn();
  }
  std::string LastText() const { return prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString(); }
  // A switch of the compensation page clicked, and its write answered.
  void ClickSwitch(CPrecisionCompensateDialog* page, int id) {
    auto* box = C<QCheckBox>(page, id);
    box->click();
    // Generous: with replies dropped, the status pass and the write each try for seconds.
    EXPECT_TRUE(WaitFor([&] { return box->isEnabled(); }, 20000)) << "the switch's write did not end";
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
  // Pixels of a colour in the widget as painted.
  static int Pixels(QWidget* w, const QColor& colour) {
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == colour;
    return n;
  }
  void Type(QWidget* page, int id, const QString& text) {
    auto* e = C<QLineEdit>(page, id);
    e->setText(text);
    emit e->editingFinished();
  }

  TempDir dir;
  CScriptedPrompt prompt;
  std::shared_ptr<sim::MotionSequence> motion;
  std::unique_ptr<CPrecisionManageDlg> window;
};

}  // namespace

TEST_F(PrecisionWindowTest, LinearMeasurementHomesAndRunsTheGridOnTheSimulatedAxis) {
  OpenWindow(AxisKind::Linear);
  CPrecisionMeasureDlg* page = window->MeasurePage();
  EXPECT_EQ(window->windowTitle(), "精度补偿");
  EXPECT_EQ(window->Tabs()->tabText(0), "精度测量");
  EXPECT_EQ(window->Tabs()->tabText(1), "精度补偿");
  EXPECT_EQ(drive.Registers().Get16(0x0500), 0);  // the unlock value was written
  ASSERT_TRUE(page->Scale().linearKnown);
  Type(page, 6626, "0");
  Type(page, 6628, "-1");  // made positive
  Type(page, 6629, "2.5");  // the span's fraction beyond whole intervals stays
  EXPECT_EQ(C<QLineEdit>(page, 6628)->text(), "1.00");
  EXPECT_EQ(C<QLineEdit>(page, 6629)->text(), "2.50");
  EXPECT_EQ(C<QLineEdit>(page, 6627)->text(), "3");
  Type(page, 6633, "0.5");
  Type(page, 6634, "50");
  Type(page, 6712, "0");
  Type(page, 6636, "0");
  C<QRadioButton>(page, 1132)->setChecked(true);

  ASSERT_TRUE(SwitchOn(page)) << LastText();
  EXPECT_EQ(C<QPushButton>(page, 6797)->text(), "使能OFF");
  EXPECT_EQ(drive.Registers().Get16(0x301E), 50);
  const QImage unlit = CPrecisionPage::StateLamp(false).toImage(), lit = CPrecisionPage::StateLamp(true).toImage();
  EXPECT_EQ(C<QLabel>(page, 6795)->pixmap().toImage(), unlit);
  C<QPushButton>(page, 6802)->click();
  ASSERT_TRUE(WaitFor([&] { return Said("回零完成"); }));
  // The drive's homed flag lights the homing state.
  EXPECT_TRUE(WaitFor([&] { return C<QLabel>(page, 6795)->pixmap().toImage() == lit; }));
  EXPECT_TRUE(C<QPushButton>(page, 6801)->isEnabled());
  EXPECT_TRUE(WaitFor([&] { return C<QLabel>(page, 6568)->text() == "0.0000"; }));
  Picture(window.get(), "precision_linear_measure.png");
  // The run diagram under the page's groups, drawn (its path colours), with
  // no transmission picture on the linear axis.
  auto* diagram = C<CPrecisionDiagram>(page, 1620);
  ASSERT_NE(diagram, nullptr);
  EXPECT_EQ(diagram->DiagramKind(), CPrecisionDiagram::kRunPath);
  EXPECT_TRUE(diagram->isVisible());
  EXPECT_GE(diagram->height(), diagram->minimumHeight());
  EXPECT_GE(Pixels(diagram, QColor(0, 150, 80)), 40) << "the forward path";
  EXPECT_GE(Pixels(diagram, QColor(200, 110, 0)), 40) << "the way back";
  EXPECT_EQ(C<CPrecisionDiagram>(page, 6835), nullptr);

  drive.ClearRequestLog();
  C<QPushButton>(page, 6801)->click();
  // The profile is written first, then the run is under way.
  ASSERT_TRUE(WaitFor([&] { return C<QPushButton>(page, 6801)->text() == "停止"; })) << LastText();
  EXPECT_FALSE(C<QLineEdit>(page, 6626)->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return Said("测量完成！"); }, 15000));
  EXPECT_EQ(C<QPushButton>(page, 6801)->text(), "开始");
  EXPECT_EQ(sim::MotionPosition(motion), 2000);  // at point 3, 2 mm
  EXPECT_EQ(C<QLabel>(page, 6807)->text(), "3");
  EXPECT_EQ(page->RunMode(), kIdle);
  // Start leg, overrun out and back, two intervals, overrun out and back.
  std::vector<uint32_t> lengths;
  for (const auto& r : drive.RequestLog())
    if (r.address == 0x3014 && r.function == 0x10 && r.values.size() == 2)
      lengths.push_back(drive.Registers().WordOrder() ? (r.values[1] << 16) | r.values[0] : (r.values[0] << 16) | r.values[1]);
  EXPECT_EQ(lengths, (std::vector<uint32_t>{0, 500, 500, 1000, 1000, 500, 500}));

  // Stop in the middle of a cyclic run: the move is halted, no leg follows.
  C<QRadioButton>(page, 6804)->setChecked(true);
  Type(page, 6640, "50");
  Type(page, 6636, "400");
  C<QPushButton>(page, 6801)->click();
  ASSERT_TRUE(WaitFor([&] { return C<QLabel>(page, 6807)->text().contains("->"); }));
  C<QPushButton>(page, 6801)->click();
  EXPECT_EQ(page->RunMode(), kIdle);
  ASSERT_TRUE(WaitFor([&] { return page->DriveIdle(); })) << "the run did not end";
  const size_t after = drive.RequestLog().size();
  QTest::qWait(500);
  size_t moves = 0;
  auto log = drive.RequestLog();
  for (size_t i = after; i < log.size(); ++i) moves += log[i].address == 0x3017 && !log[i].values.empty() && log[i].values[0] != 0;
  EXPECT_EQ(moves, 0u);

  // Servo off by the button; a drive fault while on switches the page off with a message.
  C<QPushButton>(page, 6797)->click();
  EXPECT_FALSE(page->ServoIsOn());
  EXPECT_TRUE(WaitFor([&] { return drive.Registers().Get16(0x3000) == 40; }));  // after the click, on the queue
  ASSERT_TRUE(SwitchOn(page)) << LastText();
  sim::RaiseFault(drive.Registers(), 0x00000E10);
  ASSERT_TRUE(WaitFor([&] { return !page->ServoIsOn(); }));
  EXPECT_TRUE(Said("设备故障，已停止运行"));
}

// The program's checks before the servo goes on read the drive on the
// page's queue, never on the window's thread, which goes on answering while
// they take their time; the page then shows a refusal's message, or asks
// about a pole still to be identified (a yes opens the program's
// identification). Nothing is written and the servo stays off.
TEST_F(PrecisionWindowTest, ServoChecksReadOnThePagesQueueAndTheirMessageFollows) {
  struct Case {
    int state;
    bool poleUnidentified;
    int answer;
    const char* text;
    int opened;
  };
  const Case cases[] = {{0, false, CPrompt::kIdOk, "设备通信已断开！", 0},
                        {2, false, CPrompt::kIdOk, "设备使能冲突！", 0},
                        {3, false, CPrompt::kIdOk, "设备故障！", 0},
                        {4, false, CPrompt::kIdOk, "设备未准备好！", 0},
                        {1, true, CPrompt::kIdNo, "未进行磁极辨识，是否进入磁极辨识界面", 0},
                        {1, true, CPrompt::kIdYes, "未进行磁极辨识，是否进入磁极辨识界面", 1}};
  auto checks = std::make_shared<Case>();
  std::atomic<int> onWindowThread{0}, reads{0};
  int opened = 0;
  OpenWindow(AxisKind::Linear, [&](PrecisionTarget& t) {
    const auto read = [&](int ms) {
      onWindowThread += QThread::currentThread() == qApp->thread();
      ++reads;
      QThread::msleep(ms);  // a drive taking its time to answer
    };
    t.servoState = [checks, read] {
      read(400);
      return checks->state;
    };
    t.poleUnidentified = [checks, read] {
      read(400);
      return checks->poleUnidentified;
    };
    t.openPoleIdentification = [&] { ++opened; };
  });
  CPrecisionMeasureDlg* page = window->MeasurePage();
  auto* servo = C<QPushButton>(page, 6797);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + std::string(c.answer == CPrompt::kIdYes ? " (yes)" : ""));
    *checks = c;
    opened = 0;
    reads = 0;
    prompt.shown.clear();
    prompt.answers = {c.answer};
    drive.ClearRequestLog();
    const qint64 stall = twtest::LongestStallMs([&] { servo->click(); },
                                                [&] { return !prompt.shown.empty() && servo->isEnabled(); }, 8000);
    ASSERT_EQ(prompt.shown.size(), 1u) << LastText();
    EXPECT_EQ(LastText(), c.text);
    EXPECT_EQ(reads, c.poleUnidentified ? 2 : 1);
    EXPECT_LT(stall, 50) << "the window's thread waited for the checks";
    EXPECT_EQ(opened, c.opened);
    ASSERT_TRUE(WaitFor([&] { return page->DriveIdle(); }));
    EXPECT_FALSE(page->ServoIsOn());
    EXPECT_EQ(servo->text(), "使能ON");
    EXPECT_EQ(Writes(), 0u);
  }
  EXPECT_EQ(onWindowThread, 0);
  // Passed: the servo goes on after them.
  *checks = {1, false, CPrompt::kIdOk, "", 0};
  ASSERT_TRUE(SwitchOn(page)) << LastText();
}

TEST_F(PrecisionWindowTest, BallScrewLaserFileDownloadUploadAndSwitch) {
  OpenWindow(AxisKind::BallScrew);
  window->Tabs()->setCurrentIndex(1);
  CPrecisionCompensateDialog* page = window->CompensatePage();
  // Before any download the drive gives its factory table: both runs of 11 points.
  C<QPushButton>(page, 6630)->click();
  ASSERT_TRUE(WaitFor([&] { return Said("上传补偿参数成功！"); })) << LastText();
  EXPECT_EQ(page->Table().rows.size(), 22u);
  EXPECT_EQ(page->List()->rowCount(), 22);
  prompt.shown.clear();
  std::string text = "Targets\n";
  for (int i = 0; i < 11; ++i) text += std::to_string(-100 + 20 * i) + " ";
  text += "\nFlags\nRun Target Data\n";
  for (int i = 0; i < 11; ++i) text += "1 " + std::to_string(i + 1) + " " + std::to_string(i * 0.8 - 3) + "\n";
  for (int i = 0; i < 11; ++i) text += "1 " + std::to_string(11 - i) + " " + std::to_string((10 - i) * 0.8 - 5) + "\n";
  const std::string path = dir.File("laser.rtl");
  std::ofstream(path) << text;
  // A file without rows says why nothing was read.
  const std::string empty = dir.File("empty.rtl");
  std::ofstream(empty) << "Targets\nFlags\n";
  page->chooseOpenFile = [&] { return QString::fromStdString(empty); };
  C<QPushButton>(page, 6703)->click();
  EXPECT_TRUE(Said(QStringLiteral("加载文件失败：") + QString::fromStdString(empty) +
                   QStringLiteral("\n“Targets”段中没有目标位置")))
      << LastText();
  EXPECT_EQ(page->List()->rowCount(), 22) << "a refused file leaves the table as it was";
  page->chooseOpenFile = [&] { return QString::fromStdString(path); };
  C<QPushButton>(page, 6703)->click();
  EXPECT_EQ(page->List()->rowCount(), 22);
  ASSERT_EQ(page->Chart()->AllSeries().size(), 2);
  EXPECT_EQ(page->Chart()->AllSeries()[0].points.size(), 11);
  EXPECT_EQ(page->Chart()->AllSeries()[1].points.size(), 11);
  EXPECT_EQ(C<QLineEdit>(page, 6627)->text(), "11");
  EXPECT_EQ(C<QLineEdit>(page, 6628)->text(), "20.00");
  EXPECT_EQ(C<QLineEdit>(page, 6629)->text(), "2.00");  // mean difference of the curves
  Picture(window.get(), "precision_ballscrew_compensate.png");

  C<QPushButton>(page, 6623)->click();
  ASSERT_TRUE(WaitFor([&] { return Said("下载补偿参数成功，软件将执行复位操作！"); })) << LastText();
  EXPECT_TRUE(WaitFor([&] { return drive.Registers().Get16(0x2004) == 1; }));  // the reset, after the message
  EXPECT_EQ(drive.Registers().Get16(0x1A52), 200);
  EXPECT_EQ(static_cast<int16_t>(sim::CompensationWord(drive.Registers(), 11)), -500);  // reverse at -100
  const auto before = page->Table().rows;
  page->chooseOpenFile = [] { return QString(); };
  ASSERT_TRUE(WaitFor([&] { return C<QPushButton>(page, 6630)->isEnabled() && page->DriveIdle(); }));
  C<QPushButton>(page, 6630)->click();
  ASSERT_TRUE(WaitFor([&] { return Said("上传补偿参数成功！"); })) << LastText();
  ASSERT_EQ(page->Table().rows.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(page->Table().rows[i].compensation, before[i].compensation, 0.005);

  // Both selections "none": 0 goes to the drive, the box stays checked and
  // the selections locked.
  ClickSwitch(page, 6270);
  EXPECT_TRUE(C<QCheckBox>(page, 6270)->isChecked());
  EXPECT_FALSE(C<QComboBox>(page, 6350)->isEnabled());
  EXPECT_EQ(drive.Registers().Get16(0x1A48), 0);
  ClickSwitch(page, 6270);
  C<QComboBox>(page, 6350)->setCurrentIndex(2);
  ClickSwitch(page, 6270);
  EXPECT_EQ(drive.Registers().Get16(0x1A48), 4);
  ASSERT_TRUE(WaitFor([&] { return page->CompensationLampOn(); }));
  ASSERT_TRUE(WaitFor([&] { return C<QLineEdit>(page, 6638)->text() != "--"; }));
  // Unchecking while the drive does not answer keeps it checked.
  drive.GetFaults().DropReplies();
  ClickSwitch(page, 6270);
  EXPECT_TRUE(C<QCheckBox>(page, 6270)->isChecked());
  EXPECT_TRUE(Said("设备不在线"));
  drive.GetFaults().Clear();
  Picture(window.get(), "precision_ballscrew_compensate_on.png");
  window->Tabs()->setCurrentIndex(0);
  Picture(window.get(), "precision_ballscrew_measure.png");
}

TEST_F(PrecisionWindowTest, BallScrewLoadTravelMustMatchTheDriveAndRotaryPages) {
  OpenWindow(AxisKind::BallScrew);
  CPrecisionMeasureDlg* page = window->MeasurePage();
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_TRUE(WaitFor([&] { return C<QLabel>(page, 6622)->text() == "mm/s [1, 500]"; }))
      << C<QLabel>(page, 6622)->text().toStdString();
  EXPECT_EQ(C<QLabel>(page, 6811)->text(), "ms [0, 600]");
  C<QLineEdit>(page, 6368)->setText("5");
  C<QLineEdit>(page, 6836)->setText("0");  // a gear term of 0 is no ratio
  C<QLineEdit>(page, 6837)->setText("2");
  EXPECT_EQ(C<QLineEdit>(page, 6838)->text(), "10.00");
  C<QLineEdit>(page, 6838)->setText("4.1");
  EXPECT_FALSE(SwitchOn(page));
  EXPECT_TRUE(Said("电机旋转一圈负载移动距离与伺服当前值不同，\n请点击“写入”按钮将设定值下载至伺服。"));
  auto* units = C<CPrecisionDiagram>(page, 6835);
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->DiagramKind(), CPrecisionDiagram::kTransmission);
  EXPECT_TRUE(units->isVisible());
  EXPECT_GE(Pixels(units, QColor(250, 236, 210)), 100) << "the gear pair";
  C<QPushButton>(page, 6559)->click();
  EXPECT_TRUE(WaitFor([&] { return Said("下载成功"); })) << LastText();
  EXPECT_EQ(drive.Registers().Get16(0x1A51), 410);
  EXPECT_EQ(C<QLineEdit>(page, 6838)->text(), "4.10");
  Type(page, 6634, "20");
  EXPECT_TRUE(SwitchOn(page)) << LastText();
  // The close writes go out after the window: with each reply 150 ms late,
  // the last of the four has not reached the drive when the window is gone
  // (judged against the drive, not the clock of a loaded machine).
  drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
  window.reset();
  EXPECT_NE(drive.Registers().Get16(0x3000), 40) << "the close waited for its writes";
  ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
  drive.GetFaults().Clear();
  EXPECT_EQ(drive.Registers().Get16(0x3008), 0);
  EXPECT_EQ(drive.Registers().Get16(0x3000), 40);

  OpenWindow(AxisKind::Rotary);
  EXPECT_EQ(window->MeasurePage()->findChild<QLineEdit*>("c6629")->text(), "360.00");
  Picture(window.get(), "precision_rotary_measure.png");
  window->Tabs()->setCurrentIndex(1);
  Picture(window.get(), "precision_rotary_compensate.png");
}

// A second click of a button whose drive commands are under way starts
// nothing: the button takes no click until they have ended. Replies come
// 40 ms late, so the first click's commands are surely under way at the
// second; each command reaches the drive once, and the button takes clicks
// again afterwards.
TEST_F(PrecisionWindowTest, ASecondClickWhileItsCommandsRunStartsNothing) {
  OpenWindow(AxisKind::BallScrew);
  CPrecisionMeasureDlg* measure = window->MeasurePage();
  CPrecisionCompensateDialog* compensate = window->CompensatePage();
  struct Case {
    const char* name;
    QWidget* page;
    int button;
    uint8_t function;  // the request that marks the command
    uint16_t reg;
  };
  // In this order: the table uploaded is the one downloaded, the servo goes
  // on last (the transfers refuse a switched-on servo).
  const Case cases[] = {
      {"写入", measure, 6559, 0x06, 0x1A51},      {"上传", compensate, 6630, 0x03, 0x1A49},
      {"下载", compensate, 6623, 0x06, 0x1A49},   {"激活矫正", compensate, 6270, 0x06, 0x1A48},
      {"使能ON", measure, 6797, 0x06, 0x3008},
  };
  for (const Case& c : cases) {
    window->Tabs()->setCurrentWidget(c.page);
    auto* button = C<QAbstractButton>(c.page, c.button);
    ASSERT_TRUE(WaitFor([&] { return button->isEnabled(); })) << c.name;
    drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(40));
    drive.ClearRequestLog();
    const size_t told = prompt.shown.size();
    const QPoint at(8, button->height() / 2);  // inside a check box's box too
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
    EXPECT_FALSE(button->isEnabled()) << c.name << ": takes clicks while its commands run";
    QTest::qWait(20);
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
    const auto idle = [&] {
      return button->isEnabled() && static_cast<CPrecisionPage*>(c.page)->DriveIdle();
    };
    ASSERT_TRUE(WaitFor(idle, 15000)) << c.name << ": its commands did not end";
    drive.GetFaults().Clear();
    EXPECT_EQ(Requests(c.function, c.reg).size(), 1u) << c.name;
    EXPECT_EQ(prompt.shown.size(), told + (c.button == 6797 || c.button == 6270 ? 0 : 1))
        << c.name << " " << LastText();
  }
  EXPECT_TRUE(measure->ServoIsOn()) << LastText();
  EXPECT_TRUE(C<QCheckBox>(compensate, 6270)->isChecked());
}

// The measuring settings go to Correct.ini when the window closes; one that
// cannot be written (a folder in its place) is told with the file and why.
TEST_F(PrecisionWindowTest, ACorrectIniThatCannotBeWrittenIsToldWhenTheWindowCloses) {
  OpenWindow(AxisKind::Linear);
  ASSERT_EQ(::mkdir(dir.File("Correct.ini").c_str(), 0755), 0);
  std::vector<std::string> texts;
  dataprompt::SetHandler([&](void*, const std::string& t, unsigned) {
    texts.push_back(t);
    return int(dataprompt::kIdOk);
  });
  window.reset();
  dataprompt::SetHandler({});
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "无法写入设置文件：" + dir.File("Correct.ini") + "（该位置是一个文件夹）");
}
