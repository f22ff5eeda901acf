// The tuning windows opened from the ribbon's commands against the simulated
// drive (the shipped parameter database, the drive's tuning sequences):
// the gain tuning window with its three pages, a whole automatic tuning run
// ending in the result table, the travel-limit dialog and the inertia
// estimation. Pictures of each go to the artifacts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <set>
#include <QLabel>

#include "AppCommands.h"
#include "AppMotionDriveTest.h"
#include "AppTestSupport.h"
#include "CAutoTuneDlg.h"
#include "CAutoTuneParamResultDialog.h"
#include "Clcd7.h"
#include "CHtmlViewEx.h"
#include "CWebWnd.h"
#include "CControlServices.h"
#include "CDriveCommands.h"
#include "CDDLAllIndentifyDlg.h"
#include "CDDRIdentifyDlg.h"
#include "CETuneDlg.h"
#include "IdentifySequence.h"
#include "CInertiaIdentifyDlg.h"
#include "CMainFrame.h"
#include "CJOGButton.h"
#include "CManualTuneDlg.h"
#include "CSTuneDlg.h"
#include "CScriptedPrompt.h"
#include "DriveWindowWaits.h"
#include "CTessalineApp.h"
#include "CTuneDlg.h"
#include "CTuneLimitSettingDlg.h"
#include "CTuneLoopCards.h"
#include "CSysParam.h"
#include "LinkOperations.h"
#include "CModbusRTU2.h"
#include "CFuncodeLedCtrl.h"
#include "CxStatic.h"
#include "FaultSequence.h"
#include "LayoutProbe.h"
#include "MonitorSequence.h"
#include "MotionSequence.h"
#include "ProtectedAccess.h"
#include "RequestLogQuery.h"
#include "SimRegisterLoader.h"
#include "TStackedDialog.h"
#include "TapTable.h"
#include "ThreadStall.h"
#include "TuningSequence.h"

namespace {

void SavePicture(QWidget* w, const QString& name) {
  QDir().mkpath(TW_ARTIFACT_DIR);
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
}

class TuningScreensTest : public AppMotionDriveTest {
 protected:
  static constexpr int kPort = 261;
  int Port() const override { return kPort; }
  bool Options(sim::MotionOptions&, sim::TuningOptions& o) override {
    // A run stays short of its end for longer than a window takes to start
    // it and change the line under it (a stop clicked on it is an abort).
    o.stageMs = 2000;
    o.watchdogMs = 3000;  // a keep-alive late on a busy machine does not end the run
    return true;
  }
  // The program's port reopened at baud (the program opens it at 57,600),
  // no request going out meanwhile.
  void UseBaud(int baud) { AppDriveTest::UseBaud(kPort, baud); }
  CTuneDlg* OpenTune() {
    EXPECT_TRUE(frame->ExecuteCommand(cmd::kTune));
    return frame->findChild<CTuneDlg*>();
  }

  CScriptedPrompt prompt;
};

TEST_F(TuningScreensTest, GainTuningWindowOpensOnceAndAgainAfterClose) {
  CTuneDlg* tune = OpenTune();
  ASSERT_NE(tune, nullptr);
  EXPECT_TRUE(tune->isVisible());
  EXPECT_EQ(tune->Tabs()->tabText(0), QString::fromUtf8("自动增益调整"));
  EXPECT_EQ(tune->Tabs()->tabText(1), QString::fromUtf8("手动增益调整"));
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kTune));
  EXPECT_EQ(frame->findChildren<CTuneDlg*>().size(), 1);
  // The response-level page reads the drive's level; the poll shows it.
  CSTuneDlg* stune = tune->AutoPage()->ResponseLevelPage();
  EXPECT_TRUE(WaitFor([&] { return stune->Session().realTimeLevel == drive.Registers().Get16(0x1A01); }, 3000));
  tune->resize(900, 640);
  SavePicture(tune, "tarnwick-tune-response-level.png");
  tune->AutoPage()->Tabs()->setCurrentIndex(1);
  SavePicture(tune, "tarnwick-tune-auto.png");
  // The manual page: the position loop card first, the speed card for speed.
  tune->Tabs()->setCurrentIndex(1);
  CManualTuneDlg* manual = tune->ManualPage();
  EXPECT_EQ(manual->Cards()->ActivePage()->id, 6138u);
  manual->findChild<QComboBox*>()->setCurrentIndex(1);
  EXPECT_EQ(manual->Cards()->ActivePage()->id, 6136u);
  tune->resize(1100, 560);
  SavePicture(tune, "tarnwick-tune-manual.png");
  // Closed, it goes; the next command builds it again (the start-up unlock again).
  drive.ClearRequestLog();
  tune->close();
  ASSERT_TRUE(WaitFor([&] { return frame->findChildren<CTuneDlg*>().isEmpty(); }, 3000));
  // The close write goes out after the window has gone, on its queue.
  const auto stops = [&] {
    size_t n = 0;
    for (const auto& r : drive.RequestLog())
      if (r.function == 0x06 && r.address == 0x3023 && r.values.at(0) == 0) ++n;
    return n;
  };
  ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  EXPECT_EQ(stops(), 1u) << "closing writes the tuning command 0 once";
  ASSERT_NE(OpenTune(), nullptr);
}

