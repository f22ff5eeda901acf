// The view's analysis windows opened through the view against the simulated
// drive: the repeated single sampling of three runs with their run files,
// the positioning time of a simulated move, the scope parameter panel read
// and written with a failing row, and the resonance analysis of a span
// picked with the mouse.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <filesystem>

#include "CDialogScopeFft.h"
#include "CFenwyTraceAPI.h"
#include "CNewScopeParDlg.h"
#include "CRepeatSingSampleDlg.h"
#include "CTriggerLocationTimeDlg.h"
#include "CVScope.h"
#include "LanguageTexts.h"
#include "ScopeViewSimFixture.h"

namespace fs = std::filesystem;

namespace {

CDBPARAMETER Param(const char* code, int address, int width) {
  CDBPARAMETER p;
  p.NUM = code;
  p.Name = code;
  p.Address = address;
  p.Width = width;
  p.Min = -1000000;
  p.Max = 1000000;
  return p;
}

// The simulated drive plays a positioning move on the channels of the move
// command (code 130) and of its deviation (code 133); DO1 is the
// positioning-complete output.
class AnalysisViewSimTest : public ViewSimTest {
 protected:
  sim::ScopeSimOptions simOptions() override {
    sim::ScopeSimOptions o = ViewSimTest::simOptions();
    o.moveCommandCode = 130;
    o.moveDeviationCode = 133;
    return o;
  }
  void SetUp() override {
    ViewSimTest::SetUp();
    context.doFunction = [](const IOConfigParam& d, int& value, std::string& text) {
      value = d.Pin == "DO1" ? 11 : 5;
      text = d.Pin == "DO1" ? "11-定位完成" : "5-运行中";
      return true;
    };
    context.findParameter = [](const std::string& code, CDBPARAMETER& record) {
      if (code != "P0320") return false;
      record.NUM = code;
      record.Options = {{5, "5-运行中"}, {11, "11-定位完成"}};
      return true;
    };
  }
  // Channel 1 the move command, 2 its deviation, 4 the DO word with DO1 ticked.
  void ChooseMoveChannels() {
    COSCSettingChildDialog* card = view->Card();
    ASSERT_TRUE(WaitUntil([&] { return card->BitList(false)->count() > 0 &&
                                       card->BitList(false)->item(0)->text().contains(QString::fromUtf8("定位完成")); },
                          5000));
    card->SetContinuous(false);
    card->SetInterval(1);
    card->SelectChannelByCode(1, 130);
    card->SelectChannelByCode(2, 133);
    card->SelectChannelByCode(4, 2);
    card->BitList(false)->item(0)->setCheckState(Qt::Checked);
    // Triggered when the move command's increments rise through 100.
    card->SourceList(0)->setCurrentIndex(card->SourceList(0)->findData(1));
    card->LevelEdit(0)->setText("100");
    card->PercentEdit()->setText("30");
  }
};

}  // namespace

TEST_F(AnalysisViewSimTest, RepeatedSamplingOfThreeRunsThroughTheView) {
  MakeView();
  ChooseMoveChannels();
  const std::string runFolder = context.programFolder + "WaveFiles/MultiSampSData";
  int runs = -1, curves = 0;
  QStringList dialogMessages;
  view->m_runModal = [&](QDialog& d) {
    auto* series = dynamic_cast<CRepeatSingSampleDlg*>(&d);
    ASSERT_NE(nullptr, series);
    series->show();
    const int before = static_cast<int>(messages.size());
    int ended = -1;
    QObject::connect(series, &CRepeatSingSampleDlg::seriesEnded, [&](int n) { ended = n; });
    series->CountEdit()->setText("3");
    series->OnStart();
    ASSERT_TRUE(WaitUntil([&] { return ended >= 0; }, 60000)) << messages.join("|").toStdString();
    runs = static_cast<int>(series->Runs().size());
    curves = series->Trace()->GetCurveCount();
    dialogMessages = messages.mid(before);
    EXPECT_EQ(3, series->RunList()->topLevelItemCount());
    series->grab().save(QString::fromStdString(Artifacts() + "/scope_view_repeated_sampling.png"));
    series->close();
  };
  view->UpdateCommandStates();
  ASSERT_TRUE(view->Action(scopecmd::kRepeat)->isEnabled());
  view->Action(scopecmd::kRepeat)->trigger();
  EXPECT_TRUE(dialogMessages.empty()) << dialogMessages.join("|").toStdString();
  EXPECT_EQ(3, runs);
  // Three measured channels a run; the DO word gets bands only once a wave
  // file has set up the program-wide DO bit selection.
  EXPECT_EQ(3 * 3, curves);
  ASSERT_TRUE(fs::is_directory(runFolder)) << "the run folder is made with its parents";
  int files = 0;
  for (const auto& e : fs::directory_iterator(runFolder)) files += e.path().extension() == ".csv";
  EXPECT_EQ(3, files);
  ASSERT_NE(nullptr, view->RepeatDialog());
  EXPECT_FALSE(view->RepeatDialog()->IsSampling());
}

