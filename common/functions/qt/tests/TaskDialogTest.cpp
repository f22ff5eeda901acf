// The multi-segment position task dialog against the simulated drive: the
// download's 68 writes in order, the start, the keep-alive alternation and
// the running segment, the stops, the refusals before anything is written
// and the task files through the dialog.
#include <QComboBox>
#include <QPushButton>
#include <QTableView>

#include "CMultiMotionTaskSettingDlg.h"
#include "CPositionTaskEditor.h"
#include "MotionDialogFixture.h"
#include "ParamWindowServices.h"
#include "TaskSequence.h"
#include "TempDir.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class TaskDialogTest : public MotionDialogFixture {
 protected:
  void SetUp() override {
    MotionDialogFixture::SetUp();
    sim::TaskOptions o;
    o.watchdogMs = 3000;  // a busy machine does not trip it; the test below checks the alternation
    o.segmentMs = 150;
    m_task = sim::InstallTaskSequence(m_sim.Registers(), o);
    m_sim.Registers().Set32(0x0105, 1048576);
    m_sim.Registers().Set32(0x1303, 1048576);
    m_sim.Registers().Set32(0x1305, 10000);
    m_sim.Registers().Set16(0x0011, 3000);
  }
  void TearDown() override {
    m_dlg.reset();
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
  std::shared_ptr<sim::TaskSequence> m_task;
  std::unique_ptr<CMultiMotionTaskSettingDlg> m_dlg;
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
  // An unreadable file: run settings back to their first entries, no end segment, a message.
  ParamWindowServices::Instance().openFile = [&](QWidget*, const QString&, const QString&, const QString&) {
    return QString::fromStdString(dir.File("missing.multitask"));
  };
  Click(Button(CPositionTaskEditor::IDC_OPEN));
  EXPECT_EQ(ed->Combo(CPositionTaskEditor::IDC_MODE)->currentIndex(), 0);
  EXPECT_EQ(ed->Combo(CPositionTaskEditor::IDC_END)->currentIndex(), -1);
  EXPECT_EQ(ed->Segments()[0].distance, 777);
  EXPECT_TRUE(LastText().startsWith(U("无法读取任务文件")));
  // Closing without the offline run stops the drive's task.
  m_sim.ClearRequestLog();
  Close(dlg);
  EXPECT_EQ(WritesTo({0x302F}), (motiontest::Writes{{0x302F, 0}}));
}

}  // namespace