TEST_F(TuningScreensTest, AutomaticTuningRunEndsWithTheAfterValuesInTheTable) {
  // The shipped help pages beside the data folder, for the table's help pane.
  std::filesystem::copy(std::filesystem::path(TW_SHIPPED_DATA_DIR).parent_path() / "Help", folder->Root() + "/Help",
                        std::filesystem::copy_options::recursive);
  CTuneDlg* tune = OpenTune();
  ASSERT_NE(tune, nullptr);
  tune->AutoPage()->Tabs()->setCurrentIndex(1);
  CETuneDlg* page = tune->AutoPage()->AutoTunePage();
  ASSERT_TRUE(windowwaits::Opened(page));
  page->Session().positiveLimit = 5000;
  page->Session().negativeLimit = -5000;
  page->OnStartStop();
  // Its completion in: the button comes back with the start's outcome.
  ASSERT_TRUE(WaitFor([&] { return page->DriveIdle() && page->StartButton()->isEnabled(); }, 5000));
  ASSERT_EQ(page->Session().state, 1) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  EXPECT_EQ(page->StartButton()->text(), QString::fromUtf8("中止"));
  // While it runs, the busy text stands whole beside the progress bar, at
  // the size the window opens with.
  QApplication::processEvents();
  layoutprobe::ExpectClear(page, layoutprobe::Controls(page), page->rect(), "running tuning page");
  SavePicture(tune, "tarnwick-tune-auto-running.png");
  // The busy text's ink ends inside its label, the label inside the page.
  QLabel* busy = nullptr;
  for (QLabel* l : page->findChildren<QLabel*>())
    if (l->isVisible() && l->text().startsWith(QString::fromUtf8("调整中"))) busy = l;
  ASSERT_NE(busy, nullptr);
  const QImage ink = busy->grab().toImage();
  int inkRight = -1;
  for (int x = 0; x < ink.width(); ++x)
    for (int y = 0; y < ink.height(); ++y)
      if (qGray(ink.pixel(x, y)) < 160) inkRight = std::max(inkRight, x);
  EXPECT_GT(inkRight, busy->width() / 2) << "no text drawn";
  EXPECT_LT(inkRight, busy->width() - 1) << "the text runs to the label's edge";
  ASSERT_TRUE(WaitFor([&] { return page->Session().state == 2; }, 20000));
  EXPECT_EQ(page->StartButton()->text(), QString::fromUtf8("完成"));
  EXPECT_EQ(page->Progress()->value(), 100);
  tune->resize(900, 640);
  SavePicture(tune, "tarnwick-tune-auto-complete.png");
  page->OnStartStop();
  ASSERT_TRUE(WaitFor([&] { return page->DriveIdle(); }, 5000));
  QTest::qWait(20);  // its completion in
  CAutoTuneParamResultDialog* table = page->ResultTable();
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(WaitFor([&] { return table->isVisible(); }, 2000));
  QTableWidget* list = table->List();
  ASSERT_GT(list->rowCount(), 3);
  // The digit editor shows the first row's whole value from the start (its
  // last digit and the point were cut off until another row was clicked).
  {
    // The editor comes up once the row's value is read on the table's queue.
    ASSERT_TRUE(WaitFor([&] { return table->Editor() != nullptr && table->DriveIdle(); }, 5000));
    auto* editor = table->Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(list->item(0, 1)->text().startsWith("[P0600]"));
    EXPECT_EQ(editor->ComposeValue(), sim::kTunedGainValues[0]);
    ASSERT_EQ(editor->Digits().size(), 5u);
    WaitFor([&] { return editor->Digits()[0].lcd != nullptr; }, 1000);
    const QRect host = editor->parentWidget()->rect();
    EXPECT_TRUE(host.contains(editor->geometry())) << "the editor lies within its host";
    for (const auto& dg : editor->Digits()) {
      ASSERT_NE(dg.lcd, nullptr);
      EXPECT_TRUE(editor->rect().contains(dg.lcd->geometry())) << "every digit lies within the editor";
      EXPECT_TRUE(dg.lcd->isVisible());
    }
    ASSERT_NE(editor->DecimalPoint(), nullptr);
    EXPECT_TRUE(editor->rect().contains(editor->DecimalPoint()->geometry()));
    SavePicture(table, "tarnwick-tune-result-table-opened.png");
  }
  // The speed loop gain: 40.0 Hz before (its default), 68.0 after.
  bool found = false;
  for (int r = 0; r < list->rowCount(); ++r)
    if (list->item(r, 1)->text().startsWith("[P0600]")) {
      found = true;
      EXPECT_EQ(list->item(r, 3)->text(), "68.0");
      EXPECT_EQ(list->item(r, 4)->text(), "40.0");
      EXPECT_EQ(list->item(r, 2)->text(), list->item(r, 3)->text());
    }
  EXPECT_TRUE(found);
  // The help pane follows the selected row: the first row at opening, then the row clicked.
  const QString firstCode = list->item(0, 1)->text().mid(1, 5);
  EXPECT_TRUE(table->HelpPane()->View()->source().toString().endsWith("/" + firstCode + ".html"))
      << table->HelpPane()->View()->source().toString().toStdString();
  EXPECT_FALSE(table->HelpPane()->View()->toPlainText().isEmpty());
  const QString secondCode = list->item(1, 1)->text().mid(1, 5);
  emit list->cellClicked(1, 2);
  EXPECT_TRUE(table->HelpPane()->View()->source().toString().endsWith("/" + secondCode + ".html"))
      << table->HelpPane()->View()->source().toString().toStdString();
  emit list->cellClicked(0, 1);
  // The digit editor of the row clicked comes up once its value is read and
  // builds its digits once it has been painted.
  ASSERT_TRUE(WaitFor([&] { return table->DriveIdle(); }, 5000));
  WaitFor([&] { return table->findChild<Clcd7*>() != nullptr; }, 1000);
  SavePicture(table, "tarnwick-tune-result-table.png");
  table->close();

  // The manual page shows the tuned gains once it comes into view (it showed
  // the values read when the window opened), and a step starts from what
  // the drive holds.
  tune->Tabs()->setCurrentIndex(1);
  QApplication::processEvents();
  CManualTuneDlg* manual = tune->ManualPage();
  ASSERT_EQ(manual->Cards()->ActivePage()->id, 6138u);
  auto* card = static_cast<CTuneLoopCard*>(manual->Cards()->ActivePage()->page);
  CFuncodeLedCtrl* p0602 = card->Displays().at(0);
  EXPECT_TRUE(WaitFor([&] { return p0602->ComposeValue() == sim::kTunedGainValues[2]; }, 3000))
      << "P0602 after the run: 22.70, shown " << p0602->ComposeValue();
  ASSERT_TRUE(WaitFor([&] { return manual->DriveIdle(); }, 3000));
  drive.Registers().Set16(0x0602, 500);  // changed behind the page's back
  prompt.answers = {CPrompt::kIdNo};     // the self-adjustment question, if asked
  drive.ClearRequestLog();
  p0602->OnCommand(CFuncodeLedCtrl::kFirstCommand + 2 * 4);  // "+" of the last digit
  ASSERT_TRUE(WaitFor([&] { return !p0602->Busy() && manual->DriveIdle(); }, 8000));
  EXPECT_EQ(drive.Registers().Get16(0x0602), 501) << "one step from the drive's 5.00, not from the shown 22.70";
  EXPECT_EQ(p0602->ComposeValue(), 501);
  // A drive that gives no answer: the step from the digits shown is said
  // to have failed and stays on the digits.
  drive.GetFaults().DropReplies();
  p0602->OnCommand(CFuncodeLedCtrl::kFirstCommand + 2 * 4);
  ASSERT_TRUE(WaitFor([&] { return !p0602->Busy() && manual->DriveIdle(); }, 15000));
  drive.GetFaults().Clear();
  EXPECT_EQ(prompt.shown.back().text, QString::fromUtf8("更新参数失败，请检查通信。"));
  EXPECT_EQ(p0602->ComposeValue(), 502);
}

