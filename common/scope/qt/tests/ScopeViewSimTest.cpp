// The oscilloscope view against the simulated drive on a pty: a triggered
// capture with known signals probed in the plot's picture and saved as a
// wave file compared with an expected file; a stream with autosave
// rollover; a lost link during a stream; the toolbar's enable and tick
// rules in every sampling state; the cursor panel's read-outs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QListWidget>
#include <QLabel>
#include <QScrollBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QAction>
#include <fstream>

#include "CNewScopeCursorDlg.h"
#include "CScriptedFileChooser.h"
#include "CScriptedPrompt.h"
#include "CNewScopeView.h"
#include "COSCSettingChildDialog.h"
#include "CTriggerLocationTimeDlg.h"
#include "CVScope.h"
#include "ScopeSignals.h"
#include "GbkText.h"
#include "LanguageTexts.h"
#include "NoHardLinks.h"
#include "ScopeViewSimFixture.h"
#include "ScopeWindowStall.h"

namespace {

bool IsColour(const QImage& img, int x, int y, uint32_t rgb) {
  return (img.pixel(x, y) & 0xFFFFFF) == (ScopeColour(rgb).rgb() & 0xFFFFFF);
}
bool ColumnHas(const QImage& img, int x, int y0, int y1, uint32_t rgb) {
  for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
    if (IsColour(img, x, y, rgb)) return true;
  return false;
}
// The curve may be crossed by a dotted grid line: a neighbouring column counts.
bool NearHas(const QImage& img, int x, int y0, int y1, uint32_t rgb) {
  return ColumnHas(img, x - 1, y0, y1, rgb) || ColumnHas(img, x, y0, y1, rgb) || ColumnHas(img, x + 1, y0, y1, rgb);
}
// A text pixel of a colour on white: anti-aliased, it lies between white and the colour.
bool IsTint(const QImage& img, int x, int y, uint32_t rgb) {
  const QColor p(img.pixel(x, y)), c = ScopeColour(rgb);
  const int pr[3] = {p.red(), p.green(), p.blue()}, cr[3] = {c.red(), c.green(), c.blue()};
  double a = 0;
  for (int i = 0; i < 3; ++i)
    if (cr[i] < 255) a = std::max(a, double(255 - pr[i]) / (255 - cr[i]));
  if (a < 0.5) return false;
  for (int i = 0; i < 3; ++i)
    if (std::abs(255 - a * (255 - cr[i]) - pr[i]) > 40) return false;
  return true;
}

}  // namespace

