// The multi-segment position task dialog against the simulated drive: the
// download's 68 writes in order, the start, the keep-alive alternation and
// the running segment, the stops, the refusals before anything is written
// and the task files through the dialog.
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "CMultiMotionTaskSettingDlg.h"
#include "CControlServices.h"
#include "CPositionTaskEditor.h"
#include "FreezeRow.h"
#include "MotionDialogFixture.h"
#include "ParamWindowServices.h"
#include "TapTable.h"
#include "TaskSequence.h"
#include "TempDir.h"
#include "TimedPrompt.h"
#include "WriteNotingDrive.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class TaskDialogTest : public MotionDialogFixture {
 protected:
  void SetUp() override {
    MotionDialogFixture::SetUp();
    sim::TaskOptions o;
    o.watchdogMs = 3000;  // a busy machine does not trip it; the test below checks the alternation
    o.segmentMs = 150;
    m_task = sim::InstallTaskSequence(m_sim.Registers(), o, m_motion);
    m_sim.Registers().Set32(0x0105, 1048576);
    m_sim.Registers().Set32(0x1303, 1048576);
    m_sim.Registers().Set32(0x1305, 10000);
    m_sim.Registers().Set16(0x0011, 3000);
  }
  void TearDown() override {
    m_dlg.reset();
    CControlServices::SetInstance(nullptr);
    ParamWindowServices::Reset();
    MotionDialogFixture::TearDown();
  }
  CMultiMotionTaskSettingDlg* Open() {
    m_dlg = std::make_unique<CMultiMotionTaskSettingDlg>(m_target, MotionForm::kSerial);
    m_dlg->resize(1000, 700);
    m_dlg->show();
    EXPECT_TRUE(WaitFor([&] { return m_dlg->OpeningValues().maxSpeed == 3000; }));
    return m_dlg.get();
  }
  QPushButton* Button(int id) const {
    QWidget* w = m_dlg->Control(id);
    if (!w) w = m_dlg->Editor()->Control(id);
    return qobject_cast<QPushButton*>(w);
  }
  // The port reopened at the line's baud rate, the drive pacing its replies.
  void UseLine(const taptable::Line& line) {
    ClosePort(&m_oper);
    ASSERT_EQ(1, OpenComPort(kPort, &m_master, line.baud, 0, 2));
    taptable::PaceLike(m_sim, line);
  }
  // The run's stop on the drive and in the window: 0x302F back at 0, the
  // task and the axis still (the drive's task moved on to now first), the
  // run button showing 运行 with the table's controls usable again.
  void ExpectRunStopped(CMultiMotionTaskSettingDlg* dlg, const std::string& what) {
    taptable::ExpectStopped(m_sim, m_motion, [&] { return dlg->DriveIdle(); }, 0x302F, 0, what);
    std::vector<uint16_t> out;
    const int32_t at = sim::MotionPosition(m_motion);
    QTest::qWait(100);
    m_sim.Registers().ReadWords(0x175C, 1, out);
    EXPECT_FALSE(sim::TaskRunning(m_task)) << what;
    EXPECT_EQ(sim::MotionPosition(m_motion), at) << what << ": the task moved the axis after its stop";
    EXPECT_FALSE(dlg->Running()) << what;
    EXPECT_EQ(Button(CMultiMotionTaskSettingDlg::IDC_RUN)->text(), U("运行")) << what;
    EXPECT_TRUE(WaitFor([&] { return Button(CPositionTaskEditor::IDC_APPLY)->isEnabled(); }, 1000)) << what;
  }
  // The run button clicked, and clicked again (the stop) holdMs later, or
  // as soon as the download's first write has reached the drive: the second
  // click comes from a timer, so it also lands while the first click's
  // checks are still being waited for.
  void RunThenStop(int holdMs) {
    QPushButton* run = Button(CMultiMotionTaskSettingDlg::IDC_RUN);
    const size_t before = m_sim.RequestLog().size();
    QTimer timer;
    timer.setSingleShot(holdMs != taptable::kInFlight);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (holdMs == taptable::kInFlight) {
        const auto log = m_sim.RequestLog();
        bool seen = false;
        for (size_t i = before; i < log.size() && !seen; ++i) seen = log[i].address == 0x170C && log[i].function == 0x10;
        if (!seen) return;
        timer.stop();
      }
      m_stopAt = std::chrono::steady_clock::now();
      run->click();
    });
    timer.start(holdMs == taptable::kInFlight ? 2 : holdMs);
    run->click();
    ASSERT_TRUE(WaitFor([&] { return !timer.isActive(); }, 8000));
  }
  // Milliseconds from the stop's click to the last 0x302F := 0 on the wire
  // (the stop's; -1 when there is none after the click).
  long StopLatency() const {
    long out = -1;
    for (const auto& r : m_sim.RequestLog())
      if (r.time >= m_stopAt && r.function == 0x06 && r.address == 0x302F && !r.values.empty() && r.values[0] == 0)
        out = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(r.time - m_stopAt).count());
    return out;
  }
  // A cyclic task over segments 1 to 3, so that only a stop ends it.
  void CyclicTask(CMultiMotionTaskSettingDlg* dlg) {
    dlg->Editor()->Combo(CPositionTaskEditor::IDC_MODE)->setCurrentIndex(1);
    dlg->Editor()->Combo(CPositionTaskEditor::IDC_END)->setCurrentIndex(2);
  }
  // The bound of a stop's way to the wire: the request in flight and the
  // stop's own, with room for a loaded test machine.
  static constexpr long kStopBoundMs = 450;

  std::shared_ptr<sim::TaskSequence> m_task;
  std::unique_ptr<WriteNotingDrive> m_noting;  // outlives the window and its close writes
  std::unique_ptr<CMultiMotionTaskSettingDlg> m_dlg;
  std::chrono::steady_clock::time_point m_stopAt;
};