// The result table's editor on a slow line, then on a silent one: a step of
// the shown row's editor and a click on the next row both wait on the
// table's queue, the window's thread runs on, the step's value reaches the
// table before the next row's editor comes up, and that editor shows what
// the drive holds (its default when the drive says nothing).
TEST_F(TuningScreensTest, ResultTableRowsAndStepsLeaveTheWindowRunning) {
  const TuneWindowContext context = frame->TuneContext();
  CAutoTuneParamResultDialog table(context.drive, context.tuneIniPath, frame);
  table.show();
  ASSERT_TRUE(WaitFor([&] { return table.Editor() != nullptr && table.DriveIdle(); }, 8000));
  QTableWidget* list = table.List();
  ASSERT_GT(list->rowCount(), 2);
  CDBPARAMETER first, second;
  ASSERT_TRUE(CControlServices::Instance().FindParameter(list->item(0, 1)->text().mid(1, 5).toStdString(), first));
  ASSERT_TRUE(CControlServices::Instance().FindParameter(list->item(1, 1)->text().mid(1, 5).toStdString(), second));
  const uint16_t before = drive.Registers().Get16(static_cast<uint16_t>(first.Address));
  const int last = static_cast<int>(table.Editor()->Digits().size()) - 1;
  ASSERT_GE(last, 0);
  prompt.answers = {CPrompt::kIdNo, CPrompt::kIdNo};  // the self-adjustment question, if asked

  drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(120));
  CFuncodeLedCtrl* shown = table.Editor();
  bool acted = false;
  qint64 stall = twtest::LongestStallMs(
      [&] {
        acted = true;
        shown->OnCommand(CFuncodeLedCtrl::kFirstCommand + 2 * static_cast<unsigned>(last));  // "+" of the last digit
        emit list->cellClicked(1, 1);
      },
      [&] { return acted && table.DriveIdle(); }, 20000);
  drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
  EXPECT_LT(stall, 100) << "the window's thread waited for the drive";
  const uint16_t stepped = drive.Registers().Get16(static_cast<uint16_t>(first.Address));
  EXPECT_NE(stepped, before) << "the step was written";
  EXPECT_EQ(list->item(0, 2)->text().toStdString(), first.RawToDisplayText(stepped)) << "the step reached the table";
  ASSERT_NE(table.Editor(), nullptr);
  EXPECT_EQ(table.Editor()->Address(), second.Address) << "the clicked row's editor is up";
  EXPECT_EQ(table.Editor()->ComposeValue(), drive.Registers().Get16(static_cast<uint16_t>(second.Address)));

  // Silent: the click waits on the queue; the editor then starts from the default.
  drive.Freeze();
  acted = false;
  stall = twtest::LongestStallMs(
      [&] {
        acted = true;
        emit list->cellClicked(0, 1);
        EXPECT_FALSE(table.Editor()->isEnabled()) << "the row before takes no steps meanwhile";
      },
      [&] { return acted && table.DriveIdle(); }, 20000);
  drive.Resume();
  EXPECT_LT(stall, 150) << "the window's thread waited for the drive";
  ASSERT_NE(table.Editor(), nullptr);
  EXPECT_EQ(table.Editor()->Address(), first.Address);
  EXPECT_EQ(table.Editor()->ComposeValue(), table.Editor()->DefaultValue());
  EXPECT_TRUE(table.Editor()->isEnabled());
  SavePicture(&table, "tarnwick-tune-result-table-silent-drive.png");
}