TEST_F(ViewSimTest, CaptureWithKnownSignalsPlotProbesAndWaveFile) {
  MakeView();
  Capture();
  CVScope* plot = view->Plot();
  const sim::ScopeCaptureTruth truth = sequence->LastCapture();
  // 4096 points show 1000 samples of each analog channel.
  ASSERT_EQ(1000, plot->m_ch[0].m_count);
  EXPECT_EQ("Step 130", plot->m_ch[0].m_name);
  for (int ch = 0; ch < 4; ++ch)
    for (int i : {0, 299, 300, 301, 999})
      EXPECT_EQ(double(sim::ScopeSignalRaw(ch, truth.codes[ch], truth.firstSample + i)), plot->m_ch[size_t(ch)].m_samples[size_t(i)])
          << "ch" << ch + 1 << " i " << i;
  EXPECT_EQ(1, plot->m_triggerMark);
  EXPECT_EQ(300, plot->m_triggerPos);
  EXPECT_EQ(1, view->m_dataPresent);
  // Time-per-division: the whole recording, then 12.3750 down to 0.1250.
  QComboBox* box = view->TimeDivBox();
  ASSERT_EQ(100, box->count());
  EXPECT_EQ(QString::fromStdString(GetLangString("IDS_NewScopeView_98")), box->itemText(0));
  EXPECT_EQ("12.3750", box->itemText(1));
  EXPECT_EQ("0.1250", box->itemText(99));

  // Picture probes at computed points.
  const QImage img = plot->Render();
  img.save(QString::fromStdString(Artifacts() + "/scope_view_capture_plot.png"));
  plot->CalcLayout();
  for (int ch = 0; ch < 4; ++ch) {
    const CChannel& c = plot->m_ch[size_t(ch)];
    for (int i : {150, 700, 950}) {
      const int x = plot->SampleToX(i), y = CVScope::ValueToY(c.m_samples[size_t(i)], c.m_range[0], c.m_range[1], plot->m_plot);
      if (y <= plot->m_plot.top + 1 || y >= plot->m_plot.bottom - 1) continue;  // on the border
      EXPECT_TRUE(NearHas(img, x, y - 1, y + 1, c.m_colour)) << "ch" << ch + 1 << " sample " << i;
    }
  }
  // The step's edge spans the column of sample 300 on channel 1; the trigger mark above it.
  const int x300 = plot->SampleToX(300);
  const CChannel& c1 = plot->m_ch[0];
  const int yLow = CVScope::ValueToY(0, c1.m_range[0], c1.m_range[1], plot->m_plot);
  const int yHigh = CVScope::ValueToY(sim::kStepHigh, c1.m_range[0], c1.m_range[1], plot->m_plot);
  // With channel 1 alone, so that no other curve crosses the edge.
  for (int k = 1; k < 4; ++k) plot->m_ch[size_t(k)].m_visible = 0;
  const QImage alone = plot->Render();
  for (int k = 1; k < 4; ++k) plot->m_ch[size_t(k)].m_visible = 1;
  int spanned = 0;
  // A dotted grid line drawn over the edge takes every other pixel of its column.
  for (int y = yHigh + 2; y < yLow - 2; ++y)
    spanned += NearHas(alone, x300, y, y, c1.m_colour) || NearHas(alone, x300, y, y, Rgb(100, 100, 100));
  EXPECT_GE(spanned, yLow - yHigh - 4 - 5);  // less the grid lines that cross it
  EXPECT_TRUE(IsColour(img, x300, 33, Rgb(179, 0, 0)));
  // Axis texts: channel 1's top number is drawn left of the plot's top edge.
  int textPixels = 0;
  for (int x = plot->m_plot.left - 80; x < plot->m_plot.left - 5; ++x)
    for (int y = plot->m_plot.top - 6; y <= plot->m_plot.top + 6; ++y) textPixels += IsTint(img, x, y, c1.m_colour);
  EXPECT_GT(textPixels, 20);
  // No channel-1 number in the cells of channel 3's column beside it is channel 1's colour.
  int wrong = 0;
  for (int x = plot->m_plot.left - 160; x < plot->m_plot.left - 85; ++x)
    for (int y = plot->m_plot.top - 6; y <= plot->m_plot.top + 6; ++y) wrong += IsTint(img, x, y, c1.m_colour);
  EXPECT_EQ(0, wrong);
  view->grab().save(QString::fromStdString(Artifacts() + "/scope_view_capture.png"));
  view->Card()->grab().save(QString::fromStdString(Artifacts() + "/scope_card.png"));

  // Saved without an extension: ".csv" is appended; compared with the expected file.
  const std::string saved = folder.Path() + "/capture";
  ASSERT_TRUE(view->SaveWaveFile(QString::fromStdString(saved)));
  const std::vector<std::string> got = Lines(saved + ".csv");
  QFile::remove(QString::fromStdString(Artifacts() + "/scope_view_capture.csv"));
  QFile::copy(QString::fromStdString(saved + ".csv"), QString::fromStdString(Artifacts() + "/scope_view_capture.csv"));
  const char* golden = std::getenv("TW_SOURCE_DIR");
  const std::vector<std::string> want = Lines(std::string(golden ? golden : ".") + "/common/scope/qt/tests/golden/capture.csv");
  ASSERT_EQ(want.size(), got.size());
  const std::string startLabel = tw::Utf8ToGbk(GetLangString("IDS_NewScopeView_85")).substr(0, 6);
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i].rfind(startLabel, 0) == 0) continue;  // the start time differs
    EXPECT_EQ(want[i], got[i]) << "line " << i + 1;
  }
  // Zoom view over the step and the value read-out, as pictures.
  view->OnZoom();
  EXPECT_EQ(1, view->m_zoomMode);
  EXPECT_FALSE(view->Card()->ScaleList(0)->isEnabled());
  plot->ZoomToRect(QRect(QPoint(plot->SampleToX(250), plot->m_plot.top), QPoint(plot->SampleToX(400), plot->m_plot.bottom - 1)));
  EXPECT_NEAR(250, plot->m_zoomFirst, 2);
  EXPECT_NEAR(400, plot->m_zoomLast, 2);
  QTest::qWait(20);
  view->grab().save(QString::fromStdString(Artifacts() + "/scope_view_zoom.png"));
  view->OnZoomOut();
  EXPECT_EQ(0, plot->m_zoomView);
  view->OnToggleReadout();
  plot->m_mouseX = plot->SampleToX(600);
  plot->m_mouseY = 200;
  plot->update();
  QTest::qWait(20);
  view->grab().save(QString::fromStdString(Artifacts() + "/scope_view_readout.png"));
  view->OnToggleReadout();

  // Upper-case extension: saved as it stands; read back equal.
  ASSERT_TRUE(view->SaveWaveFile(QString::fromStdString(folder.Path() + "/UPPER.CSV")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder.Path() + "/UPPER.CSV")));
  // Other channels chosen meanwhile: the opened file puts its own back in the
  // boxes, and its curves carry their names (drawn as the axis titles).
  COSCSettingChildDialog* card = view->Card();
  card->SelectChannelByCode(1, 133);
  card->SelectChannelByCode(4, 186);
  ASSERT_TRUE(view->OpenWaveFile(QString::fromStdString(folder.Path() + "/UPPER.CSV")));
  EXPECT_EQ(1000, plot->m_ch[0].m_count);
  EXPECT_DOUBLE_EQ(sim::kStepHigh, plot->m_ch[0].m_samples[500]);
  EXPECT_EQ("Step 130", card->GetChannelName(1));
  EXPECT_EQ("Sine 132", card->GetChannelName(4));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(card->GetChannelName(k + 1), plot->m_ch[size_t(k)].m_name) << "ch" << k + 1;
  EXPECT_EQ("Step 130", plot->m_ch[0].m_name);
}

