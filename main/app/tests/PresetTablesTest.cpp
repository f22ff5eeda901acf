// The preset position and speed tables of the function view, the MAC
// address card and the telegram monitor against the simulated drive:
// downloads, refusals, task files shared with the position task dialog, the
// MAC block with its CRC, the telegram words polled bit by bit.
#include <gtest/gtest.h>

#include <fstream>

#include <set>

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "AppDriveTest.h"
#include "CAMSEdit.h"
#include "CBaseControlEditControl.h"
#include "CBaseVariableControl.h"
#include "CFunctionDiagramView.h"
#include "CMACSettingChildDialog.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CMultiPrePositionChildDialog.h"
#include "CMultiPreSpeedChildDialog.h"
#include "CScriptedFileChooser.h"
#include "CPositionTaskEditor.h"
#include "CScriptedPrompt.h"
#include "CTelegramMonitorChildDialog.h"
#include "RequestLogQuery.h"
#include "CSegmentListModel.h"
#include "ParamWindowServices.h"
#include "TaskSequence.h"
#include "TempDir.h"
#include "ThreadStall.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class PresetTablesTest : public AppDriveTest {
 protected:
  void SetUp() override {
    AppDriveTest::SetUp();
    StartPulseDrive(273);
    if (HasFatalFailure()) return;
    task = sim::InstallTaskSequence(drive.Registers());
    view = frame->FunctionView();
    frame->resize(1500, 1000);
  }
  void TearDown() override {
    ParamWindowServices::Reset();
    AppDriveTest::TearDown();
  }
  template <class T>
  T* Card(const char* item) {
    view->OnTreeClick(view->FindItem(U(item)));
    return qobject_cast<T*>(view->CardOf(view->FindItem(U(item))));
  }
  // The table's write requests, a request the link asked again after a late
  // or lost reply counted once.
  size_t TableWrites() const {
    std::set<std::pair<int, int>> writes;
    for (const auto& r : drive.RequestLog())
      if ((r.function == 0x06 || r.function == 0x10) && r.address >= 0x1700 && r.address <= 0x175B)
        writes.insert({r.function, r.address});
    return writes.size();
  }
  void Save(QWidget* w, const char* name) {
    QDir().mkpath(TW_ARTIFACT_DIR);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name));
  }
  CFunctionDiagramView* view = nullptr;
  std::shared_ptr<sim::TaskSequence> task;
  CScriptedPrompt prompt;
};

TEST_F(PresetTablesTest, PositionTableDownloadsAndSharesTaskFilesWithTheDialog) {
  auto* card = Card<CMultiPrePositionChildDialog>("预设位置任务");
  ASSERT_NE(card, nullptr);
  CPositionTaskEditor* ed = card->Editor();
  // The card's speed limit is 1000 whatever the drive's.
  ed->Edit(CPositionTaskEditor::IDC_SPEED)->setText("1500");
  qobject_cast<QPushButton*>(ed->Control(CPositionTaskEditor::IDC_APPLY))->click();
  EXPECT_EQ(prompt.shown.back().text, U("最大运行速度超限[1, 1000]"));
  ed->Combo(CPositionTaskEditor::IDC_END)->setCurrentIndex(15);
  ed->Segments()[6].distance = -123;
  drive.ClearRequestLog();
  card->findChild<QPushButton*>(QString::number(CMultiPrePositionChildDialog::IDC_DOWNLOAD))->click();
  ASSERT_TRUE(WaitFor([&] { return card->DriveIdle(); }));
  EXPECT_EQ(prompt.shown.back().text, U("下载参数成功"));
  EXPECT_EQ(TableWrites(), 68u);
  EXPECT_EQ(drive.Registers().Get16(0x1701), 16);
  EXPECT_EQ(static_cast<int32_t>(drive.Registers().Get32(0x170C + 5 * 6)), -123);
  for (const auto& r : drive.RequestLog()) EXPECT_NE(r.address, 0x302F) << "the card starts no run";
  Save(card, "preset-position-card.png");

  // Saved by the card, opened by the dialog; and back.
  TempDir dir;
  const QString path = QString::fromStdString(dir.File("shared.multitask"));
  ParamWindowServices::Instance().saveFile = [&](QWidget*, const QString&, const QString&, const QString&,
                                                 const QString&) { return path; };
  ParamWindowServices::Instance().openFile = [&](QWidget*, const QString&, const QString&, const QString&) {
    return path;
  };
  ed->Combo(CPositionTaskEditor::IDC_END)->setCurrentIndex(7);
  qobject_cast<QPushButton*>(ed->Control(CPositionTaskEditor::IDC_SAVE))->click();
  frame->OnMultiTask();
  CMultiMotionTaskSettingDlg* dlg = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<CMultiMotionTaskSettingDlg*>(w); d && d->isVisible()) dlg = d;
  ASSERT_NE(dlg, nullptr);
  // The editor takes input once the dialog's opening read is in.
  ASSERT_TRUE(WaitFor([&] { return dlg->DriveIdle() && dlg->Editor()->isEnabled(); }));
  qobject_cast<QPushButton*>(dlg->Editor()->Control(CPositionTaskEditor::IDC_OPEN))->click();
  EXPECT_EQ(dlg->Editor()->Segments()[6].distance, -123);
  EXPECT_EQ(dlg->Editor()->Combo(CPositionTaskEditor::IDC_END)->currentIndex(), 7);
  dlg->Editor()->Segments()[1].waitTime = 77;
  qobject_cast<QPushButton*>(dlg->Editor()->Control(CPositionTaskEditor::IDC_SAVE))->click();
  dlg->close();
  qobject_cast<QPushButton*>(ed->Control(CPositionTaskEditor::IDC_OPEN))->click();
  EXPECT_EQ(ed->Segments()[1].waitTime, 77);
}

