// The repeated single sampling window against the simulated drive: a series
// of three runs with DI/DO bit bands on screen and in files, loading them
// back with a broken file, closing or stopping during a series (the window
// never waits for the drive), the count checks.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "CFenwyTraceAPI.h"
#include "CFileChooser.h"
#include "CRepeatSingSampleDlg.h"
#include "../../qt/tests/ScopeTestPrompt.h"
#include "../../qt/tests/ScopeWindowStall.h"
#include "PanelsTestSupport.h"
#include "ScopeSimFixture.h"
#include "ScopeWaveFile.h"

namespace fs = std::filesystem;

namespace {
CBitChannelSel Bits(int bitset, const char* prefix) {
  CBitChannelSel s;
  s.bitset = bitset;
  for (int b = 0; b < 16; ++b)
    if (bitset & (1 << b)) {
      s.names.push_back(std::string(prefix) + std::to_string(b + 1));
      s.colours.push_back(kDiBitColours[static_cast<size_t>(b)]);
    }
  return s;
}

class SeriesDialogTest : public ScopeSimFixture {
 protected:
  sim::ScopeSimOptions simOptions() override {
    sim::ScopeSimOptions o;
    o.speed = 0;
    o.points = 2048;
    o.seriesShift = 53;
    o.stuck = stuck;
    return o;
  }
  void SetUp() override {
    PanelsApp();
    ScopeSimFixture::SetUp();
    folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/series-dlg-" +
             std::to_string(getpid()) + "-" + std::to_string(portNumber) + "/WaveFiles/MultiSampSData";
    fs::remove_all(fs::path(folder).parent_path().parent_path());
    fs::create_directories(folder);
    ResetBitChannelSelections();
    AdoptFileBitSelection(true, Bits(0x000F, "DI"));
    AdoptFileBitSelection(false, Bits(0x000F, "DO"));
  }
  void TearDown() override {
    dialog.reset();
    ResetBitChannelSelections();
    ScopeSimFixture::TearDown();
  }
  SeriesOwner Owner() {
    SeriesOwner o;
    o.drive = scope;
    o.runFolder = folder;
    o.prepareSetup = [](SeriesSettings& s, SeriesOwner::Collector& collect) {
      s.scopePoints = 2048;
      s.pauseMs = 1000;
      collect = [](const ScopeDrive&, CollectedSetup& c) {
        const int codes[4] = {131, 132, 1, 2};
        for (size_t k = 0; k < 4; ++k) c.setup.channels[k] = Channel(codes[k], 1, 0.01, k == 0 ? "位置" : "速度");
        c.block = {10, 1, ChannelWord(131, 132), ChannelWord(1, 2), 0, 0, 0, 0, 0, 100, 1};
        c.samplePeriodMs = 0.125;
        return ScopeResult::Ok();
      };
      return true;
    };
    // A load names its channels by the codes of its first file.
    o.channelsForCodes = [this](const std::array<int, 4>& codes) {
      loadCodes.push_back(codes);
      std::array<CChannelInfo, 4> channels;
      for (size_t k = 0; k < 4; ++k) channels[k] = Channel(codes[k], 1, 0.01, "file-" + std::to_string(codes[k]));
      return channels;
    };
    o.programName = "Quillfen";
    return o;
  }
  // The dialog on screen; `ended` takes the run count of each series that
  // ends.
  void OpenDialog() {
    dialog = std::make_unique<CRepeatSingSampleDlg>(Owner());
    dialog->show();
    QObject::connect(dialog.get(), &CRepeatSingSampleDlg::seriesEnded, [this](int n) { ended = n; });
  }
  std::vector<std::array<int, 4>> loadCodes;
  QStringList messages;
  ScopeTestPrompt prompt{messages};
  int ended = -1;
  std::unique_ptr<CRepeatSingSampleDlg> dialog;
  std::string folder;
  bool stuck = false;
};
}  // namespace

// A refused page register: its write error with the code, the page message
// and "Sample out!", one box after the other in that order, each with the
// program's name; no run is kept.
TEST_F(SeriesDialogTest, AFailedPageWriteSaysWhyThenSampleOut) {
  drive.GetFaults().SetException(scopereg::kPage, 0x04, sim::Faults::kAlways, 0x06);
  OpenDialog();
  dialog->CountEdit()->setText("2");
  dialog->OnStart();
  ASSERT_TRUE(WaitUntil([&] { return ended >= 0; }, 10000));
  ASSERT_EQ(3, messages.size()) << messages.join("|").toStdString();
  EXPECT_TRUE(messages[0].startsWith(QString::fromStdString(GetLangString("IDS_NewScopeView_56")).section('%', 0, 0)))
      << messages[0].toStdString();
  EXPECT_EQ("Writing to 0x3107 failed!", messages[1]);
  EXPECT_EQ("Sample out!", messages[2]);
  for (const auto& shown : prompt.shown) EXPECT_EQ("Quillfen", shown.caption);
  EXPECT_TRUE(dialog->Runs().empty());
  drive.GetFaults().Clear();
}

