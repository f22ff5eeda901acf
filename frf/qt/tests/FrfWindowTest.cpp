// The FRF window against the simulated drive: its opening, the test
// buttons, the end messages, the download, the display rules, the
// comparison list, the files, the owner-drawn edit and the wrapper; and a
// picture of the window with a result and a comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QApplication>

#include "common/ini/TextLines.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/mount.h>
#include <cerrno>
#include <cstring>

#include "CBodeChartCtrl.h"
#include "CChartWrapper.h"
#include "CDriveCommands.h"
#include "CCompareListBox.h"
#include "CMechanicalBodeChart.h"
#include "CQornEdit.h"
#include "ThreadStall.h"
#include "CScriptedFileChooser.h"
#include "CScriptedPrompt.h"
#include "FrfSimDrive.h"
#include "FrfWindowFixture.h"
#include "TempDir.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "frf_window_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei"));
  }
  void TearDown() override { delete app; }
  QApplication* app = nullptr;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

TEST_F(FrfWindowTest, OpeningReadsTheDriveAndSetsTheUnits) {
  {
    WindowSimDrive sim;
    sim.drive.Registers().Set16(0x0710, 620);
    sim.drive.Registers().Set16(0x0713, 1800);
    auto dlg = Open(&sim.oper);
    EXPECT_EQ(620, dlg->Frequency3());
    EXPECT_EQ("1800", dlg->Edit(CMechanicalBodeChart::IDC_FREQ4)->text());
    EXPECT_EQ(2, dlg->TestTypeList()->currentIndex());
    EXPECT_EQ(15, dlg->Speed());
    EXPECT_EQ(50, dlg->Amplitude());
    EXPECT_EQ("[-100,100]rpm", dlg->Label(CMechanicalBodeChart::IDC_SPEED_UNIT)->text());
    EXPECT_EQ(QStringLiteral("推荐范围：±[15, 30]rpm。"), dlg->Label(CMechanicalBodeChart::IDC_SPEED_HINT)->text());
  }
  {
    WindowSimDrive sim;
    sim.context.m_nLinear = 1;
    sim.drive.Registers().Set16(0x0713, 1800);
    sim.drive.GetFaults().SetException(0x0710, 2);
    auto dlg = Open(&sim.oper);
    EXPECT_EQ("[-100,100]mm/s", dlg->Label(CMechanicalBodeChart::IDC_SPEED_UNIT)->text());
    EXPECT_EQ("5", dlg->Edit(CMechanicalBodeChart::IDC_SPEED)->text());
    EXPECT_EQ(QStringLiteral("推荐范围：±[5, 10]mm/s。"), dlg->Label(CMechanicalBodeChart::IDC_SPEED_HINT)->text());
    EXPECT_EQ(5000, dlg->Frequency3());  // the failed read keeps the default
    EXPECT_EQ(1800, dlg->Frequency4());
  }
  EXPECT_TRUE(shown.empty());
}

TEST_F(FrfWindowTest, Download) {
  WindowSimDrive sim;
  auto dlg = Open(&sim.oper);
  auto download = [&](const QString& f3, const QString& f4) {
    shown.clear();
    sim.drive.ClearRequestLog();
    dlg->Edit(CMechanicalBodeChart::IDC_FREQ3)->setText(f3);
    dlg->Edit(CMechanicalBodeChart::IDC_FREQ4)->setText(f4);
    dlg->Button(CMechanicalBodeChart::IDC_WRITE)->click();
    WaitFor([&] { return !dlg->IsDriveTaskRunning(); });
    QApplication::processEvents();
  };
  download("40", "600");
  EXPECT_EQ(std::vector<QString>{QStringLiteral("振动抑制频率3参数超限[50, 5000].")}, shown);
  EXPECT_FALSE(sim.AnyWrite());
  download("600", "5001");
  EXPECT_EQ(std::vector<QString>{QStringLiteral("振动抑制频率4参数超限[50, 5000].")}, shown);
  EXPECT_FALSE(sim.AnyWrite());

  download("610", "1500");
  EXPECT_EQ(std::vector<QString>{QStringLiteral("参数更新成功")}, shown);
  EXPECT_EQ(610, sim.drive.Registers().Get16(0x0710));
  EXPECT_EQ(1500, sim.drive.Registers().Get16(0x0713));

  sim.drive.GetFaults().SetException(0x0710, 4);
  download("620", "1600");
  EXPECT_EQ(std::vector<QString>{QStringLiteral("参数更新失败")}, shown);
  EXPECT_TRUE(sim.Writes(0x0713).empty());  // never tried after the first failed
}