TEST_F(TaskDialogTest, RunDownloadsTheTableStartsAndKeepsTheTaskAlive) {
  CMultiMotionTaskSettingDlg* dlg = Open();
  CPositionTaskEditor* ed = dlg->Editor();
  EXPECT_EQ(ed->Control(CPositionTaskEditor::IDC_SPEED_RANGE)->property("text").toString(), "rpm [1, 3000]");
  // Segment 2 edited: 2000 counts at 100 rpm, 800 ms becomes 500 when the speed leaves.
  ed->Combo(CPositionTaskEditor::IDC_SEGMENT)->setCurrentIndex(1);
  SetEdit(ed->Edit(CPositionTaskEditor::IDC_DISTANCE), "-2000");
  SetEdit(ed->Edit(CPositionTaskEditor::IDC_SPEED), "100");
  SetEdit(ed->Edit(CPositionTaskEditor::IDC_ACC), "800");
  emit ed->Edit(CPositionTaskEditor::IDC_SPEED)->editingFinished();
  EXPECT_EQ(ed->Edit(CPositionTaskEditor::IDC_ACC)->text(), "500");
  Click(Button(CPositionTaskEditor::IDC_APPLY));
  EXPECT_EQ(ed->Segments()[1].distance, -2000);
  ed->Combo(CPositionTaskEditor::IDC_END)->setCurrentIndex(2);
  EXPECT_EQ(ed->Segments()[2].inRange, 1);
  EXPECT_EQ(ed->Segments()[3].inRange, 0);
  Click(dlg->Control(CMultiMotionTaskSettingDlg::IDC_TRAVEL));
  EXPECT_EQ(dlg->Text(CMultiMotionTaskSettingDlg::IDC_TRAVEL_VALUE), "0.20");
  SavePicture(dlg, "task-dialog.png");

  m_sim.ClearRequestLog();
  Click(Button(CMultiMotionTaskSettingDlg::IDC_RUN));
  ASSERT_TRUE(dlg->Running());
  const auto all = Writes();
  std::vector<std::pair<uint16_t, uint32_t>> table;
  for (const auto& w : all)
    if (w.first >= 0x1700 && w.first <= 0x175B) table.push_back(w);
  ASSERT_EQ(table.size(), 68u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(table[4 * i].first, 0x170C + 5 * i);
    EXPECT_EQ(table[4 * i + 3].first, 0x1710 + 5 * i);
  }
  EXPECT_EQ(table[4].second, static_cast<uint32_t>(-2000));
  EXPECT_EQ(table[6].second, 5000u) << "500 ms at 100 rpm";
  EXPECT_EQ(table[66], (std::pair<uint16_t, uint32_t>{0x1701, 3}));
  const auto run = WritesTo({0x302F});
  ASSERT_GE(run.size(), 2u);
  EXPECT_EQ(run[0].second, 0u);
  EXPECT_EQ(run[1].second, 90u);
  // The drive runs segments 1 to 3; the dialog shows them and the row icon follows.
  ASSERT_TRUE(WaitFor([&] { return dlg->Text(CMultiMotionTaskSettingDlg::IDC_CURRENT) == "2"; }));
  EXPECT_EQ(ed->CurrentSegment(), 2);
  ASSERT_TRUE(WaitFor([&] { return sim::TaskKeepAlives(m_task) >= 5; }));
  EXPECT_EQ(sim::TaskKeepAliveRepeats(m_task), 0) << "0xC35A and 0x035A by turns";
  EXPECT_EQ(sim::TaskWatchdogTrips(m_task), 0);
  EXPECT_FALSE(Button(CPositionTaskEditor::IDC_APPLY)->isEnabled());

  Click(Button(CMultiMotionTaskSettingDlg::IDC_RUN));
  EXPECT_FALSE(dlg->Running());
  EXPECT_FALSE(sim::TaskRunning(m_task));
  EXPECT_EQ(WritesTo({0x302F}).back().second, 0u);
  EXPECT_TRUE(Button(CPositionTaskEditor::IDC_APPLY)->isEnabled());
  EXPECT_EQ(Button(CMultiMotionTaskSettingDlg::IDC_RUN)->text(), U("运行"));

  // A second run goes on with the turn where the first left it.
  const int before = sim::TaskKeepAlives(m_task);
  Click(Button(CMultiMotionTaskSettingDlg::IDC_RUN));
  ASSERT_TRUE(WaitFor([&] { return sim::TaskKeepAlives(m_task) >= before + 2; }));
  Click(Button(CMultiMotionTaskSettingDlg::IDC_RUN));
  EXPECT_EQ(sim::TaskRunsStarted(m_task), 2);
}