// The four file commands, as the toolbar runs them, ask the program's own
// file chooser and prompt (scripted here): each writes or reads the file
// chosen, a cancelled chooser does nothing, and an existing wave file is
// replaced only after the question.
// With "无触发" the drive records at once: there is no trigger sample, and
// no mark is drawn over the plot.
TEST_F(ViewSimTest, ACaptureWithoutTriggerHasNoTriggerMark) {
  MakeView();
  COSCSettingChildDialog* card = view->Card();
  card->SetContinuous(false);
  card->SetInterval(1);
  const int none = card->SourceList(0)->findData(0);
  ASSERT_GE(none, 0);
  card->SourceList(0)->setCurrentIndex(none);
  ASSERT_TRUE(StartSampling(1)) << messages.join("|").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return view->m_state == 0; }, 10000));
  CVScope* plot = view->Plot();
  ASSERT_GT(plot->m_ch[0].m_count, 0);
  EXPECT_EQ(0, plot->m_triggerMark);
  const QImage img = plot->Render();
  img.save(QString::fromStdString(Artifacts() + "/scope_view_capture_no_trigger.png"));
  int marked = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 0; x < img.width(); ++x) marked += IsColour(img, x, y, Rgb(179, 0, 0));
  EXPECT_EQ(0, marked);
  // Armed with a trigger again, the mark comes back.
  Capture();
  EXPECT_EQ(1, plot->m_triggerMark);
}

// The positioning-time template: a start that goes through also opens the
// positioning-time window; another template's start does not.
TEST_F(ViewSimTest, APositioningTimeStartOpensItsWindow) {
  MakeView();
  COSCSettingChildDialog* card = view->Card();
  card->SetContinuous(false);
  card->SetInterval(1);
  card->TemplateList()->setCurrentRow(0);
  ASSERT_TRUE(StartSampling(1)) << messages.join("|").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return view->m_state == 0; }, 10000));
  EXPECT_TRUE(view->PositioningDialog() == nullptr || !view->PositioningDialog()->isVisible());
  card->TemplateList()->setCurrentRow(COSCSettingChildDialog::kPositioningTemplate);
  card->SetInterval(1);
  ASSERT_TRUE(StartSampling(1)) << messages.join("|").toStdString();
  ASSERT_NE(view->PositioningDialog(), nullptr);
  EXPECT_TRUE(view->PositioningDialog()->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return view->m_state == 0; }, 10000));
  view->PositioningDialog()->close();
}

TEST_F(ViewSimTest, FileCommandsGoThroughTheProgramsChooserAndPrompt) {
  CScriptedPrompt prompt;
  // The view's own message boxes, not the fixture's.
  view = std::make_unique<CNewScopeView>(context);
  view->resize(1230, 950);
  view->show();
  CScriptedFileChooser chooser;
  Capture();
  const QString waves = QString::fromStdString(folder.Path() + "/waves");
  const QString saved = waves + "/run";
  const auto run = [&](int command) { view->Action(command)->trigger(); };

  chooser.answers = {saved};
  run(scopecmd::kSave);
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].kind, CScriptedFileChooser::kSave);
  EXPECT_EQ(chooser.asked[0].folder, waves);
  ASSERT_TRUE(QFile::exists(saved + ".csv"));
  EXPECT_TRUE(prompt.shown.empty());
  // Saving over it asks first; No leads back to the chooser, cancelled there.
  QFile::resize(saved + ".csv", 10);
  prompt.answers = {CPrompt::kIdNo};
  chooser.answers = {saved + ".csv"};
  run(scopecmd::kSave);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].buttons, CPrompt::kYesNo);
  EXPECT_EQ(chooser.asked.size(), 3u);
  EXPECT_EQ(QFileInfo(saved + ".csv").size(), 10);
  chooser.answers = {saved + ".csv"};
  run(scopecmd::kSave);  // Yes
  EXPECT_GT(QFileInfo(saved + ".csv").size(), 1000);

  chooser.answers = {waves + "/shot"};
  run(scopecmd::kScreenshot);
  QFile shot(waves + "/shot.bmp");
  ASSERT_TRUE(shot.open(QIODevice::ReadOnly));
  EXPECT_EQ(shot.read(2), QByteArray("BM"));

  chooser.answers = {saved + ".csv"};
  run(scopecmd::kCompare);
  EXPECT_EQ(chooser.asked.back().kind, CScriptedFileChooser::kOpen);
  EXPECT_EQ(view->Plot()->m_showCompare, 1);
  EXPECT_EQ(view->Plot()->m_cmp[0].m_count, view->Plot()->m_ch[0].m_count);

  // Opened in a fresh view: the capture comes back.
  const int count = view->Plot()->m_ch[0].m_count;
  const double sample = view->Plot()->m_ch[0].m_samples[500];
  view.reset();
  MakeView();
  chooser.answers = {saved + ".csv"};
  run(scopecmd::kOpen);
  EXPECT_EQ(chooser.asked.back().kind, CScriptedFileChooser::kOpen);
  EXPECT_EQ(view->Plot()->m_ch[0].m_count, count);
  EXPECT_DOUBLE_EQ(view->Plot()->m_ch[0].m_samples[500], sample);

  // Cancelled choosers: nothing written, nothing shown.
  const size_t asked = chooser.asked.size(), shown = prompt.shown.size();
  for (int command : {scopecmd::kOpen, scopecmd::kSave, scopecmd::kScreenshot, scopecmd::kCompare}) run(command);
  EXPECT_EQ(chooser.asked.size(), asked + 4);
  EXPECT_EQ(prompt.shown.size(), shown);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(QDir(waves).entryList(QDir::Files).size(), 2);
}