TEST_F(FrfWindowTest, QuickTestShowsTheResonanceAndHighlightsItsField) {
  WindowSimDrive sim;
  auto dlg = Open(&sim.oper);
  ASSERT_EQ(1, RunTest(*dlg, CMechanicalBodeChart::IDC_QUICK));
  EXPECT_TRUE(shown.empty());
  EXPECT_NEAR(600, dlg->Frequency3(), 4);
  EXPECT_EQ(CMechanicalBodeChart::kHighlight, dlg->FrequencyEdit(3)->m_controls.m_bkColor[0]);
  EXPECT_EQ(2048, dlg->Displayed().count);
  EXPECT_EQ(2048, dlg->Chart()->GainPointCount());
  EXPECT_TRUE(dlg->Chart()->IsGainMaxLabelShown());
  EXPECT_EQ(QStringLiteral("快速FRF"), dlg->Button(CMechanicalBodeChart::IDC_QUICK)->text());
  EXPECT_TRUE(dlg->Button(CMechanicalBodeChart::IDC_FINE)->isEnabled());
  EXPECT_TRUE(dlg->TestTypeList()->isEnabled());
  EXPECT_EQ(0, dlg->Progress()->value());
  // A new test gives the fields their white background back.
  sim.sequence->SetFailure(sim::FrfFailure::SegmentError, 0, 1);
  EXPECT_EQ(4, RunTest(*dlg, CMechanicalBodeChart::IDC_QUICK));
  EXPECT_EQ(QColor(255, 255, 255), dlg->FrequencyEdit(3)->m_controls.m_bkColor[0]);
}

TEST_F(FrfWindowTest, DriveErrorShowsItsMessageAndStopsTheDrive) {
  WindowSimDrive sim;
  sim.sequence->SetFailure(sim::FrfFailure::SegmentError, 0);
  auto dlg = Open(&sim.oper);
  sim.drive.ClearRequestLog();
  EXPECT_EQ(4, RunTest(*dlg, CMechanicalBodeChart::IDC_QUICK));
  EXPECT_EQ(std::vector<QString>{QStringLiteral("系统内部错误，请重新进行分析")}, shown);
  ASSERT_TRUE(WaitFor([&] { return !dlg->IsDriveTaskRunning(); }));
  EXPECT_EQ(0, sim.drive.Registers().Get16(0x3008));
  EXPECT_EQ(0, sim.drive.Registers().Get16(0x3036));
  EXPECT_EQ(40, sim.drive.Registers().Get16(0x3000));
  EXPECT_FALSE(dlg->IsRunning());
}

TEST_F(FrfWindowTest, StoppingAFineTestRestoresTheButtons) {
  WindowSimDrive sim;
  sim.sequence->SetFailure(sim::FrfFailure::NeverReady, 1);
  auto dlg = Open(&sim.oper);
  QPushButton* fine = dlg->Button(CMechanicalBodeChart::IDC_FINE);
  QPushButton* quick = dlg->Button(CMechanicalBodeChart::IDC_QUICK);
  fine->click();
  ASSERT_TRUE(dlg->IsRunning());
  EXPECT_EQ(QStringLiteral("停止"), fine->text());
  EXPECT_FALSE(quick->isEnabled());
  EXPECT_FALSE(dlg->Edit(CMechanicalBodeChart::IDC_AMPLITUDE)->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return !dlg->IsStarting(); }));
  ASSERT_TRUE(dlg->IsRunning());
  EXPECT_EQ(4 * 512, dlg->Progress()->maximum());
  ASSERT_TRUE(WaitFor([&] { return dlg->Progress()->value() > 100; }));
  sim.drive.ClearRequestLog();
  fine->click();
  EXPECT_FALSE(dlg->IsRunning());
  ASSERT_TRUE(WaitFor([&] { return !dlg->IsDriveTaskRunning(); }));
  EXPECT_EQ(QStringLiteral("精调FRF"), fine->text());
  EXPECT_TRUE(quick->isEnabled());
  EXPECT_TRUE(dlg->Edit(CMechanicalBodeChart::IDC_AMPLITUDE)->isEnabled());
  EXPECT_EQ(0, dlg->Progress()->value());
  EXPECT_EQ(std::vector<uint16_t>{0}, sim.Writes(0x3008));
  EXPECT_EQ(std::vector<uint16_t>{40}, sim.Writes(0x3000));
  QTest::qWait(50);
  EXPECT_TRUE(shown.empty());  // no status message after a stop
}