TEST_F(PresetTablesTest, SpeedTableDownloadsChecksAndKeepsSpeedTaskFiles) {
  auto* card = Card<CMultiPreSpeedChildDialog>("预设速度任务");
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(card->RampControls().size(), 8u);
  EXPECT_EQ(card->RampControls()[0]->Code(), "P1603");
  card->Combo(CMultiPreSpeedChildDialog::IDC_SEGMENT)->setCurrentIndex(1);
  card->Edit(CMultiPreSpeedChildDialog::IDC_SPEED)->setText("-300");
  card->Edit(CMultiPreSpeedChildDialog::IDC_TIME)->setText("1.26");
  card->Combo(CMultiPreSpeedChildDialog::IDC_RAMP)->setCurrentIndex(2);
  ASSERT_TRUE(card->Apply());
  card->Combo(CMultiPreSpeedChildDialog::IDC_END)->setCurrentIndex(3);
  card->Combo(CMultiPreSpeedChildDialog::IDC_UNIT)->setCurrentIndex(1);
  EXPECT_EQ(card->Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), U("运行时间(Min)"));
  card->findChild<QPushButton*>("c6623")->click();
  ASSERT_TRUE(WaitFor([&] { return card->DriveIdle(); }));
  EXPECT_EQ(prompt.shown.back().text, U("下载参数成功"));
  EXPECT_EQ(static_cast<int16_t>(drive.Registers().Get16(0x1617)), -300);
  EXPECT_EQ(drive.Registers().Get16(0x1618), 12);
  EXPECT_EQ(drive.Registers().Get16(0x1619), 2);
  EXPECT_EQ(drive.Registers().Get16(0x1601), 4);
  EXPECT_EQ(drive.Registers().Get16(0x1602), 1);
  // A speed beyond the catalogue's limits is refused before anything is written.
  card->Segments()[3].speed = 20000;
  drive.ClearRequestLog();
  card->findChild<QPushButton*>("c6623")->click();
  ASSERT_TRUE(WaitFor([&] { return card->DriveIdle(); }));
  EXPECT_TRUE(prompt.shown.back().text.startsWith(U("参数[P1629]超出设定范围"))) << prompt.shown.back().text.toStdString();
  for (const auto& r : drive.RequestLog())
    if (r.function == 0x06) EXPECT_LT(r.address, 0x1614) << "only the ramp pairs went down";
  card->Segments()[3].speed = 100;
  // Round trip through a speed task file; restore defaults between.
  TempDir dir;
  const QString path = QString::fromStdString(dir.File("s.smultitask"));
  // A ramp text that is no number is refused with its range, not saved as 0.
  auto* ramp = dynamic_cast<CBaseControlEditControl*>(card->RampControls()[0]);
  ASSERT_NE(ramp, nullptr);
  const QString rampText = ramp->Edit()->text();
  ramp->Edit()->setText("12abc");
  EXPECT_FALSE(card->SaveFile(path));
  EXPECT_TRUE(prompt.shown.back().text.contains(U("超出设定范围"))) << prompt.shown.back().text.toStdString();
  EXPECT_FALSE(std::filesystem::exists(path.toStdString()));
  ramp->Edit()->setText(rampText);
  ASSERT_TRUE(card->SaveFile(path));
  card->RestoreDefaults();
  EXPECT_EQ(card->Segments()[4].speed, 0) << "the catalogue default of P1632";
  EXPECT_DOUBLE_EQ(card->Segments()[1].runTime, 5.0);
  {
    // The file dialogs' own titles.
    CScriptedFileChooser chooser;
    chooser.answers = {path, QString()};
    card->findChild<QPushButton*>("c" + QString::number(CMultiPreSpeedChildDialog::IDC_OPEN))->click();
    card->findChild<QPushButton*>("c" + QString::number(CMultiPreSpeedChildDialog::IDC_SAVE))->click();
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked[0].title, U("打开多段预设速度配方"));
    EXPECT_EQ(chooser.asked[1].kind, CScriptedFileChooser::kSave);
    EXPECT_EQ(chooser.asked[1].title, U("多段预设速度配方保存"));
  }
  ASSERT_TRUE(card->OpenFile(path));
  EXPECT_EQ(card->Segments()[1].speed, -300);
  EXPECT_DOUBLE_EQ(card->Segments()[1].runTime, 1.26);
  EXPECT_EQ(card->Segments()[1].ramp, 2);
  EXPECT_EQ(card->Combo(CMultiPreSpeedChildDialog::IDC_END)->currentIndex(), 3);
  EXPECT_EQ(card->Segments()[4].inRange, 0);
  // A file whose speed is no whole number is refused whole with the
  // segment named: the table keeps its rows, none of 12 or 0 rpm.
  {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string speed = "Speed=\"-300\"";
    const size_t at = text.find(speed);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, speed.size(), "Speed=\"12abc\"");
    const std::string bad = dir.File("bad.smultitask");
    std::ofstream(bad, std::ios::binary) << text;
    card->Segments()[1].speed = 77;
    card->Combo(CMultiPreSpeedChildDialog::IDC_END)->setCurrentIndex(6);
    prompt.shown.clear();
    EXPECT_FALSE(card->OpenFile(QString::fromStdString(bad)));
    EXPECT_EQ(card->Combo(CMultiPreSpeedChildDialog::IDC_END)->currentIndex(), 6) << "a refused file changes nothing";
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_TRUE(prompt.shown[0].text.startsWith(U("无法读取任务文件："))) << prompt.shown[0].text.toStdString();
    EXPECT_TRUE(prompt.shown[0].text.contains(U("第2段 Speed=“12abc”：不是整数"))) << prompt.shown[0].text.toStdString();
    EXPECT_EQ(card->Segments()[1].speed, 77);
    EXPECT_DOUBLE_EQ(card->Segments()[1].runTime, 1.26);
    card->Segments()[1].speed = -300;
  }
  // Loading reads the pairs, the table and the run settings.
  drive.Registers().Set16(0x1615, 655);
  card->findChild<QPushButton*>("c6703")->click();
  ASSERT_TRUE(WaitFor([&] { return card->DriveIdle(); }));
  EXPECT_DOUBLE_EQ(card->Segments()[0].runTime, 65.5);
  Save(card, "preset-speed-card.png");
}