TEST_F(TaskDialogTest, WithoutTheKeepAliveTheDriveStopsTheTask) {
  sim::RegisterMap map;
  sim::TaskOptions o;
  o.watchdogMs = 200;
  auto seq = sim::InstallTaskSequence(map, o);
  map.WriteWords(0x1701, {4}, 0x06);
  map.WriteWords(0x302F, {0}, 0x06);
  map.WriteWords(0x302F, {90}, 0x06);
  EXPECT_NE(map.WriteWords(0x302F, {90}, 0x06), 0) << "a start without the stop before it is refused";
  std::vector<uint16_t> out;
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    map.WriteWords(0x302F, {static_cast<uint16_t>(i % 2 ? 0x035A : 0xC35A)}, 0x06);
  }
  EXPECT_TRUE(sim::TaskRunning(seq));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  map.ReadWords(0x175C, 1, out);
  EXPECT_FALSE(sim::TaskRunning(seq));
  EXPECT_EQ(sim::TaskWatchdogTrips(seq), 1);
}

TEST_F(TaskDialogTest, StopsOfTheWorkerAndRefusalsBeforeAnyWrite) {
  CMultiMotionTaskSettingDlg* dlg = Open();
  CPositionTaskEditor* ed = dlg->Editor();
  // A fault while running ends the run on the dialog's side without a stop write.
  Click(Button(CMultiMotionTaskSettingDlg::IDC_RUN));
  ASSERT_TRUE(dlg->Running());
  sim::RaiseFault(m_sim.Registers(), 0x00000E10);
  ASSERT_TRUE(WaitFor([&] { return LastText() == U("设备故障"); }));
  EXPECT_FALSE(dlg->Running());
  EXPECT_TRUE(Button(CPositionTaskEditor::IDC_APPLY)->isEnabled());
  ClearStops();

  // End before start, a speed of 0 from a file: refused, nothing written.
  ed->Combo(CPositionTaskEditor::IDC_START)->setCurrentIndex(3);
  ed->Combo(CPositionTaskEditor::IDC_END)->setCurrentIndex(1);
  m_sim.ClearRequestLog();
  Click(Button(CMultiMotionTaskSettingDlg::IDC_RUN));
  EXPECT_EQ(LastText(), U("终止段必须大于起始段"));
  EXPECT_TRUE(WritesTo({0x302F, 0x170C, 0x1700}).empty());
  ed->Combo(CPositionTaskEditor::IDC_START)->setCurrentIndex(0);
  ed->Segments()[4].speed = 0;
  Click(Button(CMultiMotionTaskSettingDlg::IDC_RUN));
  EXPECT_EQ(LastText(), U("参数[P1734]超出设定范围[1, 3000]"));
  EXPECT_TRUE(WritesTo({0x302F, 0x170C}).empty());
  EXPECT_FALSE(dlg->Running());

  // The editor's checks.
  SetEdit(ed->Edit(CPositionTaskEditor::IDC_DISTANCE), "-1073741824");
  Click(Button(CPositionTaskEditor::IDC_APPLY));
  EXPECT_EQ(LastText(), U("移动距离超限[-(2^30-1), 2^30]"));
  SetEdit(ed->Edit(CPositionTaskEditor::IDC_DISTANCE), "12x");
  Click(Button(CPositionTaskEditor::IDC_APPLY));
  EXPECT_EQ(LastText(), U("请输入一个整数。"));
}