// A view narrower than its settings panel scrolls the panel: every control
// keeps at least the width its content needs, and the plot keeps its place.
TEST_F(ViewSimTest, ANarrowViewScrollsThePanelInsteadOfSqueezingIt) {
  MakeView();
  view->resize(900, 700);
  QTest::qWait(20);
  COSCSettingChildDialog* card = view->Card();
  ASSERT_NE(nullptr, card);
  auto* area = qobject_cast<QScrollArea*>(card->parentWidget() ? card->parentWidget()->parentWidget() : nullptr);
  ASSERT_NE(nullptr, area);
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
  EXPECT_GE(card->width(), card->minimumSizeHint().width());
  for (QWidget* w : card->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(card) || !(qobject_cast<QComboBox*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QListWidget*>(w)))
      continue;
    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->metaObject()->className() << " "
                                                         << w->objectName().toStdString();
  }
  // The panel sits under the plot and above the tool bar.
  EXPECT_LE(view->Plot()->geometry().bottom(), area->geometry().top());
  EXPECT_LE(area->geometry().bottom(), view->height());
  view->grab().save(QString::fromStdString(Artifacts() + "/scope_view_narrow.png"));
}

TEST_F(ViewSimTest, CursorPanelReadsOutTheCapture) {
  MakeView();
  Capture();
  view->OnCursorPanel();
  CNewScopeCursorDlg* panel = view->CursorPanel();
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(1, view->m_cursorPanelOpen);
  EXPECT_EQ(1, view->Plot()->m_cursorMode);
  QTableWidget* t = panel->Table();
  EXPECT_EQ(7, t->columnCount());
  ASSERT_EQ(5, t->rowCount());  // time and the four channels
  // All five rows in sight as the panel opens.
  QTest::qWait(20);
  EXPECT_LE(t->visualItemRect(t->item(4, 0)).bottom(), t->viewport()->height()) << panel->height();
  // The buttons speak the program's language, and the columns fill the table.
  QStringList buttonTexts;
  for (QPushButton* b : panel->findChildren<QPushButton*>()) buttonTexts << b->text();
  buttonTexts.sort();
  EXPECT_EQ(QStringList({QString::fromUtf8("取消"), QString::fromUtf8("确定")}), buttonTexts);
  const auto columnsWidth = [t] {
    int sum = 0;
    for (int c = 0; c < t->columnCount(); ++c) sum += t->columnWidth(c);
    return sum;
  };
  EXPECT_GE(columnsWidth(), t->viewport()->width() - 2) << t->viewport()->width();
  panel->grab().save(QString::fromStdString(Artifacts() + "/scope_cursor_panel.png"));
  int a, b;
  view->Plot()->GetCursorIndices(a, b);
  char want[64];
  std::snprintf(want, sizeof want, "%.5f", view->Plot()->m_ch[0].m_samples[size_t(b)] - view->Plot()->m_ch[0].m_samples[size_t(a)]);
  EXPECT_EQ(want, t->item(1, 3)->text().toStdString());
  QTest::qWait(30);
  view->grab().save(QString::fromStdString(Artifacts() + "/scope_view_cursors.png"));
  panel->grab().save(QString::fromStdString(Artifacts() + "/scope_cursor_panel.png"));
  panel->HorizontalButton()->click();
  EXPECT_EQ(4, t->columnCount());
  QTest::qWait(20);
  EXPECT_GE(columnsWidth(), t->viewport()->width() - 2) << t->viewport()->width();
  EXPECT_EQ(2, view->Plot()->m_cursorMode);
  // The second press closes the panel; the third opens the same object.
  view->OnCursorPanel();
  EXPECT_EQ(0, view->m_cursorPanelOpen);
  EXPECT_EQ(0, view->Plot()->m_cursorMode);
  view->OnCursorPanel();
  EXPECT_EQ(panel, view->CursorPanel());
  EXPECT_EQ(7, t->columnCount());
}