TEST_F(SeriesDialogTest, ThreeRunsWithBitBandsThenLoadingWithABrokenFile) {
  OpenDialog();
  dialog->CountEdit()->setText("3");
  dialog->OnStart();
  EXPECT_FALSE(dialog->StartButton()->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return ended >= 0; }));
  EXPECT_EQ(3, ended);
  EXPECT_TRUE(messages.empty()) << messages.join("|").toStdString();
  EXPECT_TRUE(dialog->StartButton()->isEnabled());
  ASSERT_EQ(3u, dialog->Runs().size());
  EXPECT_EQ(3, dialog->RunList()->topLevelItemCount());
  // Two analog curves and eight bit curves a run.
  EXPECT_EQ(30, dialog->Trace()->GetCurveCount());
  ASSERT_EQ(3u, dialog->BitCurves().m_runs.size());
  EXPECT_EQ(8u, dialog->BitCurves().m_runs[0].size());
  // The bands of eight bits on a 21-unit scale, bit 0 lowest.
  EXPECT_EQ(20.0f, dialog->BitCurves().m_bands[0].first);
  EXPECT_EQ(-1.0f, dialog->BitCurves().m_bands[0].second);
  EXPECT_EQ(-15.0f, dialog->BitCurves().m_bands[7].second);
  // Newest in colour, older grey; all runs share the first run's scale.
  const auto& runs = dialog->Runs();
  EXPECT_EQ(kSeriesChannelColours[0], runs[2].curves[0]->GetColor());
  EXPECT_EQ(kOlderRunGrey, runs[0].curves[0]->GetColor());
  EXPECT_EQ(runs[0].curves[1]->GetYRange().max, runs[2].curves[1]->GetYRange().max);
  EXPECT_EQ(nullptr, runs[0].curves[2]);
  EXPECT_EQ(3u, static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())));
  EXPECT_TRUE(SavePicture(dialog.get(), "series_dialog.png"));

  // Selecting run 1 colours it and greys the newest.
  dialog->RunList()->setCurrentItem(dialog->RunList()->topLevelItem(0));
  EXPECT_EQ(kSeriesChannelColours[0], runs[0].curves[0]->GetColor());
  EXPECT_EQ(kOlderRunGrey, runs[2].curves[0]->GetColor());
  // Unticking hides a run, bit curves included.
  dialog->RunList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(0, runs[1].curves[0]->IsShow());
  EXPECT_EQ(0, dialog->BitCurves().m_runs[1][0]->IsShow());
  // Hiding channel 4 hides only the DO curves.
  dialog->OnShowHide(3);
  EXPECT_EQ(0, dialog->BitCurves().m_runs[0][7]->IsShow());
  EXPECT_EQ(1, dialog->BitCurves().m_runs[0][0]->IsShow());

  std::vector<std::string> files;
  for (auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(QString("Quillfen Scope Files(*.csv)"), dialog->ImportFilter());
  std::ofstream(files[1], std::ios::trunc) << "";
  dialog->LoadRuns(files);
  ASSERT_EQ(1u, dialog->Runs().size());
  ASSERT_EQ(1u, loadCodes.size());
  EXPECT_EQ((std::array<int, 4>{131, 132, 1, 2}), loadCodes[0]);
  EXPECT_EQ("ID:1-file-131", dialog->Runs()[0].curves[0]->GetLabel());
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(QString("Load sample file failed!"), messages.back());
}

// The import's file dialog: cancelled, or confirmed with no file.
TEST_F(SeriesDialogTest, ACancelledImportSaysNothingAndKeepsTheRuns) {
  struct Chooser : CFileChooser {
    int asked = 0;
    QStringList OpenMany(QWidget*, const QString&, const QString&, const QString&) override {
      ++asked;
      return {};
    }
  } chooser;
  CFileChooser::SetInstance(&chooser);
  struct Restore {
    ~Restore() { CFileChooser::SetInstance(nullptr); }
  } restore;
  OpenDialog();
  dialog->CountEdit()->setText("1");
  dialog->OnStart();
  ASSERT_TRUE(WaitUntil([&] { return ended >= 0; }));
  ASSERT_EQ(1u, dialog->Runs().size());

  dialog->OnToolButton(0);
  EXPECT_EQ(1, chooser.asked);
  EXPECT_TRUE(messages.empty()) << messages.join("|").toStdString();
  EXPECT_EQ(1u, dialog->Runs().size()) << "the run shown stays";
  dialog->LoadRuns({});
  ASSERT_EQ(1, messages.size());
  EXPECT_EQ(QString("No file selected!"), messages.back());
  EXPECT_EQ(1u, dialog->Runs().size());
}