// 停止 on a late line: the window's thread goes on at once (the workers are
// told to quit, the stop writes go out on the window's queue after they
// ended), and the test buttons come back once the stop is written.
TEST_F(FrfWindowTest, StopOnALateLineNeverHoldsTheWindow) {
  WindowSimDrive sim;
  sim.sequence->SetFailure(sim::FrfFailure::NeverReady, 1);
  auto dlg = Open(&sim.oper);
  QPushButton* fine = dlg->Button(CMechanicalBodeChart::IDC_FINE);
  QPushButton* quick = dlg->Button(CMechanicalBodeChart::IDC_QUICK);
  fine->click();
  ASSERT_TRUE(dlg->IsRunning());
  ASSERT_TRUE(WaitFor([&] { return dlg->Progress()->value() > 100; }));
  // From now on every reply comes 300 ms late: a worker is always inside a
  // request when the stop is clicked.
  sim.drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(300));
  ASSERT_TRUE(WaitFor([&] { return dlg->Progress()->value() > 110; }));

  sim.drive.ClearRequestLog();
  qint64 clickMs = -1;
  // The click and what follows it until the stop is written: the window's
  // thread is never held.
  const qint64 longest = twtest::LongestStallMs(
      [&] {
        QElapsedTimer clock;
        clock.start();
        fine->click();
        clickMs = clock.elapsed();
        EXPECT_FALSE(dlg->IsRunning());
        EXPECT_EQ(QStringLiteral("精调FRF"), fine->text());
        EXPECT_FALSE(quick->isEnabled()) << "no new test before the stop is written";
        EXPECT_FALSE(fine->isEnabled());
      },
      [&] { return clickMs >= 0 && !dlg->IsDriveTaskRunning(); }, 20000);
  ASSERT_FALSE(dlg->IsDriveTaskRunning());
  EXPECT_LT(clickMs, 50);
  EXPECT_LT(longest, 50);
  EXPECT_TRUE(quick->isEnabled());
  EXPECT_TRUE(fine->isEnabled());
  // The stop was written, after the heart-beat had ended.
  // Replies this late are tried again: a register may be written twice.
  QTest::qWait(400);
  const std::vector<uint16_t> mode = sim.Writes(0x3000);
  ASSERT_FALSE(mode.empty());
  EXPECT_EQ(40, mode.back());
  const std::vector<uint16_t> servo = sim.Writes(0x3008);
  EXPECT_FALSE(servo.empty());
  EXPECT_TRUE(std::all_of(servo.begin(), servo.end(), [](uint16_t v) { return v == 0; }));
  EXPECT_EQ(0, sim.drive.Registers().Get16(0x3036));
  EXPECT_TRUE(shown.empty());
}

TEST_F(FrfWindowTest, DisplayRulesOfTheTestTypes) {
  CMechanicalBodeChart dlg;
  dlg.OnInitDialog();
  // Mechanical: a resonance above 5000 Hz proposes 5000.
  frf::FrfCurve c = Curve(0, 2048);
  for (int i = 0; i < 2048; ++i) c.frequency[static_cast<size_t>(i)] *= 2;  // up to 8 kHz
  for (int i = 0; i < 2048; ++i)
    c.gain[static_cast<size_t>(i)] = -20 * std::log10(c.frequency[static_cast<size_t>(i)]) +
                                     20 * std::exp(-std::pow((c.frequency[static_cast<size_t>(i)] - 6200) / 60, 2));
  Show(dlg, c);
  EXPECT_EQ(5000, dlg.Frequency3());
  // No resonance: the field keeps its value and its normal background.
  dlg.Edit(CMechanicalBodeChart::IDC_FREQ3)->setText("1234");
  dlg.FrequencyEdit(3)->m_controls.m_bkColor[0] = QColor(255, 255, 255);
  ASSERT_TRUE(QMetaObject::invokeMethod(&dlg, [&] { dlg.Button(CMechanicalBodeChart::IDC_WRITE); }));
  frf::FrfCurve flat = Curve(0);
  dlg.Edit(CMechanicalBodeChart::IDC_FREQ3)->setText("1234");
  Show(dlg, flat);
  EXPECT_EQ(QColor(255, 255, 255), dlg.FrequencyEdit(3)->m_controls.m_bkColor[0]);

  // Open loop: low-frequency points below -180 degrees are left out.
  dlg.TestTypeList()->setCurrentIndex(1);
  frf::FrfCurve two;
  two.frequency[0] = 10;
  two.phase[0] = -200;
  two.frequency[1] = 30;
  two.phase[1] = -200;
  two.count = 2;
  Show(dlg, two);
  ASSERT_EQ(1, dlg.Chart()->PhasePointCount());
  EXPECT_EQ(30, dlg.Chart()->PhasePoints()[0].x());
  EXPECT_EQ(1, dlg.Chart()->GainPointCount());
  EXPECT_TRUE(dlg.Chart()->Is6DbLineShown() && dlg.Chart()->IsAngle30LineShown() && dlg.Chart()->IsMarginShown());
  EXPECT_FALSE(dlg.Chart()->IsCloseLoopAreaShown());

  dlg.TestTypeList()->setCurrentIndex(0);
  Show(dlg, Curve(0));
  EXPECT_TRUE(dlg.Chart()->IsCloseLoopAreaShown() && dlg.Chart()->IsBandwidthShown());
  EXPECT_FALSE(dlg.Chart()->IsMarginShown());
}