TEST_F(PresetTablesTest, MacCardWritesTheAddressWithItsCrcAndRefusesBadTexts) {
  CMACSettingChildDialog card;
  card.show();
  card.Edit(CMACSettingChildDialog::IDC_START)->setText("00:1b:2c:3d:4e:00");
  card.Edit(CMACSettingChildDialog::IDC_COUNT)->setText("5");
  card.Edit(CMACSettingChildDialog::IDC_STEP)->setText("2");
  card.OnGenerate();
  ASSERT_EQ(card.Items().size(), 5u);
  EXPECT_EQ(card.Items()[3].address, "00:1b:2c:3d:4e:01");
  // A blank drive is written without a question.
  card.Edit(CMACSettingChildDialog::IDC_ADDRESS)->setText("00:1b:2c:3d:4e:02");
  prompt.shown.clear();
  card.OnWrite();
  ASSERT_TRUE(WaitFor([&] { return card.DriveIdle(); }, 20000));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("写入MAC地址成功"));
  const std::vector<uint8_t> block = drive.Registers().Block(0xFFC0);
  ASSERT_GE(block.size(), 8u);
  EXPECT_EQ(block[5], 0x02);
  EXPECT_TRUE(card.Items()[1].used);
  EXPECT_FALSE(card.Items()[0].used);
  EXPECT_FALSE(card.Items()[1].usedAt.isEmpty());
  // Written again: the probe finds an address and asks; No writes nothing.
  card.Edit(CMACSettingChildDialog::IDC_ADDRESS)->setText("00:1b:2c:3d:4e:5f");
  prompt.answers.push_back(CPrompt::kIdNo);
  drive.ClearRequestLog();
  card.OnWrite();
  ASSERT_TRUE(WaitFor([&] { return card.DriveIdle(); }, 20000));
  EXPECT_EQ(prompt.shown.back().text, U("当前设备已经烧录过MAC地址，是否继续烧录？"));
  for (const auto& r : drive.RequestLog()) EXPECT_NE(r.function, 0x10);
  prompt.answers.push_back(CPrompt::kIdYes);
  card.OnWrite();
  ASSERT_TRUE(WaitFor([&] { return card.DriveIdle(); }, 20000));
  EXPECT_EQ(prompt.shown.back().text, U("写入MAC地址成功"));
  bool seen = false;
  for (const auto& r : drive.RequestLog())
    if (r.function == 0x10 && r.address == 0xFFC0) seen = true;
  EXPECT_TRUE(seen);
  EXPECT_EQ(drive.Registers().Block(0xFFC0),
            (std::vector<uint8_t>{0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0xDD, 0x88}));
  card.OnRead();
  ASSERT_TRUE(WaitFor([&] { return card.DriveIdle(); }, 20000));
  EXPECT_EQ(card.Edit(CMACSettingChildDialog::IDC_ADDRESS)->text(), "00:1b:2c:3d:4e:5f");
  // A malformed text is refused before the drive is asked.
  for (const char* bad : {"00:1b:2c:3d:4e", "00-1b-2c-3d-4e-5f", "00:1b:2c:3d:4e:5f:60", "zz:1b:2c:3d:4e:5f"}) {
    card.Edit(CMACSettingChildDialog::IDC_ADDRESS)->setText(bad);
    drive.ClearRequestLog();
    card.OnWrite();
    ASSERT_TRUE(WaitFor([&] { return card.DriveIdle(); }, 20000));
    EXPECT_TRUE(prompt.shown.back().text.startsWith(U("MAC地址格式错误"))) << bad;
    EXPECT_TRUE(drive.RequestLog().empty()) << bad;
  }
  card.resize(800, 520);
  Save(&card, "mac-card.png");
}