// The run button clicked and clicked again as users click, on a slow and a
// fast line with replies paced to the line time and with replies 60 ms
// late: while the checks, the download or the start are still going out,
// and once the task runs. The drive's task ends stopped every time, the
// stop goes out within a request or two of its click, and the window shows
// a stopped run.
TEST_F(TaskDialogTest, ARunStoppedAtEveryTapEndsWithTheTaskStopped) {
  for (const taptable::Line& line : taptable::kLines) {
    UseLine(line);
    CMultiMotionTaskSettingDlg* dlg = Open();
    CyclicTask(dlg);
    for (int tap : taptable::kTaps) {
      const std::string what = taptable::Case(line, tap);
      m_prompt.shown.clear();
      RunThenStop(tap);
      ExpectRunStopped(dlg, what);
      const long latency = StopLatency();
      EXPECT_GE(latency, 0) << what << ": no stop after the click";
      EXPECT_LT(latency, kStopBoundMs) << what;
      EXPECT_TRUE(LastText().isEmpty()) << what << ": " << LastText().toStdString();
    }
    // Once the task runs and moves the axis.
    QPushButton* run = Button(CMultiMotionTaskSettingDlg::IDC_RUN);
    const int32_t from = sim::MotionPosition(m_motion);
    run->click();
    ASSERT_TRUE(WaitFor([&] { return sim::TaskRunning(m_task) && dlg->Text(CMultiMotionTaskSettingDlg::IDC_CURRENT) == "2"; }, 15000))
        << line.name << " " << LastText().toStdString();
    EXPECT_NE(sim::MotionPosition(m_motion), from) << line.name << ": the task did not move the axis";
    m_stopAt = std::chrono::steady_clock::now();
    run->click();
    ExpectRunStopped(dlg, std::string(line.name) + ", a running task");
    EXPECT_GE(StopLatency(), 0) << line.name;
    EXPECT_LT(StopLatency(), kStopBoundMs) << line.name;
    EXPECT_TRUE(LastText().isEmpty()) << LastText().toStdString();
    m_dlg.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  }
}

// The run's stop clicked inside a drive freeze while a cyclic task moves the
// axis (StopInAFreeze of FreezeRow.h): 0x302F at 0 and the task and axis
// still once the drive answers again; a stop the drive did not take is told
// within about a second and stays owed until it does.
TEST_F(TaskDialogTest, AStopInADriveFreezeEndsConfirmedOrToldAndOwed) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("task window 停止", line, freezeMs);
      SCOPED_TRACE(what);
      UseLine(line);
      prompt.shown.clear();
      prompt.at.clear();
      CMultiMotionTaskSettingDlg* dlg = Open();
      CyclicTask(dlg);
      QPushButton* run = Button(CMultiMotionTaskSettingDlg::IDC_RUN);
      const int32_t from = sim::MotionPosition(m_motion);
      run->click();
      ASSERT_TRUE(WaitFor([&] { return sim::TaskRunning(m_task) && sim::MotionPosition(m_motion) != from; }, 15000))
          << (prompt.shown.empty() ? std::string() : prompt.shown.back().text.toStdString());
      taptable::StopInAFreeze({what, &m_sim, &prompt, run, dlg, {{0x302F, 0}}, "下载参数失败，请检查通信是否正常。"},
                              freezeMs);
      const int32_t at = sim::MotionPosition(m_motion);
      QTest::qWait(300);
      EXPECT_FALSE(sim::TaskRunning(m_task));
      EXPECT_EQ(sim::MotionPosition(m_motion), at) << "the task moved the axis after its stop";
      EXPECT_FALSE(dlg->Running());
      m_dlg.reset();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    }
}