TEST_F(FrfWindowTest, ComparisonListColoursLimitAndVisibility) {
  CMechanicalBodeChart dlg;
  dlg.OnInitDialog();
  Show(dlg, Curve(600));
  const uint32_t colours[5] = {0x0000FF, 0x8A7A75, 0x4E64D2, 0xB2921A, 0xBB7D2E};
  auto addFive = [&] {
    for (int i = 0; i < 5; ++i) {
      QTest::qWait(2);  // names are millisecond times
      dlg.Button(CMechanicalBodeChart::IDC_ADD_COMPARE)->click();
    }
  };
  for (int round = 0; round < 2; ++round) {
    addFive();
    ASSERT_EQ(5, dlg.CompareCount());
    CCompareListBox* list = dlg.CompareList();
    for (int i = 0; i < 5; ++i) {
      auto* item = static_cast<frf::AnalyseDataHistoryItem*>(CCompareListBox::EntryData(list->item(i)));
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(colours[i], item->colour) << i;
      EXPECT_EQ(Qt::Unchecked, list->item(i)->checkState());
      const QString name = QString::fromStdString(item->name);
      EXPECT_EQ(17, name.size());
      EXPECT_TRUE(dlg.Chart()->HasCompareline(name));
      EXPECT_FALSE(dlg.Chart()->IsComparelineVisible(name));
      EXPECT_EQ(2048, item->count);
    }
    shown.clear();
    dlg.Button(CMechanicalBodeChart::IDC_ADD_COMPARE)->click();
    EXPECT_EQ(std::vector<QString>{QStringLiteral("最多支持5个对比波形")}, shown);
    EXPECT_EQ(5, dlg.CompareCount());

    list->item(1)->setCheckState(Qt::Checked);
    const QString name = list->item(1)->text();
    EXPECT_TRUE(dlg.Chart()->IsComparelineVisible(name));
    EXPECT_EQ(QColor(117, 122, 138), dlg.Chart()->ComparelineColor(name));
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(dlg.Chart()->IsComparelineVisible(name));

    dlg.Button(CMechanicalBodeChart::IDC_CLEAR_COMPARE)->click();
    EXPECT_EQ(0, dlg.CompareCount());
    EXPECT_EQ(0, list->count());
    EXPECT_EQ(0, dlg.Chart()->ComparelineCount());
  }
}