// On a drive that answers nothing the MAC card's read and write leave the
// window answering; their buttons and the address field take no input
// until the completion. The failed read shows nothing and leaves the field
// empty; the write whose probe failed asks before it writes.
TEST_F(PresetTablesTest, MacCardOnASilentDriveLeavesTheWindowAnswering) {
  CMACSettingChildDialog card;
  card.show();
  QLineEdit* address = card.Edit(CMACSettingChildDialog::IDC_ADDRESS);
  address->setText("00:1b:2c:3d:4e:5f");
  prompt.shown.clear();
  bool held = false, started = false;
  drive.Freeze();
  qint64 stall = twtest::LongestStallMs(
      [&] {
        started = true;
        card.OnRead();
        held = !card.Button(CMACSettingChildDialog::IDC_READ)->isEnabled() &&
               !card.Button(CMACSettingChildDialog::IDC_WRITE)->isEnabled() && !address->isEnabled();
      },
      [&] { return started && card.DriveIdle(); }, 30000);
  // A wait for the silent drive stalls the thread for at least one reply
  // time (200 ms); the bound leaves room below it for a loaded machine.
  EXPECT_LT(stall, 100) << "the window's thread waited for the drive";
  EXPECT_TRUE(held);
  EXPECT_TRUE(address->isEnabled());
  EXPECT_TRUE(address->text().isEmpty());
  EXPECT_TRUE(prompt.shown.empty());
  address->setText("00:1b:2c:3d:4e:5f");
  prompt.answers.push_back(CPrompt::kIdNo);
  started = false;
  stall = twtest::LongestStallMs(
      [&] {
        started = true;
        card.OnWrite();
      },
      [&] { return started && card.DriveIdle(); }, 30000);
  drive.Resume();
  EXPECT_LT(stall, 100);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("当前设备已经烧录过MAC地址，是否继续烧录？"));
  EXPECT_TRUE(card.Button(CMACSettingChildDialog::IDC_WRITE)->isEnabled());
}