TEST_F(TuningScreensTest, TravelLimitDialogAndInertiaWindow) {
  CTuneLimitSettingDlg limits(frame->TuneContext(), frame);
  limits.show();
  ASSERT_TRUE(windowwaits::Opened(&limits));
  limits.OnServo();
  ASSERT_TRUE(windowwaits::ServoOnShown(&limits));
  limits.OnJog(1, true);
  ASSERT_TRUE(WaitFor([&] { return limits.Session().currentPosition > 300; }, 3000));
  limits.OnJog(1, false);
  limits.OnApply(true);
  limits.OnJog(2, true);
  ASSERT_TRUE(WaitFor([&] { return limits.Session().currentPosition < -300; }, 3000));
  limits.OnJog(2, false);
  limits.OnApply(false);
  SavePicture(&limits, "tarnwick-tune-travel-limits.png");
  limits.accept();
  EXPECT_TRUE(WaitFor([&] { return limits.result() == QDialog::Accepted; }, 5000));
  EXPECT_GT(limits.PositiveLimit(), limits.NegativeLimit());

  ASSERT_TRUE(frame->ExecuteCommand(cmd::kInertia));
  auto* inertia = frame->findChild<CInertiaIdentifyDlg*>();
  ASSERT_NE(inertia, nullptr);
  ASSERT_TRUE(windowwaits::Opened(inertia));
  inertia->OnServo();
  ASSERT_TRUE(windowwaits::ServoOnShown(inertia)) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  inertia->OnJog(1, true);
  ASSERT_TRUE(WaitFor([&] { return inertia->Session().ratio.load() > 3.0; }, 4000));
  inertia->OnJog(1, false);
  SavePicture(inertia, "tarnwick-inertia.png");
  inertia->OnServo();
  EXPECT_FALSE(inertia->Session().servoOn);
}