// Enable and tick rules of the toolbar in every sampling state.
TEST_F(ViewSimTest, ToolbarEnableAndTickTable) {
  MakeView();
  struct Row {
    int id;
    bool idle, idleData, capture, stream, disconnected;
  };
  using namespace scopecmd;
  const Row rows[] = {
      // id            idle  data   capture stream disconn.
      {kOpen,          true, true,  true,  false, true},
      {kSave,          true, true,  true,  false, true},
      {kScreenshot,    true, true,  true,  true,  true},
      {kCursor,        false, true, true,  false, true},
      {kReadout,       false, true, true,  true,  true},
      {kPositioning,   false, true, true,  true,  true},
      {kZoom,          false, true, true,  false, true},
      {kZoomOut,       false, true, true,  false, true},
      {kAutoFit,       false, true, true,  true,  true},
      {kCompare,       true, true,  true,  false, true},
      {kCancelCompare, true, true,  true,  false, true},
      {kResonance,     false, true, true,  false, true},
      {kReadDrive,     true, true,  false, false, false},
      {kStart,         true, true,  false, false, false},
      {kStop,          false, false, true, true,  false},
      {kContiPath,     true, true,  true,  false, true},
  };
  auto check = [&](const char* state, bool Row::*column) {
    view->UpdateCommandStates();
    for (const Row& r : rows) EXPECT_EQ(r.*column, view->Action(r.id)->isEnabled()) << state << " command " << r.id;
  };
  check("idle", &Row::idle);
  view->m_dataPresent = 1;
  check("idle with data", &Row::idleData);
  view->m_state = 1;
  check("capture", &Row::capture);
  view->m_state = 0;
  // Ticks follow the flags.
  view->OnZoom();
  view->OnToggleReadout();
  view->UpdateCommandStates();
  EXPECT_TRUE(view->Action(kZoom)->isChecked());
  EXPECT_TRUE(view->Action(kReadout)->isChecked());
  EXPECT_FALSE(view->Action(kCursor)->isChecked());
  view->OnZoomOut();
  view->OnToggleReadout();
  view->UpdateCommandStates();
  EXPECT_FALSE(view->Action(kZoom)->isChecked());
  EXPECT_FALSE(view->Action(kReadout)->isChecked());

  view->Card()->SetContinuous(true);
  ASSERT_TRUE(StartSampling(2)) << messages.join("|").toStdString();
  check("stream", &Row::stream);
  EXPECT_TRUE(StopSampling());
  connected = false;
  check("disconnected", &Row::disconnected);
}

// The autosave rollover with a short recording length: every full
// recording goes to its own file, and the stop writes the rest.
TEST_F(ViewSimTest, StreamWithAutosaveRollover) {
  MakeView();
  drive.SetStreamPeriod(std::chrono::microseconds(700));
  view->SetStreamRollover(400);  // 50 frames, about 0.6 s at the line rate
  view->Card()->SetContinuous(true);
  ASSERT_TRUE(StartSampling(2)) << messages.join("|").toStdString();
  EXPECT_EQ(1, view->Plot()->m_gridStyle);
  ASSERT_TRUE(WaitUntil([&] { return view->m_streamFiles.size() >= 3; }, 15000));
  view->grab().save(QString::fromStdString(Artifacts() + "/scope_view_stream.png"));
  // The record fills the plot from its left edge: no time before its start
  // takes the plot's room.
  EXPECT_GE(view->Plot()->m_first, 0);
  EXPECT_GT(view->Plot()->m_last, view->Plot()->m_first);
  // The card (but its visibility boxes) is locked while streaming.
  EXPECT_FALSE(view->Card()->ChannelList(0)->isEnabled());
  EXPECT_TRUE(view->Card()->VisibleBox(0)->isEnabled());
  // The method radio no longer decides the stop: the stream is stopped.
  view->Card()->TriggeredRadio()->setChecked(true);
  EXPECT_TRUE(StopSampling());
  EXPECT_FALSE(drive.IsStreaming());
  ASSERT_GE(view->m_streamFiles.size(), 4u);
  const ScopeFileTexts texts = ScopeFileTexts::FromLanguage();
  for (size_t i = 0; i + 1 < view->m_streamFiles.size(); ++i) {
    ScopeLoadedFile f;
    const ScopeResult r = ReadScopeCsv(view->m_streamFiles[i], texts, f);
    ASSERT_TRUE(r.ok) << view->m_streamFiles[i] << ": " << r.message;
    EXPECT_EQ(400, f.rows) << view->m_streamFiles[i];
    EXPECT_EQ(11, f.info.setup[0]);
  }
  // Files follow each other without a gap: the ramp on channel 3 goes on.
  ScopeLoadedFile first, second;
  ASSERT_TRUE(ReadScopeCsv(view->m_streamFiles[0], texts, first).ok);
  ASSERT_TRUE(ReadScopeCsv(view->m_streamFiles[1], texts, second).ok);
  const double step = first.live.ch[2].m_samples[1] - first.live.ch[2].m_samples[0];
  EXPECT_DOUBLE_EQ(first.live.ch[2].m_samples[399] + step, second.live.ch[2].m_samples[0]);
}

// A FAT or exFAT stick has no hard links: the autosaves and the stop's file
// are written all the same. A stop file that cannot be written is told as
// a failed autosave is.
TEST_F(ViewSimTest, AStreamSavesToAFolderWithoutHardLinksAndAFailedStopFileIsTold) {
  MakeView();
  NoHardLinksUnder fat(view->m_saveFolder);
  drive.SetStreamPeriod(std::chrono::microseconds(700));
  view->SetStreamRollover(400);
  view->Card()->SetContinuous(true);
  ASSERT_TRUE(StartSampling(2)) << messages.join("|").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return view->m_streamFiles.size() >= 2; }, 15000));
  EXPECT_TRUE(StopSampling());
  EXPECT_GT(NoHardLinksUnder::Refused(), 0);
  ASSERT_GE(view->m_streamFiles.size(), 3u) << "the autosaves and the stop's file";
  const ScopeFileTexts texts = ScopeFileTexts::FromLanguage();
  for (const std::string& file : view->m_streamFiles) {
    ScopeLoadedFile f;
    EXPECT_TRUE(ReadScopeCsv(file, texts, f).ok) << file;
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

  // The folder goes (a stick pulled) while the next recording runs.
  view->SetStreamRollover(1000000);
  ASSERT_TRUE(StartSampling(2)) << messages.join("|").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return view->Plot()->m_live.Length() > 0; }, 10000));
  const std::string gone = view->m_saveFolder + ".pulled";
  ASSERT_EQ(::rename(view->m_saveFolder.c_str(), gone.c_str()), 0);
  const size_t before = view->m_streamFiles.size();
  EXPECT_TRUE(StopSampling());
  EXPECT_EQ(before, view->m_streamFiles.size());
  EXPECT_TRUE(messages.join("|").contains(QString::fromStdString(GetLangString("IDS_NewScopeView_90")))) << messages.join("|").toStdString();
}