TEST_F(SeriesDialogTest, CountChecks) {
  dialog = std::make_unique<CRepeatSingSampleDlg>(Owner());
  struct Case {
    const char* text;
    bool accepted;
    const char* editAfter;
  } cases[] = {{"0", false, "100"}, {"101", false, "100"}, {"-5", false, "100"}, {"12.5", false, "12"},
               {"abc", false, "abc"}, {"", false, ""}, {"100", true, "100"}, {"1", true, "1"},
               // Only a whole number is a count: no leading number of a longer text.
               {"12abc", false, "12abc"}, {"nan", false, "nan"}, {"inf", false, "inf"}, {"1e309", false, "1e309"},
               {"1,5", false, "1,5"}, {" 7 ", true, " 7 "}};
  for (const auto& c : cases) {
    dialog->CountEdit()->setText(c.text);
    int n = 0;
    EXPECT_EQ(c.accepted, dialog->CheckCount(&n)) << c.text;
    EXPECT_EQ(QString(c.editAfter), dialog->CountEdit()->text()) << c.text;
  }
  dialog->OnToolButton(1);
  dialog->OnToolButton(2);
  EXPECT_EQ(2, dialog->SelectedTool());
  EXPECT_EQ(3, dialog->Trace()->IsMoveEnable() ? 3 : 0);
  EXPECT_EQ(0, dialog->Trace()->IsDragZoomEnable());
}

class StuckSeriesDialogTest : public SeriesDialogTest {
 protected:
  void SetUp() override {
    stuck = true;
    SeriesDialogTest::SetUp();
  }
};

TEST_F(StuckSeriesDialogTest, ClosingDuringASeriesStopsIt) {
  dialog = std::make_unique<CRepeatSingSampleDlg>(Owner());
  dialog->show();
  dialog->CountEdit()->setText("5");
  dialog->OnStart();
  QTest::qWait(300);
  EXPECT_TRUE(dialog->IsSampling());
  const auto t0 = std::chrono::steady_clock::now();
  dialog->close();
  ASSERT_TRUE(WaitUntil([&] { return !dialog->IsSampling(); }, 3000));
  EXPECT_TRUE(dialog->StartButton()->isEnabled());
  dialog.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

// Stop while the series waits for its capture on a slow line (every reply
// 150 ms late, a read always in flight): the stop is taken at once, the
// window's thread never waits for the drive, the series ends and sends no
// more requests, the dialog finishes in the stop's completion and says
// "Sample out!" once.
TEST_F(StuckSeriesDialogTest, StopDuringAReadInFlightNeverBlocksTheWindow) {
  OpenDialog();
  dialog->CountEdit()->setText("5");
  drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
  dialog->OnStart();
  ASSERT_TRUE(dialog->IsSampling());
  // The set-up writes and the run's start are out; the capture is awaited.
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const sim::RequestRecord& r : drive.RequestLog())
          if (r.function == 0x03 && r.address == scopereg::kState) return true;
        return false;
      },
      10000));
  QTest::qWait(60);  // into the next read's delay
  QElapsedTimer call;
  call.start();
  dialog->OnStop();
  const qint64 callMs = call.elapsed();
  bool ended = false;
  const qint64 stall = LongestStall([&] { return !dialog->IsSampling(); }, 5000, &ended);
  ASSERT_TRUE(ended) << "the series ends";
  EXPECT_LT(callMs, 50) << "the stop returns at once";
  EXPECT_LT(stall, 50) << "the window's thread never waits for the drive";
  EXPECT_TRUE(dialog->StartButton()->isEnabled());
  EXPECT_EQ(-1, this->ended) << "a stopped series is not reported as ended";
  // Nothing more of the series goes out.
  QTest::qWait(200);
  const size_t after = drive.RequestLog().size();
  QTest::qWait(400);
  EXPECT_EQ(after, drive.RequestLog().size());
  // The capture the stop ended is said to be out, once.
  EXPECT_EQ(messages, QStringList{"Sample out!"});
}