// Manual tuning's stop clicked 20 ms after 应用 or after 运行, on the line
// whose replies come 60 ms late while those writes are on it: the stop is
// never refused; the drive's test command 0x0532 ends at 0, the button reads
// 运行 again and nothing is said of the writes the stop cut short.
TEST_F(TuningScreensTest, ManualTuningStopClickedWhileItsWritesAreOnTheLateLineStops) {
  CTuneDlg* tune = OpenTune();
  ASSERT_NE(tune, nullptr);
  tune->Tabs()->setCurrentIndex(1);
  CManualTuneDlg* manual = tune->ManualPage();
  QPushButton* run = manual->RunButton();
  const auto click = [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
  struct Case {
    const char* name;
    bool runningBefore;  // the test runs when the first click comes
    std::function<void()> first;
  };
  const Case cases[] = {
      {"停止 20 ms after 应用", true, [&] { click(manual->ApplyButton()); }},
      {"停止 20 ms after 运行", false, [&] { click(run); }},
  };
  for (const Case& c : cases) {
    taptable::PaceLike(drive, {"57600 baud, paced", 57600, 0});
    if (c.runningBefore) {
      click(run);
      ASSERT_TRUE(WaitFor([&] { return manual->DriveIdle(); }, 5000)) << c.name;
      ASSERT_EQ(drive.Registers().Get16(0x0532), 1u)
          << c.name << ": " << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
      ASSERT_EQ(run->text(), QString::fromUtf8("停止")) << c.name;
    }
    taptable::PaceLike(drive, {"57600 baud, paced, replies 60 ms late", 57600, 60});
    prompt.shown.clear();
    // The stop comes while the first click's writes are on the line (应用
    // still waits for them there).
    QTimer::singleShot(20, manual, [&] { click(run); });
    c.first();
    ASSERT_TRUE(WaitFor([&] { return manual->DriveIdle(); }, 5000)) << c.name;
    QTest::qWait(20);  // the completions in
    EXPECT_EQ(drive.Registers().Get16(0x0532), 0u) << c.name << ": the stop was not written";
    bool stopWritten = false;
    for (const auto& r : drive.RequestLog())
      stopWritten |= r.function == 0x06 && r.address == 0x0532 && r.values.at(0) == 0;
    EXPECT_TRUE(stopWritten) << c.name;
    EXPECT_EQ(run->text(), QString::fromUtf8("运行")) << c.name;
    EXPECT_TRUE(prompt.shown.empty()) << c.name << ": " << prompt.shown.front().text.toStdString();
  }
}

// The manual page's command fields: a text that is not wholly one number of
// the field's kind gets the field's message on 应用 and on 运行, and nothing
// goes to the drive; a number of its kind is sent.
TEST_F(TuningScreensTest, ManualCommandFieldsRefuseTextsThatAreNoNumber) {
  CTuneDlg* tune = OpenTune();
  ASSERT_NE(tune, nullptr);
  tune->Tabs()->setCurrentIndex(1);
  CManualTuneDlg* manual = tune->ManualPage();
  ASSERT_TRUE(WaitFor([&] { return manual->DriveIdle(); }, 5000));
  auto* mode = manual->findChild<QComboBox*>();
  const auto edit = [&](int id) { return qobject_cast<QLineEdit*>(manual->Control(id)); };
  const auto commandWrites = [&] {
    size_t n = 0;
    for (uint16_t r : {0x0532, 0x0533, 0x0534, 0x0535}) n += requestlog::WritesTo(drive.RequestLog(), r).size();
    return n;
  };
  struct Case {
    const char* name;
    int mode, field;
    const char* text;
    bool run;
    const char* message;
  };
  const Case cases[] = {
      {"频率 12abc", 0, CManualTuneDlg::kFrequency, "12abc", false, "请输入一个整数。"},
      {"频率 1e309", 0, CManualTuneDlg::kFrequency, "1e309", true, "请输入一个整数。"},
      {"幅值 12.5 in speed", 1, CManualTuneDlg::kAmplitude, "12.5", false, "请输入一个整数。"},
      {"偏置 abc", 0, CManualTuneDlg::kOffset, "abc", true, "请输入一个整数。"},
      {"幅值 nan in torque", 2, CManualTuneDlg::kAmplitude, "nan", false, "请输入一个数字。"},
      {"偏置 1,5 in torque", 2, CManualTuneDlg::kOffset, "1,5", true, "请输入一个数字。"},
  };
  for (const Case& c : cases) {
    mode->setCurrentIndex(c.mode);
    ASSERT_TRUE(WaitFor([&] { return manual->DriveIdle(); }, 5000)) << c.name;  // the card's gains read
    edit(CManualTuneDlg::kFrequency)->setText("1");
    edit(CManualTuneDlg::kAmplitude)->setText("10");
    edit(CManualTuneDlg::kOffset)->setText("0");
    edit(c.field)->setText(QString::fromUtf8(c.text));
    drive.ClearRequestLog();
    prompt.shown.clear();
    QTest::mouseClick(c.run ? manual->RunButton() : manual->ApplyButton(), Qt::LeftButton);
    ASSERT_EQ(prompt.shown.size(), 1u) << c.name;
    EXPECT_EQ(prompt.shown.back().text, QString::fromUtf8(c.message)) << c.name;
    ASSERT_TRUE(WaitFor([&] { return manual->DriveIdle(); }, 5000)) << c.name;
    EXPECT_EQ(commandWrites(), 0u) << c.name;
    EXPECT_EQ(manual->RunButton()->text(), QString::fromUtf8("运行")) << c.name;
    EXPECT_TRUE(manual->ApplyButton()->isEnabled()) << c.name;
  }
  // Numbers of their kind go out: torque tenths, the others whole.
  mode->setCurrentIndex(2);
  ASSERT_TRUE(WaitFor([&] { return manual->DriveIdle(); }, 5000));
  edit(CManualTuneDlg::kFrequency)->setText(" 7 ");
  edit(CManualTuneDlg::kAmplitude)->setText("12.37");
  edit(CManualTuneDlg::kOffset)->setText("-1.5");
  drive.ClearRequestLog();
  prompt.shown.clear();
  QTest::mouseClick(manual->ApplyButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return manual->DriveIdle(); }, 5000));
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(requestlog::WritesTo(drive.RequestLog(), 0x0533), std::vector<uint32_t>{7});
  EXPECT_EQ(requestlog::WritesTo(drive.RequestLog(), 0x0534), std::vector<uint32_t>{123});
  EXPECT_EQ(requestlog::WritesTo(drive.RequestLog(), 0x0535), std::vector<uint32_t>{static_cast<uint16_t>(-15)});
}

// The servo off of the travel-limit dialog and of the inertia window clicked
// 20 ms after another button of the window whose writes are on the line
// with 60 ms late replies: it is never refused and its write reaches the
// drive; the window shows the servo off.
TEST_F(TuningScreensTest, TuningServoOffClickedWhileOtherWorkOfTheWindowRunsSwitchesOff) {
  struct Case {
    const char* name;
    uint16_t reg;
    uint32_t off;
  };
  for (const Case& c : {Case{"travel limits", 0x3000, 40}, Case{"inertia", 0x200A, 65}}) {
    taptable::PaceLike(drive, {"57600 baud, paced", 57600, 0});
    std::unique_ptr<QWidget> window;
    std::function<bool()> servoOn, idle;
    std::function<void()> servo, other;
    if (std::string(c.name) == "inertia") {
      auto* w = new CInertiaIdentifyDlg(frame->TuneContext(), frame);
      window.reset(w);
      servoOn = [w] { return w->Session().servoOn; };
      idle = [w] { return w->DriveIdle(); };
      servo = [w] { w->OnServo(); };
      other = [w] { w->OnDownload(); };
    } else {
      auto* w = new CTuneLimitSettingDlg(frame->TuneContext(), frame);
      window.reset(w);
      servoOn = [w] { return w->Session().servoOn; };
      idle = [w] { return w->DriveIdle(); };
      servo = [w] { w->OnServo(); };
      other = [w] { w->OnApply(true); };
    }
    window->show();
    ASSERT_TRUE(windowwaits::Opened(window.get())) << c.name;
    servo();
    ASSERT_TRUE(WaitFor([&] { return servoOn() && windowwaits::JogsEnabled(window.get()); }, 5000)) << c.name << " " << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    taptable::PaceLike(drive, {"57600 baud, paced, replies 60 ms late", 57600, 60});
    QTimer::singleShot(20, window.get(), servo);
    other();
    ASSERT_TRUE(WaitFor([&] { return idle(); }, 5000)) << c.name;
    EXPECT_FALSE(servoOn()) << c.name << ": the servo off was refused";
    EXPECT_EQ(drive.Registers().Get16(c.reg), c.off) << c.name;
    window.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000)) << c.name;
  }
}