TEST_F(ViewSimTest, CommLossDuringAStream) {
  MakeView();
  drive.SetStreamPeriod(std::chrono::microseconds(1000));
  view->Card()->SetContinuous(true);
  ASSERT_TRUE(StartSampling(2));
  ASSERT_TRUE(WaitUntil([&] { return view->Plot()->m_live.Length() > 200; }, 5000));
  // The user switched the method meanwhile; the loss still ends the stream.
  view->Card()->TriggeredRadio()->setChecked(true);
  connected = false;
  ASSERT_TRUE(WaitUntil([&] { return view->m_state == 0; }, 5000));
  // What was recorded since the last autosave is the next wave file, and
  // the user is told the recording ended and where it went.
  ASSERT_EQ(1, messages.size()) << messages.join("|").toStdString();
  EXPECT_TRUE(messages[0].startsWith(QString::fromStdString(GetLangString("IDS_NewScopeView_140"))));
  ASSERT_EQ(1u, view->m_streamFiles.size());
  EXPECT_TRUE(messages[0].contains(QString::fromStdString(view->m_streamFiles[0])))
      << messages[0].toStdString() << " / " << view->m_streamFiles[0];
  ScopeLoadedFile saved;
  ASSERT_TRUE(ReadScopeCsv(view->m_streamFiles[0], ScopeFileTexts::FromLanguage(), saved).ok);
  EXPECT_EQ(view->Plot()->m_live.Length(), saved.rows);
  EXPECT_GT(saved.rows, 200);
  EXPECT_TRUE(view->Card()->ChannelList(0)->isEnabled());
  EXPECT_EQ(0, view->Plot()->m_gridStyle);
  {
    std::lock_guard<std::mutex> g(master.ReceiverLock());
    EXPECT_EQ(nullptr, master.GetStreamReceiverLocked());
  }
  const int length = view->Plot()->m_live.Length();
  QTest::qWait(50);
  EXPECT_EQ(length, view->Plot()->m_live.Length());
  connected = true;
  view->UpdateCommandStates();
  EXPECT_TRUE(view->Action(scopecmd::kStart)->isEnabled());

  // A drive that stops sending ends the recording the same way.
  messages.clear();
  view->Card()->SetContinuous(true);
  ASSERT_TRUE(StartSampling(2)) << messages.join("|").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return view->Plot()->m_live.Length() > 200; }, 5000));
  drive.StopStream();
  ASSERT_TRUE(WaitUntil([&] { return view->m_state == 0; }, 8000));
  ASSERT_EQ(1, messages.size()) << messages.join("|").toStdString();
  EXPECT_TRUE(messages[0].startsWith(QString::fromStdString(GetLangString("IDS_NewScopeView_141"))));
  EXPECT_EQ(2u, view->m_streamFiles.size());
}

TEST_F(ViewSimTest, ClosingDuringAStreamStopsTheDrive) {
  MakeView();
  drive.SetStreamPeriod(std::chrono::microseconds(1000));
  view->Card()->SetContinuous(true);
  view->OnStartSampling();
  ASSERT_TRUE(WaitUntil([&] { return view->Plot()->m_live.Length() > 100; }, 5000));
  view.reset();
  EXPECT_TRUE(WaitUntil([&] { return !drive.IsStreaming(); }, 2000));
  std::lock_guard<std::mutex> g(master.ReceiverLock());
  EXPECT_EQ(nullptr, master.GetStreamReceiverLocked());
}

TEST_F(ViewSimTest, StreamRefusedWhileDisconnected) {
  MakeView();
  connected = false;
  view->Card()->SetContinuous(true);
  view->OnStartSampling();
  EXPECT_EQ(0, view->m_state);
  ASSERT_EQ(1, messages.size());
  EXPECT_EQ(QString::fromStdString(GetLangString("IDS_NewScopeView_59")), messages[0]);
}

namespace {
// A drive whose capture never completes.
class StuckViewSimTest : public ViewSimTest {
 protected:
  sim::ScopeSimOptions simOptions() override {
    sim::ScopeSimOptions o;
    o.stuck = true;
    return o;
  }
};
}  // namespace

TEST_F(StuckViewSimTest, StopDuringTheUploadStopsTheDriveAndNoResultFollows) {
  MakeView();
  view->Card()->SetContinuous(false);
  ASSERT_TRUE(StartSampling(1));
  EXPECT_TRUE(view->Progress()->isVisible());
  EXPECT_FALSE(view->Action(scopecmd::kStart)->isEnabled());
  QTest::qWait(100);
  drive.ClearRequestLog();
  EXPECT_TRUE(StopSampling());
  EXPECT_FALSE(view->Progress()->isVisible());
  bool stopped = false;
  for (const sim::RequestRecord& r : drive.RequestLog())
    stopped |= r.function == 0x06 && r.address == scopereg::kRunControl && !r.values.empty() && r.values[0] == 2;
  EXPECT_TRUE(stopped);
  QTest::qWait(100);
  EXPECT_EQ(0, view->m_dataPresent);
  EXPECT_TRUE(view->Card()->ChannelList(0)->isEnabled());
}