// The adapter pulled (the pty's master closed) while the task runs and
// moves the axis: the window finds the link lost through its own reads, tries
// the task's stop first and tells the user within about a second.
TEST_F(TaskDialogTest, ALineCutWhileTheTaskRunsTriesTheStopBeforeTheMessage) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  m_noting = std::make_unique<WriteNotingDrive>(m_oper);
  m_target.drive = m_noting.get();
  CMultiMotionTaskSettingDlg* dlg = Open();
  CyclicTask(dlg);
  Button(CMultiMotionTaskSettingDlg::IDC_RUN)->click();
  ASSERT_TRUE(WaitFor([&] { return sim::TaskRunning(m_task) && dlg->Text(CMultiMotionTaskSettingDlg::IDC_CURRENT) == "2"; }, 15000));
  ASSERT_TRUE(prompt.shown.empty()) << prompt.shown.back().text.toStdString();
  const auto cut = std::chrono::steady_clock::now();
  m_sim.Unplug();
  ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); }, 5000));
  const auto told = prompt.at.front();
  const QString text = prompt.shown.front().text;
  EXPECT_TRUE(text == U("通信已断开") || text == U("下载参数失败，请检查通信是否正常")) << text.toStdString();
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(told - cut).count(), 1200);
  bool tried = false;
  for (const auto& t : m_noting->Writes())
    if (t.at > cut && t.reg == 0x302F && t.value == 0) tried = tried || t.at < told;
  EXPECT_TRUE(tried) << "the task's stop was not tried before the message";
  EXPECT_FALSE(dlg->Running());
  EXPECT_EQ(Button(CMultiMotionTaskSettingDlg::IDC_RUN)->text(), U("运行"));
  EXPECT_EQ(prompt.shown.size(), 1u);
  m_dlg.reset();
  EXPECT_TRUE(CDriveCommands::DrainReleased(5000));
}

// The stop clicked while other work of the window runs (the offline run's
// switch being written): it is not refused, the task ends stopped, and the
// other work is done too.
TEST_F(TaskDialogTest, AStopWhileOtherWorkRunsIsNotRefused) {
  struct WithOfflineRun : CControlServices {
    bool FindParameter(const std::string& code, CDBPARAMETER& out) const override {
      out = CDBPARAMETER();
      return code == "P0554";
    }
  } services;
  CControlServices::SetInstance(&services);
  m_sim.Registers().Set16(0x0536, 1);
  m_target.readParam = [this](const std::string& code, double& v) {
    uint32_t raw = 0;
    if (code != "P0554" || !m_oper.ReadRegister16(0x0536, raw, 10)) return false;
    v = raw;
    return true;
  };
  m_target.writeParam = [this](const std::string& code, double v) {
    return code == "P0554" && m_oper.WriteRegister16(0x0536, static_cast<uint32_t>(v), 10) != 0;
  };
  for (const taptable::Line& line : taptable::kLines) {
    UseLine(line);
    CMultiMotionTaskSettingDlg* dlg = Open();
    ASSERT_TRUE(dlg->OfflineSupported());
    CyclicTask(dlg);
    auto* offline = dlg->ControlAs<QCheckBox>(CMultiMotionTaskSettingDlg::IDC_OFFLINE);
    Click(Button(CMultiMotionTaskSettingDlg::IDC_RUN));
    ASSERT_TRUE(WaitFor([&] { return sim::TaskRunning(m_task); }, 15000)) << line.name;
    // The stop comes while the offline switch's write is waited for.
    QTimer::singleShot(5, [&] {
      m_stopAt = std::chrono::steady_clock::now();
      Button(CMultiMotionTaskSettingDlg::IDC_RUN)->click();
    });
    offline->click();
    ExpectRunStopped(dlg, line.name);
    EXPECT_GE(StopLatency(), 0) << line.name << ": the stop was refused";
    EXPECT_LT(StopLatency(), kStopBoundMs) << line.name;
    EXPECT_EQ(m_sim.Registers().Get16(0x0536), 65535) << line.name;
    EXPECT_TRUE(offline->isChecked()) << line.name;
    offline->click();
    Settle(dlg);
    EXPECT_EQ(m_sim.Registers().Get16(0x0536), 1) << line.name;
    m_dlg.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  }
}