// The JOG buttons of the travel-limit dialog and the inertia window tapped
// as users tap, on every line of the table (the port reopened at its rate):
// whatever the tap, the drive's JOG word ends at its stop value, the axis
// still, the window's JOG state back at rest.
TEST_F(TuningScreensTest, TravelLimitAndInertiaJogStopAfterEveryTap) {
  const auto buttons = [](QWidget* window) {
    std::vector<std::pair<QWidget*, std::string>> out;
    for (CJOGButton* b : window->findChildren<CJOGButton*>()) out.push_back({b, b->text().toStdString()});
    return out;
  };
  for (const taptable::Line& line : taptable::kLines) {
    UseBaud(line.baud);
    taptable::PaceLike(drive, line);
    {
      CTuneLimitSettingDlg limits(frame->TuneContext(), frame);
      limits.show();
      ASSERT_TRUE(windowwaits::Opened(&limits)) << line.name;
      limits.OnServo();
      ASSERT_TRUE(windowwaits::ServoOnShown(&limits)) << line.name;
      const auto jogs = buttons(&limits);
      ASSERT_EQ(jogs.size(), 2u);
      for (const auto& [button, name] : jogs)
        for (int tap : taptable::kTaps) {
          const std::string what = std::string("travel limits, ") + name + ", " + taptable::Case(line, tap);
          taptable::Tap(drive, button, tap, name == "长按反向" ? 0x300C : 0x301D);
          taptable::ExpectStopped(drive, motion, [&] { return limits.DriveIdle(); }, 0x300B, 0, what);
          EXPECT_EQ(limits.Session().direction, 0) << what;
          EXPECT_TRUE(button->isEnabled()) << what;
        }
      limits.reject();
    }
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kInertia));
    auto* inertia = frame->findChild<CInertiaIdentifyDlg*>();
    ASSERT_NE(inertia, nullptr);
    ASSERT_TRUE(windowwaits::Opened(inertia)) << line.name;
    inertia->OnServo();
    ASSERT_TRUE(windowwaits::ServoOnShown(inertia)) << line.name << " " << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    for (const auto& [button, name] : buttons(inertia))
      for (int tap : taptable::kTaps) {
        const std::string what = std::string("inertia, ") + name + ", " + taptable::Case(line, tap);
        taptable::Tap(drive, button, tap, 0x200A);
        // The keep-alive goes on with the resting word (1), never the JOG's.
        taptable::ExpectStopped(
            drive, motion, [&] { return inertia->DriveIdle() && drive.Registers().Get16(0x200A) == 1; }, 0x200A, 1, what);
        EXPECT_EQ(inertia->Session().jogState.load(), 0) << what;
      }
    inertia->OnServo();
    EXPECT_FALSE(inertia->Session().servoOn) << line.name;
    inertia->close();
    ASSERT_TRUE(WaitFor([&] { return frame->findChildren<CInertiaIdentifyDlg*>().isEmpty(); }, 3000)) << line.name;
  }
}

// The emergency stop struck while the travel-limit dialog or the inertia
// window holds the servo on: their poll (on the window's queue) ends, the
// servo-off write has reached the drive when the message shows, and the
// window shows the servo off.
TEST_F(TuningScreensTest, TuningJogWindowsWriteTheServoOffBeforeTheEmergencyStopMessage) {
  struct Recording : CScriptedPrompt {
    std::function<void()> onShow;
    int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
      if (onShow) onShow();
      return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
    }
  } recording;
  struct Case {
    const char* name;
    uint16_t reg;
    uint32_t servoOff;
  };
  for (const Case& c : {Case{"travel limits", 0x3000, 40}, Case{"inertia", 0x200A, 65}}) {
    std::unique_ptr<QDialog> window;
    std::function<bool()> servoOn;
    if (std::string(c.name) == "inertia") {
      auto* w = new CInertiaIdentifyDlg(frame->TuneContext(), frame);
      window.reset(w);
      w->show();
      ASSERT_TRUE(windowwaits::Opened(w)) << c.name;
      w->OnServo();
      servoOn = [w] { return w->Session().servoOn; };
    } else {
      auto* w = new CTuneLimitSettingDlg(frame->TuneContext(), frame);
      window.reset(w);
      w->show();
      ASSERT_TRUE(windowwaits::Opened(w)) << c.name;
      w->OnServo();
      servoOn = [w] { return w->Session().servoOn; };
    }
    ASSERT_TRUE(WaitFor([&] { return servoOn() && windowwaits::JogsEnabled(window.get()); }, 5000)) << c.name;
    uint32_t atMessage = 0xFFFF;
    recording.shown.clear();
    recording.onShow = [&] { atMessage = drive.Registers().Get16(c.reg); };
    QElapsedTimer t;
    t.start();
    drive.Registers().Set16(0x2002, 1);
    ASSERT_TRUE(WaitFor([&] { return !recording.shown.empty(); }, 3000)) << c.name;
    EXPECT_LT(t.elapsed(), 1000) << c.name;
    EXPECT_EQ(recording.shown.back().text, QString::fromUtf8("设备急停")) << c.name;
    EXPECT_EQ(atMessage, c.servoOff) << c.name << ": the servo off was not written before the message";
    EXPECT_FALSE(servoOn()) << c.name;
    drive.Registers().Set16(0x2002, 0);
    recording.onShow = {};
    window.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
  }
  CPrompt::SetInstance(&prompt);
}