TEST_F(FrfWindowTest, FilesSaveLoadAndRefuse) {
  TempDir dir;
  CMechanicalBodeChart dlg;
  dlg.OnInitDialog();
  const frf::FrfCurve c = Curve(900);
  Show(dlg, c);
  // The displayed curve is what the averaging or a load put there.
  savePath = QString::fromStdString(dir.File("a.frf"));
  dlg.Button(CMechanicalBodeChart::IDC_SAVE)->click();
  ASSERT_TRUE(QFileInfo::exists(savePath));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(services.suffixes, std::vector<QString>{QStringLiteral("frf")});  // a name typed bare gets .frf

  // Over an existing file: asked first; No leaves it alone.
  std::ofstream(dir.File("a.frf"), std::ios::app) << "";
  const auto before = QFileInfo(savePath).size();
  {
    std::ofstream(dir.File("keep.frf")) << "keep";
    savePath = QString::fromStdString(dir.File("keep.frf"));
    answers = {CPrompt::kIdNo};
    dlg.Button(CMechanicalBodeChart::IDC_SAVE)->click();
    EXPECT_EQ(std::vector<QString>{QStringLiteral("目录下存在同名文件，是否覆盖？")}, shown);
    std::ifstream in(dir.File("keep.frf"));
    std::string text;
    in >> text;
    EXPECT_EQ("keep", text);
  }
  EXPECT_EQ(before, QFileInfo(QString::fromStdString(dir.File("a.frf"))).size());

  // Loading it back into a fresh window reproduces the curve to six decimals.
  CMechanicalBodeChart other;
  other.OnInitDialog();
  other.TestTypeList()->setCurrentIndex(0);
  openPath = QString::fromStdString(dir.File("a.frf"));
  other.Button(CMechanicalBodeChart::IDC_LOAD)->click();
  EXPECT_EQ(2, other.TestTypeList()->currentIndex());
  ASSERT_EQ(c.count, other.Displayed().count);
  for (int i = 0; i < c.count; i += 97) {
    EXPECT_NEAR(c.gain[static_cast<size_t>(i)], other.Displayed().gain[static_cast<size_t>(i)], 5e-7);
    EXPECT_NEAR(c.phase[static_cast<size_t>(i)], other.Displayed().phase[static_cast<size_t>(i)], 5e-7);
  }
  EXPECT_NEAR(900, other.Frequency3(), 3);  // type 2 proposes its resonance

  // Type 1 shows the open-loop decorations; type 5 leaves the list unselected and undecorated.
  for (auto [type, selection] : {std::pair{1, 1}, std::pair{5, -1}}) {
    const std::string path = dir.File("t.frf");
    std::ofstream(path) << "8000\n10\n" << type << "\n2\n30\t-100\t3\n60\t-120\t1\n";
    openPath = QString::fromStdString(path);
    other.Button(CMechanicalBodeChart::IDC_LOAD)->click();
    EXPECT_EQ(selection, other.TestTypeList()->currentIndex());
    EXPECT_EQ(type == 1, other.Chart()->IsMarginShown());
    EXPECT_FALSE(other.Chart()->IsGainMaxLabelShown());
    EXPECT_EQ(2, other.Chart()->GainPointCount());
  }

  // Counts the arrays cannot hold are refused with a message.
  shown.clear();
  const std::string bad = dir.File("bad.frf");
  std::ofstream(bad) << "8000\n10\n2\n40000\n";
  openPath = QString::fromStdString(bad);
  other.Button(CMechanicalBodeChart::IDC_LOAD)->click();
  EXPECT_EQ(std::vector<QString>{QStringLiteral("文件中的点数无效，最多32768个点")}, shown);
  EXPECT_EQ(2, other.Displayed().count) << "a refused file leaves the former curve";
  shown.clear();
  openPath = QString::fromStdString(dir.File("missing.frf"));
  other.Button(CMechanicalBodeChart::IDC_LOAD)->click();
  EXPECT_EQ(std::vector<QString>{QStringLiteral("打开文件失败")}, shown);
}