namespace {
bool StopWritten(const std::vector<sim::RequestRecord>& log) {
  for (const sim::RequestRecord& r : log)
    if (r.function == 0x06 && r.address == scopereg::kRunControl && !r.values.empty() && r.values[0] == 2) return true;
  return false;
}
}  // namespace

// 停止采集 on a slow line while the capture's reads are in flight (every
// reply 150 ms late): the stop is taken at once, never refused, the upload
// ends at its next step, the drive's capture is stopped, and the window's
// thread never waits for the drive meanwhile.
TEST_F(StuckViewSimTest, StopWhileTheCapturesReadsAreInFlightNeverBlocksTheWindow) {
  MakeView();
  view->Card()->SetContinuous(false);
  ASSERT_TRUE(StartSampling(1));
  drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
  QTest::qWait(220);  // a read of the capture's state is on the line
  drive.ClearRequestLog();
  view->UpdateCommandStates();
  EXPECT_TRUE(view->Action(scopecmd::kStop)->isEnabled());
  QElapsedTimer call;
  call.start();
  view->Action(scopecmd::kStop)->trigger();
  const qint64 callMs = call.elapsed();
  bool ended = false;
  const qint64 stall = LongestStall([&] { return !view->IsStopping() && view->m_state == 0; }, 5000, &ended);
  ASSERT_TRUE(ended);
  EXPECT_LT(callMs, 50) << "the stop returns at once";
  EXPECT_LT(stall, 50) << "the window's thread waited for the drive";
  EXPECT_TRUE(StopWritten(drive.RequestLog()));
  EXPECT_FALSE(view->Progress()->isVisible());
  // The upload has ended: nothing more is read.
  QTest::qWait(200);
  const size_t after = drive.RequestLog().size();
  QTest::qWait(400);
  EXPECT_EQ(after, drive.RequestLog().size());
  EXPECT_EQ(0, view->m_dataPresent);
  EXPECT_TRUE(messages.empty()) << messages.join("|").toStdString();
}

// A stop while the start's reads and writes are still on the slow line is
// not refused as busy: the start goes no further, the drive's capture is
// stopped after what the start wrote, and no capture follows.
TEST_F(StuckViewSimTest, StopDuringTheStartEndsItAndNoCaptureFollows) {
  MakeView();
  view->Card()->SetContinuous(false);
  drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
  std::vector<int> states;
  QObject::connect(view.get(), &CNewScopeView::StateChanged, [&] { states.push_back(view->m_state); });
  view->OnStartSampling();
  ASSERT_TRUE(view->IsStarting());
  QTest::qWait(100);
  view->UpdateCommandStates();
  EXPECT_TRUE(view->Action(scopecmd::kStop)->isEnabled()) << "the stop is offered while the start runs";
  EXPECT_FALSE(view->Action(scopecmd::kStart)->isEnabled());
  QElapsedTimer call;
  call.start();
  view->OnStopSampling();
  EXPECT_LT(call.elapsed(), 50);
  EXPECT_FALSE(view->IsStarting());
  bool ended = false;
  const qint64 stall = LongestStall([&] { return !view->IsStopping(); }, 8000, &ended);
  ASSERT_TRUE(ended);
  EXPECT_LT(stall, 50);
  QTest::qWait(300);
  EXPECT_EQ(0, view->m_state);
  EXPECT_EQ(std::count(states.begin(), states.end(), 1), 0) << "no capture state after the stop";
  // The last run-control word the drive got is the stop.
  int last = -1;
  for (const sim::RequestRecord& r : drive.RequestLog())
    if (r.function == 0x06 && r.address == scopereg::kRunControl && !r.values.empty()) last = r.values[0];
  EXPECT_EQ(2, last);
  view->UpdateCommandStates();
  EXPECT_TRUE(view->Action(scopecmd::kStart)->isEnabled());
}