// A JOG released and the travel-limit dialog closed at once, on the slow
// line with late replies while the press is still being written: the window
// goes without waiting for the drive, and the release still reaches it
// after the window, with the close writes.
TEST_F(TuningScreensTest, TravelLimitReleaseQueuedAtCloseStillGoesOut) {
  UseBaud(9600);
  taptable::PaceLike(drive, {"9600 baud, replies 120 ms late", 9600, 120});
  auto* limits = new CTuneLimitSettingDlg(frame->TuneContext(), frame);
  limits->show();
  ASSERT_TRUE(windowwaits::Opened(limits));
  limits->OnServo();
  ASSERT_TRUE(windowwaits::ServoOnShown(limits, 30000));  // about 9 s of requests on this line
  const size_t before = drive.RequestLog().size();
  limits->OnJog(1, true);
  ASSERT_TRUE(taptable::WaitForWriteTo(drive, 0x301D, before));
  QElapsedTimer t;
  t.start();
  limits->OnJog(1, false);
  limits->reject();
  delete limits;
  EXPECT_LT(t.elapsed(), 300);
  ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
  const auto log = drive.RequestLog();
  const auto written = [&](uint16_t reg, uint16_t value) {
    for (size_t i = before; i < log.size(); ++i)
      if (log[i].function == 0x06 && log[i].address == reg && log[i].values.at(0) == value) return i;
    return log.size();
  };
  EXPECT_LT(written(0x300B, 0), log.size()) << "the release was dropped";
  EXPECT_LT(written(0x3000, 0), log.size()) << "the close writes were not tried";
  EXPECT_LT(written(0x300B, 0), written(0x3000, 0)) << "the release goes before the close writes";
  EXPECT_EQ(drive.Registers().Get16(0x300B), 0u);
}

// A stop clicked and its window deleted at once, on the slow line with late
// replies while the window's own polls keep the line busy: the window goes
// without waiting for the drive, and the stop still reaches it after the
// window, before its close writes.
TEST_F(TuningScreensTest, StopClickedAtCloseStillGoesOut) {
  struct Case {
    const char* name;
    // Opens the window, its run started; the stop is clicked on it.
    std::function<QWidget*()> open;
    std::function<void(QWidget*)> stop;
    uint16_t reg;
    uint16_t value;
    // Writes of reg := value expected after the click: the close writes may
    // repeat the stop's.
    size_t expected;
    // Opened on the slow line too (its abort waits for its polls there).
    bool openSlow;
  };
  const Case cases[] = {
      {"automatic tuning abort",
       [&]() -> QWidget* {
         auto* page = new CETuneDlg(frame->TuneContext(), frame);
         page->show();
         if (!windowwaits::Opened(page)) return nullptr;
         page->Session().positiveLimit = 5000;
         page->Session().negativeLimit = -5000;
         page->OnStartStop();
         // On the slow line the start's reads of the result table take their time.
         return windowwaits::Until([page] { return page->Session().state == 1 && page->StartButton()->isEnabled(); },
                                   30000)
                    ? page
                    : nullptr;
       },
       [](QWidget* w) { static_cast<CETuneDlg*>(w)->OnStartStop(); }, 0x3023, 0, 2, true},
      {"rotary pole identification stop",
       [&]() -> QWidget* {
         app->Settings().m_nDirectDriveRotary = 0;
         auto* dlg = new CDDRIdentifyDlg(frame->IdentifyContext(), frame);
         dlg->show();
         if (!windowwaits::Opened(dlg)) return nullptr;
         dlg->OnStart();
         return windowwaits::Until([dlg] { return dlg->Animation()->Playing(); }) ? dlg : nullptr;
       },
       [](QWidget* w) { static_cast<CDDRIdentifyDlg*>(w)->OnStop(); }, 0x2002, 1, 1, false},
      {"direct-drive identification emergency stop",
       [&]() -> QWidget* {
         auto* dlg = new CDDLAllIndentifyDlg(frame->IdentifyContext(), frame);
         dlg->show();
         return dlg;
       },
       [](QWidget* w) { static_cast<CDDLAllIndentifyDlg*>(w)->OnStop(); }, 0x2002, 1, 1, false},
  };
  // Identification runs that last until they are stopped.
  sim::IdentifyOptions runs;
  runs.runMs = 60000;
  const auto identify = sim::InstallIdentifySequence(drive, runs);
  for (const Case& c : cases) {
    // Opened and started on the program's line (or the slow one), then the line slowed.
    UseBaud(c.openSlow ? 9600 : 57600);
    drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(c.openSlow ? 120 : 0));
    drive.Registers().Set16(0x2002, 0);
    drive.Registers().Set16(0x200B, 0);
    QWidget* w = c.open();
    ASSERT_NE(w, nullptr) << c.name << ": not started "
                          << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    UseBaud(9600);
    taptable::PaceLike(drive, {"9600 baud, replies 120 ms late", 9600, 120});
    QTest::qWait(150);  // its polls on the line
    const size_t before = drive.RequestLog().size();
    QElapsedTimer t;
    t.start();
    c.stop(w);
    delete w;
    EXPECT_LT(t.elapsed(), 300) << c.name;
    ASSERT_TRUE(CDriveCommands::DrainReleased(8000)) << c.name;
    size_t n = 0;
    const auto log = drive.RequestLog();
    for (size_t i = before; i < log.size(); ++i)
      if (log[i].function == 0x06 && log[i].address == c.reg && log[i].values.at(0) == c.value) ++n;
    EXPECT_EQ(n, c.expected) << c.name << ": the stop was dropped";
    EXPECT_EQ(drive.Registers().Get16(c.reg), c.value) << c.name;
  }
}