// Files whose points cannot be drawn (they hung the window: an infinite
// frequency made the axis walk endless) and truncated files are refused
// with a message; the chart and the displayed curve both keep the former
// curve, and a save writes that curve.
TEST_F(FrfWindowTest, BadFilesAreRefusedAndChartAndDataStayOneThing) {
  TempDir dir;
  CMechanicalBodeChart dlg;
  dlg.resize(1100, 700);
  dlg.OnInitDialog();
  dlg.show();
  const std::string good = dir.File("good.frf");
  std::ofstream(good) << "8000\n10\n0\n3\n30\t-100\t3\n60\t-120\t1\n90\t-150\t-2\n";
  openPath = QString::fromStdString(good);
  dlg.Button(CMechanicalBodeChart::IDC_LOAD)->click();
  ASSERT_EQ(3, dlg.Displayed().count);
  const QString point = QStringLiteral("文件第%1个点无效：频率须在[0.000001, 1000000] Hz，增益在±1000 dB，相位在±3600°以内，未加载");
  struct Case {
    const char* name;
    const char* points;  // after "8000\n10\n0\n2\n"
    QString message;
  } cases[] = {
      {"inf frequency", "30\t-100\t3\ninf\t-120\t1\n", point.arg(2)},
      {"float overflow", "3.4e38\t-100\t3\n60\t-120\t1\n", point.arg(1)},
      {"huge frequency", "30\t-100\t3\n1e308\t-120\t1\n", point.arg(2)},
      {"zero frequency", "0\t-100\t3\n60\t-120\t1\n", point.arg(1)},
      {"negative frequency", "30\t-100\t3\n-60\t-120\t1\n", point.arg(2)},
      {"huge gain", "30\t-100\t1e300\n60\t-120\t1\n", point.arg(1)},
      {"nan phase", "30\tnan\t3\n60\t-120\t1\n", point.arg(1)},
      {"a frequency six decimals cannot hold", "30\t-100\t3\n0.0000004\t-120\t1\n", point.arg(2)},
      {"truncated", "30\t-100\t3\n60\t-120\t1", QString()},  // the path is filled in below
      {"truncated at a line end", "30\t-100\t3\n", QStringLiteral("文件不完整：应有2个点，只有1个完整的点，未加载")},
      {"no points", "", QStringLiteral("文件不完整：应有2个点，只有0个完整的点，未加载")},
      {"not a number", "30\t-100\t3\n60\t-120\tx\n", point.arg(2)},
      {"rows beyond the count", "30\t-100\t3\n60\t-120\t1\n90\t-150\t-2\n",
       QStringLiteral("文件头给出2个点，但文件中第2个点之后还有数据，点数与文件不符，未加载")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("bad.frf");
    std::ofstream(path) << "8000\n10\n0\n2\n" << c.points;
    openPath = QString::fromStdString(path);
    shown.clear();
    dlg.Button(CMechanicalBodeChart::IDC_LOAD)->click();
    const QString message = c.message.isEmpty() ? QString::fromStdString(tw::CutShortText(path)) : c.message;
    EXPECT_EQ(std::vector<QString>{message}, shown);
    EXPECT_EQ(3, dlg.Displayed().count);
    EXPECT_EQ(3, dlg.Chart()->GainPointCount());
    EXPECT_EQ(90.0, dlg.Displayed().frequency[2]);
    dlg.Chart()->grab();  // paints in bounded time
  }
  // What the chart shows is what a save writes.
  savePath = QString::fromStdString(dir.File("saved.frf"));
  shown.clear();
  dlg.Button(CMechanicalBodeChart::IDC_SAVE)->click();
  EXPECT_TRUE(shown.empty());
  std::ifstream in(dir.File("saved.frf"));
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ("8000\r\n10\r\n0\r\n3\r\n30.000000\t-100.000000\t3.000000\r\n60.000000\t-120.000000\t1.000000\r\n"
            "90.000000\t-150.000000\t-2.000000\r\n",
            text);
}

// A comparison curve with points no axis can hold is refused; drawn
// directly, such points are left out and the chart still paints.
TEST_F(FrfWindowTest, ComparisonCurvesWithPointsNoAxisHoldsAreRefused) {
  CMechanicalBodeChart dlg;
  dlg.resize(1100, 700);
  dlg.OnInitDialog();
  dlg.show();
  auto* item = new frf::AnalyseDataHistoryItem;
  item->name = "bad";
  item->count = 3;
  const double f[] = {30, 1e308, 90}, g[] = {3, 1, -2}, p[] = {-100, -120, -150};
  std::copy(f, f + 3, item->frequency.begin());
  std::copy(g, g + 3, item->gain.begin());
  std::copy(p, p + 3, item->phase.begin());
  shown.clear();
  EXPECT_FALSE(dlg.AddHistoryItem(item));
  delete item;
  EXPECT_EQ(std::vector<QString>{QStringLiteral("对比波形第2个点无效，未加入对比")}, shown);
  EXPECT_EQ(0, dlg.CompareCount());

  CBodeChartCtrl* chart = dlg.Chart();
  const double inf = std::numeric_limits<double>::infinity();
  const double cf[] = {30, 1e308, inf, 3.4e38, 90}, cg[] = {3, 1, 2, 1e300, -2}, cp[] = {-100, -120, 1e300, -inf, -150};
  chart->CreateGainLine("direct", 255, 0, 0, cg, cp, cf, 5);
  chart->ShowCompareline("direct", true);
  chart->AddGainData(static_cast<float>(3.4e38), 1.0f);
  chart->AddPhaseData(30.0f, static_cast<float>(inf));
  chart->InvalidatePlot();
  const QImage img = chart->grab().toImage();
  EXPECT_FALSE(img.isNull());
  EXPECT_LE(chart->FrequencyToX(90), chart->GainPane().right()) << "the axis spans the drawable points only";
  EXPECT_GE(chart->FrequencyToX(30), chart->GainPane().left());
  EXPECT_GT(chart->FrequencyToX(90) - chart->FrequencyToX(30), chart->GainPane().width() / 10);
}

// Saving to a full file system reports the failure and leaves the former
// file whole (the save wrote an empty file and said nothing).
TEST_F(FrfWindowTest, SaveToAFullDiskIsReportedAndKeepsTheFormerFile) {
  TempDir dir;
  const std::string mountPoint = dir.File("full");
  std::filesystem::create_directories(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here (needs root): " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mountPoint};

  CMechanicalBodeChart dlg;
  dlg.OnInitDialog();
  const std::string target = mountPoint + "/curve.frf";
  std::ofstream(target) << "8000\n10\n0\n1\n30\t-100\t3\n";
  // Fill the rest of the file system.
  {
    std::ofstream filler(mountPoint + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size()), filler.flush();
  }
  Show(dlg, Curve(900));
  savePath = QString::fromStdString(target);
  answers = {CPrompt::kIdYes};
  shown.clear();
  dlg.Button(CMechanicalBodeChart::IDC_SAVE)->click();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(QStringLiteral("目录下存在同名文件，是否覆盖？"), shown[0]);
  EXPECT_EQ(QStringLiteral("保存文件失败：%1").arg(QString::fromLocal8Bit(std::strerror(ENOSPC))), shown[1]);
  std::ifstream in(target);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ("8000\n10\n0\n1\n30\t-100\t3\n", text);
  EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(mountPoint), {})) << "no temporary left behind";
}