TEST_F(TaskDialogTest, TaskFilesRoundTripThroughTheDialog) {
  TempDir dir;
  CMultiMotionTaskSettingDlg* dlg = Open();
  CPositionTaskEditor* ed = dlg->Editor();
  ed->Segments()[0].distance = 777;
  ed->Segments()[2].waitTime = 99;
  ed->Combo(CPositionTaskEditor::IDC_MODE)->setCurrentIndex(1);
  ed->Combo(CPositionTaskEditor::IDC_END)->setCurrentIndex(4);
  const QString path = QString::fromStdString(dir.File("round"));
  ParamWindowServices::Instance().saveFile = [&](QWidget*, const QString&, const QString&, const QString&,
                                                 const QString&) { return path; };
  Click(Button(CPositionTaskEditor::IDC_SAVE));
  ParamWindowServices::Instance().openFile = [&](QWidget*, const QString&, const QString&, const QString&) {
    return path + ".multitask";
  };
  m_dlg.reset();
  dlg = Open();
  ed = dlg->Editor();
  Click(Button(CPositionTaskEditor::IDC_OPEN));
  EXPECT_EQ(ed->Segments()[0].distance, 777);
  EXPECT_EQ(ed->Segments()[2].waitTime, 99);
  EXPECT_EQ(ed->Combo(CPositionTaskEditor::IDC_MODE)->currentIndex(), 1);
  EXPECT_EQ(ed->Combo(CPositionTaskEditor::IDC_END)->currentIndex(), 4);
  EXPECT_EQ(ed->Segments()[4].inRange, 1);
  // An unreadable file, or one cut short: a message, and the dialog keeps
  // its run settings, end segment and rows.
  std::string cut;
  {
    std::ifstream in((path + ".multitask").toStdString(), std::ios::binary);
    cut.assign(std::istreambuf_iterator<char>(in), {});
    cut.resize(cut.size() / 2);
    std::ofstream(dir.File("cut.multitask"), std::ios::binary) << cut;
  }
  for (const char* name : {"missing.multitask", "cut.multitask"}) {
    SCOPED_TRACE(name);
    ParamWindowServices::Instance().openFile = [&](QWidget*, const QString&, const QString&, const QString&) {
      return QString::fromStdString(dir.File(name));
    };
    Click(Button(CPositionTaskEditor::IDC_OPEN));
    EXPECT_EQ(ed->Combo(CPositionTaskEditor::IDC_MODE)->currentIndex(), 1);
    EXPECT_EQ(ed->Combo(CPositionTaskEditor::IDC_END)->currentIndex(), 4);
    EXPECT_EQ(ed->Segments()[0].distance, 777);
    EXPECT_EQ(ed->Segments()[4].inRange, 1);
    EXPECT_TRUE(LastText().startsWith(U("无法读取任务文件")));
  }
  // Closing without the offline run stops the drive's task.
  m_sim.ClearRequestLog();
  Close(dlg);
  EXPECT_EQ(WritesTo({0x302F}), (motiontest::Writes{{0x302F, 0}}));
}

}  // namespace

namespace {

// The opening read and the table read with replies 150 ms late: the segment
// editor (and the offline box) take no typing until the values are in, and
// what the reads fill is not overwritten by what was typed meanwhile.
TEST_F(TaskDialogTest, TheEditorTakesNoInputWhileItsReadsAreOnTheLine) {
  m_sim.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
  m_dlg = std::make_unique<CMultiMotionTaskSettingDlg>(m_target, MotionForm::kSerial);
  m_dlg->resize(1000, 700);
  m_dlg->show();
  CPositionTaskEditor* ed = m_dlg->Editor();
  QLineEdit* distance = ed->Edit(CPositionTaskEditor::IDC_DISTANCE);
  for (const bool opening : {true, false}) {
    SCOPED_TRACE(opening ? "opening read" : "table read");
    if (!opening) Button(CPositionTaskEditor::IDC_LOAD)->click();
    const QString before = distance->text();
    EXPECT_FALSE(ed->isEnabled());
    EXPECT_FALSE(distance->isEnabled());
    // The offline box is filled by the opening read alone.
    EXPECT_EQ(m_dlg->Control(CMultiMotionTaskSettingDlg::IDC_OFFLINE)->isEnabled(), !opening);
    distance->setFocus();
    QTest::keyClicks(distance, "9");
    EXPECT_EQ(distance->text(), before) << "typed while a read is on the line";
    ASSERT_TRUE(WaitFor([&] { return m_dlg->DriveIdle(); }, 30000));
    EXPECT_TRUE(ed->isEnabled());
    EXPECT_TRUE(distance->isEnabled());
    EXPECT_TRUE(m_dlg->Control(CMultiMotionTaskSettingDlg::IDC_OFFLINE)->isEnabled());
    EXPECT_EQ(m_dlg->OpeningValues().maxSpeed, 3000);
  }
  m_sim.GetFaults().Clear();
}

}  // namespace