// The card's typed fields are read wholly before anything is sent: a text
// that is not one finite number of the field's kind is refused with the
// field's message, and the drive hears nothing.
TEST_F(ViewSimTest, TheCardsTypedFieldsAreReadWhollyBeforeAnythingIsSent) {
  MakeView();
  COSCSettingChildDialog* card = view->Card();
  card->SetContinuous(false);
  card->SourceList(0)->setCurrentIndex(card->SourceList(0)->findData(1));
  ASSERT_TRUE(card->LevelEdit(0)->isEnabled());
  ASSERT_TRUE(card->PercentEdit()->isEnabled());
  struct Field {
    const char* name;
    QLineEdit* edit;
    QString good;
    QString message;
  } fields[] = {
      {"interval", card->findChild<QLineEdit*>("c1049"), "1", CDriveWindow::NotAnInteger()},
      {"level A", card->LevelEdit(0), "2500", CDriveWindow::NotANumber()},
      {"percent", card->PercentEdit(), "30", CDriveWindow::NotAnInteger()},
  };
  const char* bad[] = {"", "abc", "12abc", "nan", "inf", "-inf", "1e309", "1,5", "1 2"};
  for (Field& f : fields) {
    ASSERT_NE(nullptr, f.edit) << f.name;
    for (const char* text : bad) {
      for (Field& g : fields) g.edit->setText(g.good);
      f.edit->setText(QString::fromUtf8(text));
      messages.clear();
      drive.ClearRequestLog();
      view->OnStartSampling();
      EXPECT_FALSE(view->IsStarting()) << f.name << " '" << text << "'";
      ASSERT_EQ(1, messages.size()) << f.name << " '" << text << "'";
      EXPECT_EQ(f.message, messages[0]) << f.name << " '" << text << "'";
      EXPECT_EQ(QString::fromUtf8(text), f.edit->text()) << "the typed text stays";
      QTest::qWait(20);
      EXPECT_TRUE(drive.RequestLog().empty()) << f.name << " '" << text << "': something was sent";
    }
  }
  // An interval of 0 is refused before anything is written, and its field
  // takes the focus with its text selected.
  for (Field& g : fields) g.edit->setText(g.good);
  QLineEdit* interval = fields[0].edit;
  interval->setText("0");
  view->window()->show();
  view->window()->activateWindow();
  view->Plot()->setFocus();
  messages.clear();
  drive.ClearRequestLog();
  view->OnStartSampling();
  ASSERT_TRUE(WaitUntil([&] { return !messages.empty() && !view->IsStarting(); }, 5000));
  EXPECT_EQ(messages[0], QString::fromStdString(GetLangString("IDS_NewScopeView_48")));
  EXPECT_EQ(QApplication::focusWidget(), interval);
  EXPECT_EQ(interval->selectedText(), "0");
  for (const auto& r : drive.RequestLog()) EXPECT_NE(r.function, 0x10) << "nothing written";
  // Whole numbers of their kinds go through.
  for (Field& g : fields) g.edit->setText(g.good);
  card->LevelEdit(0)->setText(" 2.5e3 ");
  messages.clear();
  ASSERT_TRUE(StartSampling(1)) << messages.join("|").toStdString();
  ASSERT_TRUE(WaitUntil([&] { return view->m_state == 0; }, 10000));
  EXPECT_TRUE(messages.empty()) << messages.join("|").toStdString();
}

// The time axis of a recording: the box's entries, a choice, the scroll bar.
TEST_F(ViewSimTest, TimeAxisOfARecording) {
  MakeView();
  CVScope* plot = view->Plot();
  std::vector<double> v(1234);
  for (size_t i = 0; i < v.size(); ++i) v[i] = double(i);
  plot->m_ch[0].AppendSamples(v);
  plot->m_samplePeriod = 0.125;
  view->FillCaptureTimeDivList();
  QComboBox* box = view->TimeDivBox();
  ASSERT_EQ(101, box->count());  // k = 12, i = 100 down to 1
  EXPECT_EQ("15.0000", box->itemText(1));
  EXPECT_EQ("0.1500", box->itemText(100));
  EXPECT_EQ(0, plot->m_first);
  EXPECT_EQ(1234, plot->m_last);
  // 1.5 ms a division: 12 samples, the last 120 shown.
  view->OnTimeDivChange(100 - 10 + 1);  // i = 10
  EXPECT_EQ(12, view->m_samplesPerDiv);
  EXPECT_EQ(1234 - 120, plot->m_first);
  EXPECT_EQ(1234, plot->m_last);
  EXPECT_EQ(120, view->ScrollBar()->pageStep());
  // The narrowest entry on a short recording still leaves one sample a division.
  plot->m_samplePeriod = 1.0;
  view->OnTimeDivChange(100);
  EXPECT_GE(plot->m_last - plot->m_first, 10);
  // Page left from the end moves half a window.
  plot->m_samplePeriod = 0.125;
  view->OnTimeDivChange(100 - 10 + 1);
  const int before = plot->m_first;
  view->ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(before - 60, plot->m_first);
  // The end of the bar is the end of the recording: a window of one page,
  // never past the last sample, whatever moves the bar there.
  for (auto action : {QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepAdd,
                      QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderToMaximum}) {
    view->ScrollBar()->triggerAction(action);
    EXPECT_LE(plot->m_last, 1234);
  }
  EXPECT_EQ(view->ScrollBar()->maximum(), 1234 - view->ScrollBar()->pageStep());
  // The whole recording again: nothing to scroll.
  view->OnTimeDivChange(0);
  EXPECT_EQ(0, plot->m_first);
  EXPECT_EQ(1234, plot->m_last);
  EXPECT_EQ(view->ScrollBar()->maximum(), 0);
}

// A thumb dragged beyond 32767 on a 60,000-sample recording.
TEST_F(ViewSimTest, ThumbBeyond32767) {
  MakeView();
  CVScope* plot = view->Plot();
  std::vector<double> v(60000, 1.0);
  plot->m_ch[0].AppendSamples(v);
  view->FillCaptureTimeDivList();
  view->OnTimeDivChange(90);  // about 600 samples a division
  ASSERT_GT(view->ScrollBar()->maximum(), 40000);
  view->ScrollBar()->setSliderPosition(40000);
  view->OnHScroll(QAbstractSlider::SliderMove);
  EXPECT_EQ(40000, plot->m_first);
}