TEST_F(AnalysisViewSimTest, PositioningTimeOfASimulatedMoveThroughTheView) {
  MakeView();
  view->UpdateCommandStates();
  EXPECT_FALSE(view->Action(scopecmd::kPositioning)->isEnabled()) << "nothing recorded yet";
  ChooseMoveChannels();
  ASSERT_TRUE(StartSampling(1)) << messages.join("|").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return view->m_state == 0; }, 10000));
  ASSERT_EQ(1, view->m_dataPresent);
  view->UpdateCommandStates();
  view->Action(scopecmd::kPositioning)->trigger();
  CTriggerLocationTimeDlg* dialog = view->PositioningDialog();
  ASSERT_NE(nullptr, dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ("--", dialog->SettlingText());
  dialog->OnCalculate();
  EXPECT_EQ("1.250", dialog->SettlingText());
  dialog->close();
  view->Action(scopecmd::kPositioning)->trigger();
  EXPECT_EQ(dialog, view->PositioningDialog()) << "the same dialog comes back";
  EXPECT_EQ("--", dialog->SettlingText()) << "reopening clears the last figures";
  dialog->OnCalculate();
  // In position ten samples after the command's last increment, at 0.125 ms a sample.
  EXPECT_EQ("1.250", dialog->SettlingText());
  EXPECT_EQ("10.000", dialog->DeviationText());
}

TEST_F(AnalysisViewSimTest, ParameterPanelReadsAndWritesThroughTheView) {
  auto& regs = drive.Registers();
  regs.Define(0x0101, 16, 1234);
  regs.Define(0x0201, 32, 0x00012345);
  MakeView();
  // The third row's register does not exist in the drive: its read fails.
  view->m_scopeParams = {Param("P0101", 0x0101, 16), Param("P0201", 0x0201, 32), Param("P0999", 0x0999, 16)};
  view->UpdateCommandStates();
  view->Action(scopecmd::kParams)->trigger();
  CNewScopeParDlg* panel = view->ParamPanel();
  ASSERT_NE(nullptr, panel);
  EXPECT_TRUE(panel->isVisible());
  messages.clear();
  const QStringList& told = messages;
  QTableWidget* table = panel->Table();
  ASSERT_EQ(3, table->rowCount());
  panel->OnSelectAll(true);
  panel->OnReadParams();
  ASSERT_TRUE(WaitUntil([&] { return !panel->IsBusy(); }, 10000));
  EXPECT_EQ("1234", table->item(0, 2)->text());
  EXPECT_EQ(QString::number(0x00012345), table->item(1, 2)->text());
  ASSERT_EQ(1, told.size());
  EXPECT_EQ(QString::fromStdString(GetLangString("IDS_NewScopeParDlg_10")), told[0]) << "the failed row is reported";

  table->item(2, 0)->setCheckState(Qt::Unchecked);
  table->item(0, 2)->setText("77");
  table->item(1, 2)->setText("-5");
  panel->OnWriteParams();
  ASSERT_TRUE(WaitUntil([&] { return !panel->IsBusy(); }, 10000));
  EXPECT_EQ(77, regs.Get16(0x0101));
  EXPECT_EQ(static_cast<uint32_t>(-5), regs.Get32(0x0201));
  ASSERT_EQ(2, told.size());
  EXPECT_EQ(QString::fromStdString(GetLangString("IDS_NewScopeParDlg_22")), told[1]);
  panel->close();
  ASSERT_EQ(3u, view->m_scopeParams.size());
  EXPECT_EQ(77, view->m_scopeParams[0].CurValue) << "the view keeps the panel's list";
  EXPECT_EQ(-5, view->m_scopeParams[1].CurValue);
}

TEST_F(AnalysisViewSimTest, ResonanceAnalysisOfAPickedSpanThroughTheView) {
  MakeView();
  Capture();
  std::vector<std::string> names;
  int fftSize = 0;
  size_t spectra = 0;
  view->m_runModal = [&](QDialog& d) {
    auto* fft = dynamic_cast<CDialogScopeFft*>(&d);
    ASSERT_NE(nullptr, fft);
    fft->show();
    fftSize = fft->FftSize();
    spectra = fft->Curves().size();
    fft->grab().save(QString::fromStdString(Artifacts() + "/scope_view_resonance_of_a_span.png"));
  };
  std::vector<float> picked;
  QObject::connect(view.get(), &CNewScopeView::ResonanceRequested,
                   [&](const std::vector<std::string>& n, const std::vector<uint32_t>&, const std::vector<float>& s,
                       double) { names = n, picked = s; });
  view->UpdateCommandStates();
  view->Action(scopecmd::kResonance)->trigger();
  ASSERT_EQ(1, view->m_resonanceMode);
  CVScope* plot = view->Plot();
  plot->CalcLayout();
  const int x0 = plot->SampleToX(200), x1 = plot->SampleToX(712);
  const int y = (plot->m_plot.top + plot->m_plot.bottom) / 2;
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(x0, y - 30));
  QTest::mouseMove(plot, QPoint(x1, y + 30));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(x1, y + 30));
  ASSERT_EQ(4u, names.size());
  EXPECT_EQ("Step 130", names[0]);
  const size_t span = picked.size() / 4;
  EXPECT_NEAR(512.0, static_cast<double>(span), 8.0) << "the picked span's samples of each channel";
  EXPECT_EQ(plot->m_ch[0].m_samples[size_t(plot->XToSample(x0))], picked[0]);
  EXPECT_EQ(4u, spectra) << "one spectrum a channel";
  EXPECT_GE(fftSize, static_cast<int>(span)) << "padded to a power of two";
  EXPECT_EQ(0, fftSize & (fftSize - 1));
}