TEST_F(PresetTablesTest, TelegramMonitorPollsTheChosenWordsBitByBit) {
  CTelegramMonitorChildDialog card(QString(TW_PROGRAM_DIR) + "/Telegram.dat");
  card.show();
  ASSERT_EQ(card.Telegrams().size(), 2u) << "the shipped definitions";
  EXPECT_EQ(card.LoadProblem(), QString()) << card.LoadProblem().toStdString();
  EXPECT_EQ(card.Combo(CTelegramMonitorChildDialog::IDC_TELEGRAM)->currentText(), U("标准报文1"));
  CSegmentListModel* receive = card.ReceiveModel();
  EXPECT_EQ(receive->rowCount(), 10) << "the word and its 9 bits";
  drive.Registers().Set16(0x0912, 0x1234);
  auto cell = [](CSegmentListModel* m, int row, int column) {
    return m->data(m->index(row, column), Qt::DisplayRole).toString();
  };
  ASSERT_TRUE(WaitFor([&] { return cell(receive, 0, 2) == "1234H"; }, 4000)) << cell(receive, 0, 2).toStdString();
  EXPECT_EQ(cell(receive, 0, 0), "P0918");
  EXPECT_EQ(cell(receive, 1, 2), "0");
  EXPECT_EQ(cell(receive, 3, 2), "1");
  EXPECT_EQ(cell(receive, 3, 0), "bit2");
  // A signed setpoint of -1 shows all 32 bits set.
  drive.Registers().Set16(0x2034, 0xFFFF);
  ASSERT_TRUE(WaitFor([&] { return cell(card.SendModel(), 0, 2) == "FFFFFFFFH"; }, 4000));
  card.Combo(CTelegramMonitorChildDialog::IDC_TELEGRAM)->setCurrentIndex(1);
  EXPECT_EQ(card.SendModel()->rowCount(), 1);
  EXPECT_EQ(cell(card.SendModel(), 0, 0), "P2054");
  card.resize(970, 450);
  Save(&card, "telegram-monitor.png");
}

// A bit number in the definitions that is not one is named on the card;
// no telegram is offered.
TEST_F(PresetTablesTest, TelegramMonitorNamesADefinitionsFileItCannotUse) {
  TempDir dir;
  const std::string path = dir.File("Telegram.dat");
  std::ofstream(path, std::ios::binary) << "<Version Num=\"1\">\n<Datagram Name=\"T1\" Type=\"SEND\">\n"
                                           "<Funcode NumAddress=\"P2000\" Desc=\"STW1\"><BitElement Value=\"3x\"/>"
                                           "</Funcode>\n</Datagram></Version>";
  CTelegramMonitorChildDialog card(QString::fromStdString(path));
  card.show();
  EXPECT_TRUE(card.Telegrams().empty());
  EXPECT_EQ(card.Combo(CTelegramMonitorChildDialog::IDC_TELEGRAM)->count(), 0);
  EXPECT_EQ(card.LoadProblem().toStdString(), path + "：第3行BitElement的Value（\"3x\"）不是整数，报文定义未载入");
  auto* shown = card.findChild<QLabel*>(QStringLiteral("problem"));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  card.resize(970, 450);
  Save(&card, "telegram-monitor-bad-file.png");
}

// The poll is a watch on the card's queue: it ends with the card.
TEST_F(PresetTablesTest, TelegramMonitorsPollEndsWithTheCard) {
  auto card = std::make_unique<CTelegramMonitorChildDialog>(QString(TW_PROGRAM_DIR) + "/Telegram.dat");
  card->show();
  CSegmentListModel* receive = card->ReceiveModel();
  drive.Registers().Set16(0x0912, 0x4321);
  ASSERT_TRUE(WaitFor([&] { return receive->data(receive->index(0, 2), Qt::DisplayRole).toString() == "4321H"; }, 4000));
  card.reset();
  drive.ClearRequestLog();
  QTest::qWait(3 * CTelegramMonitorChildDialog::kPollRestMs);
  EXPECT_TRUE(requestlog::Requests(drive.RequestLog(), 0x03, 0x0912).empty()) << "the word is read after its card went";
}

}  // namespace