TEST_F(FrfWindowTest, OwnerDrawnEditStates) {
  QWidget host;
  host.resize(200, 80);
  auto* edit = new CQornEdit(&host);
  auto* other = new QLineEdit(&host);
  edit->setGeometry(10, 10, 80, 24);
  other->setGeometry(100, 10, 80, 24);
  edit->setText("600");
  host.show();
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  other->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(other->hasFocus());
  auto probe = [&] {
    const QImage img = edit->grab().toImage();
    return std::pair{img.pixelColor(img.width() - 4, img.height() / 2), img.pixelColor(0, img.height() / 2)};
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    int state;
    QColor background, frame;
  };
  const Step steps[] = {
      {"normal", [] {}, 0, QColor(255, 255, 255), QColor(46, 116, 212)},
      {"focused", [&] {
         edit->setFocus();
         ASSERT_TRUE(edit->hasFocus());
       }, 1, QColor(250, 250, 250), QColor(46, 116, 212)},
      {"pressed", [&] { QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(5, 5)); }, 2, QColor(250, 250, 250),
       QColor(46, 116, 212)},
      {"focus lost", [&] {
         QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(5, 5));
         other->setFocus();
       }, 0, QColor(255, 255, 255), QColor(46, 116, 212)},
      {"proposed", [&] {
         edit->m_controls.m_bkColor[0] = QColor(224, 240, 239);
         edit->update();
       }, 0, QColor(224, 240, 239), QColor(46, 116, 212)},
      {"disabled", [&] { edit->setEnabled(false); }, 3, QColor(222, 222, 222), QColor(192, 192, 192)},
      {"enabled again", [&] { edit->setEnabled(true); }, 0, QColor(224, 240, 239), QColor(46, 116, 212)},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    QApplication::processEvents();
    const auto [background, frame] = probe();
    EXPECT_EQ(s.state, edit->State());
    EXPECT_EQ(s.background, background);
    EXPECT_EQ(s.frame, frame);
  }
  edit->setEnabled(false);
  QApplication::processEvents();
  EXPECT_EQ(QColor(192, 192, 192), edit->CurrentText());

  // Every change of the text repaints the field.
  edit->setEnabled(true);
  struct Counter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      paints += e->type() == QEvent::Paint;
      return false;
    }
  } counter;
  edit->installEventFilter(&counter);
  edit->setFocus();
  QApplication::processEvents();
  counter.paints = 0;
  edit->end(false);
  QTest::keyClicks(edit, "12");
  EXPECT_GE(counter.paints, 2);
  QTest::keyClicks(edit, "x");  // digits only
  EXPECT_EQ("60012", edit->text());
}

TEST_F(FrfWindowTest, WrapperKeepsOneWindowAndReplacesAClosedOne) {
  WindowSimDrive sim;
  CChartWrapper wrapper;
  wrapper.Destroy();  // nothing to do
  QWidget* first = wrapper.Create(&sim.oper, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->isVisible());  // the caller shows it
  first->show();
  EXPECT_EQ(first, wrapper.Create(&sim.oper, nullptr));
  auto* dlg = wrapper.Dialog();
  WaitFor([&] { return !dlg->IsDriveTaskRunning(); });
  dlg->Edit(CMechanicalBodeChart::IDC_AMPLITUDE)->setText("77");
  first->close();
  QWidget* second = wrapper.Create(&sim.oper, nullptr);
  EXPECT_NE(wrapper.Dialog(), nullptr);
  EXPECT_EQ("50", wrapper.Dialog()->Edit(CMechanicalBodeChart::IDC_AMPLITUDE)->text());  // fresh state
  (void)second;
  CChartWrapper copy;
  copy = wrapper;  // copies the pointer only
  EXPECT_EQ(copy.Dialog(), wrapper.Dialog());
  copy = CChartWrapper();
  wrapper.Destroy();
  EXPECT_EQ(nullptr, wrapper.Dialog());
}