// The manual page's gain cards read the drive on the page's queue: on a line
// whose replies come 150 ms late the page is built at once, the current-loop
// card's unlock goes out before any gain is read, and the displays then show
// what the drive holds.
TEST_F(TuningScreensTest, ManualPageCardsReadOnTheQueueAfterTheUnlock) {
  // Values unlike the defaults in two gains, one of the current-loop card.
  const auto addressOf = [](const char* code) {
    CFuncodeLedCtrl probe;
    probe.SetFunctionCode(code, false);
    return static_cast<uint16_t>(probe.Address());
  };
  const uint16_t current = addressOf("P0034"), position = addressOf("P0602");
  ASSERT_NE(current, 0);
  drive.Registers().Set16(current, 1234);
  drive.Registers().Set16(position, 2270);
  drive.ClearRequestLog();
  drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
  QElapsedTimer t;
  t.start();
  auto* manual = new CManualTuneDlg(frame->TuneContext(), frame);
  manual->show();
  QApplication::processEvents();
  // One late reply alone takes 150 ms: the bound leaves room for a loaded machine.
  EXPECT_LT(t.elapsed(), 120) << "built and shown while its reads wait for the line";
  // Every gain register of the three cards.
  std::set<uint16_t> gains;
  for (CFuncodeLedCtrl* led : manual->findChildren<CFuncodeLedCtrl*>()) gains.insert(static_cast<uint16_t>(led->Address()));
  ASSERT_EQ(gains.size(), 18u);
  const auto gainRead = [&] {
    for (const auto& r : drive.RequestLog())
      if (r.function == 0x03 && gains.count(r.address)) return true;
    return false;
  };
  // The first gain read on the late line; the rest at full speed.
  ASSERT_TRUE(WaitFor(gainRead, 8000));
  drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
  ASSERT_TRUE(WaitFor([&] { return manual->DriveIdle(); }, 15000));
  const auto log = drive.RequestLog();
  size_t unlock = log.size(), firstRead = log.size();
  for (size_t i = 0; i < log.size(); ++i) {
    if (unlock == log.size() && log[i].function == 0x06 && log[i].address == kProtectedAccessRegister) unlock = i;
    if (firstRead == log.size() && log[i].function == 0x03 && gains.count(log[i].address)) firstRead = i;
  }
  ASSERT_LT(unlock, log.size()) << "no unlock written";
  ASSERT_LT(firstRead, log.size()) << "no gain read";
  EXPECT_LT(unlock, firstRead) << "a gain was read before the unlock";
  // The displays show the values read.
  const auto shown = [&](uint16_t reg) {
    for (CFuncodeLedCtrl* led : manual->findChildren<CFuncodeLedCtrl*>())
      if (led->Address() == reg) return led->ComposeValue();
    return -1;
  };
  EXPECT_EQ(shown(current), 1234);
  EXPECT_EQ(shown(position), 2270);
  delete manual;
  ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
}

// The travel-limit dialog cancelled on a silent drive goes at once; its
// close writes are tried after it, on its queue.
TEST_F(TuningScreensTest, TravelLimitDialogClosesAtOnceOnASilentDrive) {
  auto* limits = new CTuneLimitSettingDlg(frame->TuneContext(), frame);
  limits->show();
  ASSERT_TRUE(windowwaits::Opened(limits));
  limits->OnServo();
  ASSERT_TRUE(windowwaits::ServoOnShown(limits));
  drive.ClearRequestLog();
  drive.GetFaults().DropReplies(sim::Faults::kAlways);
  QElapsedTimer t;
  t.start();
  limits->reject();
  delete limits;
  EXPECT_LT(t.elapsed(), 300);
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& r : drive.RequestLog())
      if (r.function == 0x06 && r.address == 0x3000 && !r.values.empty() && r.values[0] == 0) return true;
    return false;
  }, 8000)) << "the close writes were not tried";
  ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
  drive.GetFaults().Clear();
}

}  // namespace