TEST_F(FrfWindowTest, PictureWithAResultAndAComparison) {
  WindowSimDrive sim;
  auto dlg = Open(&sim.oper);
  dlg->show();
  dlg->Runner().m_pauses = {1, 0, 1, 1};
  ASSERT_EQ(1, RunTest(*dlg, CMechanicalBodeChart::IDC_QUICK));
  QTest::qWait(2);
  dlg->Button(CMechanicalBodeChart::IDC_ADD_COMPARE)->click();
  // A second test on a stiffer plant, the first kept for comparison.
  sim.sequence.reset();
  sim::FrfOptions stiffer;
  stiffer.plant.resonanceHz = 820;
  stiffer.plant.antiResonanceHz = 520;
  sim.sequence = std::make_unique<sim::FrfSequence>(sim.drive, stiffer);
  ASSERT_EQ(1, RunTest(*dlg, CMechanicalBodeChart::IDC_QUICK));
  EXPECT_NEAR(820, dlg->Frequency3(), 4);
  dlg->CompareList()->item(0)->setCheckState(Qt::Checked);
  QTest::mouseMove(dlg->Chart(), QPoint(dlg->Chart()->FrequencyToX(820), 120));
  QApplication::processEvents();
  const QImage image = dlg->grab().toImage();
  QDir().mkpath(TW_ARTIFACT_DIR);
  ASSERT_TRUE(image.save(QString(TW_ARTIFACT_DIR) + "/frf-window.png"));
  // The analysed gain curve and the comparison are drawn in the gain pane.
  const QRect pane = dlg->Chart()->GainPane();
  int gainPixels = 0, comparePixels = 0;
  for (int x = pane.left(); x < pane.right(); ++x)
    for (int y = pane.top(); y < pane.bottom(); ++y) {
      const QColor p = image.pixelColor(x, y);
      gainPixels += p == CBodeChartCtrl::kGainColour;
      comparePixels += p == QColor(255, 0, 0);
    }
  EXPECT_GT(gainPixels, 100);
  EXPECT_GT(comparePixels, 100);
  EXPECT_FALSE(dlg->Chart()->ReadOutAt(dlg->Chart()->FrequencyToX(820)).isEmpty());
  // The frequency axis spans the data, labelled between the decades too,
  // each label clear of the next.
  const CBodeChartCtrl* chart = dlg->Chart();
  double lo = 1e9, hi = 0;
  for (const QPointF& pt : chart->GainPoints())
    if (pt.x() > 0) lo = std::min(lo, pt.x()), hi = std::max(hi, pt.x());
  EXPECT_DOUBLE_EQ(chart->HighestFrequency(), hi);
  EXPECT_DOUBLE_EQ(chart->LowestFrequency(), lo);
  const std::vector<double> labels = chart->FrequencyLabels();
  ASSERT_GE(labels.size(), 4u);
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](double f) {
    const double m = f / std::pow(10.0, std::floor(std::log10(f) + 1e-9));
    return std::abs(m - 1.0) > 1e-6;
  })) << "only decades";
  for (size_t i = 1; i < labels.size(); ++i) {
    EXPECT_GT(labels[i], labels[i - 1]);
    EXPECT_GE(chart->FrequencyToX(labels[i]) - chart->FrequencyToX(labels[i - 1]), 30) << labels[i];
  }
  EXPECT_GE(labels.front(), lo * 0.999);
  EXPECT_LE(labels.back(), hi * 1.001);
}

TEST_F(FrfWindowTest, PicturesOfTheLoopTests) {
  WindowSimDrive sim;
  sim.sequence.reset();
  sim::FrfOptions loop;
  loop.plant.loopGain = 0.5;
  sim.sequence = std::make_unique<sim::FrfSequence>(sim.drive, loop);
  auto dlg = Open(&sim.oper);
  dlg->show();
  dlg->Runner().m_pauses = {1, 0, 1, 1};
  QDir().mkpath(TW_ARTIFACT_DIR);
  for (auto [type, file] : {std::pair{0, "frf-window-closed-loop.png"}, std::pair{1, "frf-window-open-loop.png"}}) {
    dlg->TestTypeList()->setCurrentIndex(type);
    ASSERT_EQ(1, RunTest(*dlg, CMechanicalBodeChart::IDC_QUICK));
    EXPECT_EQ(type + 1, sim.sequence->TestType());
    QApplication::processEvents();
    EXPECT_TRUE(dlg->grab().save(QString(TW_ARTIFACT_DIR) + "/" + file));
  }
  EXPECT_TRUE(dlg->Chart()->IsMarginShown());
  EXPECT_TRUE(shown.empty());
}
