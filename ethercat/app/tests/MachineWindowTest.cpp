// Quillfen's whole-machine window against three simulated slaves of two
// models: export and import of a whole-machine recipe, the copy page with
// its group tree, the two comparison pages, the tree combo's geometry, and
// a picture of the window.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QApplication>
#include <QMessageBox>
#include <QPainter>

#include "CComboTreeCtrl.h"
#include "CFactoryPasswordLoginDlg.h"
#include "CPaneStatusBar.h"
#include "CMachineParamManageDlg.h"
#include "CParamCompareAllSlaveChildDlg.h"
#include "CParamCompareCurrentChildDlg.h"
#include "CParamCompareDlg.h"
#include "CSalveParamCopyDlg.h"
#include "CSlaveProgressDlg.h"
#include "CTranslateFailedDialog.h"
#include "CTreeComboBox.h"
#include "CPrompt.h"
#include "EmergencyStopReach.h"
#include "QuillfenCommands.h"
#include "QuillfenFixture.h"
#include "StandInProbe.h"

#include <QFileInfo>
#include <chrono>
#include <thread>

#include "ThreadStall.h"

using qftest::QuillfenTest;
using qftest::WaitFor;
using qftest::WhenShown;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class MachineWindowTest : public QuillfenTest {
 protected:
  ecat::CParamCompareDlg* Open() {
    StartUp();
    if (HasFatalFailure()) return nullptr;
    EXPECT_TRUE(frame->ExecuteCommand(qcmd::kMachineParams));
    auto windows = frame->findChildren<ecat::CParamCompareDlg*>();
    return windows.size() == 1 ? windows.front() : nullptr;
  }
  sim::RegisterMap& Regs(int station) { return seg.Slave(station).Registers(); }
  std::vector<QString> Texts() {
    std::vector<QString> out;
    for (const auto& s : prompt.shown) out.push_back(s.text);
    return out;
  }
};

QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text) {
  auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

}  // namespace

TEST_F(MachineWindowTest, AScanOpensTheWindowByItself) {
  StartUp();
  ASSERT_FALSE(HasFatalFailure());
  const auto windows = frame->findChildren<ecat::CParamCompareDlg*>();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_TRUE(windows.front()->isVisible());
  EXPECT_EQ(windows.front()->CopyPage()->Source()->count(), 3);
}

TEST_F(MachineWindowTest, WindowTabsAndPicture) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), U("整机参数管理"));
  QTabWidget* tabs = w->Tabs();
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), U("轴间参数复制"));
  EXPECT_EQ(tabs->tabText(1), U("轴间参数比较"));
  EXPECT_EQ(tabs->tabText(2), U("整机配方比较"));
  EXPECT_EQ(tabs->tabText(3), U("整机配方管理"));
  EXPECT_EQ(tabs->currentIndex(), 0);
  ecat::CSalveParamCopyDlg* copy = w->CopyPage();
  ASSERT_EQ(copy->Source()->count(), 3);
  EXPECT_EQ(copy->Source()->itemText(1), U("Slave_2: ECAT_310.5.mdb"));
  EXPECT_EQ(copy->Groups()->currentText(), U("点击此处选择"));  // the shipped language file's prompt
  // Escape closes no page.
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  const QString dir = QString(TW_ARTIFACT_DIR);
  QDir().mkpath(dir);
  for (int i = 0; i < 4; ++i) {
    tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(dir + QString("/quillfen-machine-window-%1.png").arg(i)));
  }
  tabs->setCurrentIndex(0);
  copy->Groups()->OpenDropDown();
  QCoreApplication::processEvents();
  EXPECT_TRUE(copy->Groups()->Tree()->grab().save(dir + "/quillfen-machine-group-tree.png"));
  copy->Groups()->OnCloseControl();
  // The same window comes back while it is open.
  EXPECT_TRUE(frame->ExecuteCommand(qcmd::kMachineParams));
  EXPECT_EQ(frame->findChildren<ecat::CParamCompareDlg*>().size(), 1);
}

// The group drop-down of the copy page holds no mouse: a click elsewhere
// closes it and goes where it was made, so the toolbar's 急停 stops the
// slave with that one click; the same while a list drop-down (a popup that
// does take the mouse) is open.
TEST_F(MachineWindowTest, TheEmergencyStopIsOneClickAwayWhileADropDownIsOpen) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  w->move(frame->geometry().left() + 40, frame->geometry().top() + 300);  // the toolbar in sight
  QCoreApplication::processEvents();
  ecat::CSalveParamCopyDlg* copy = w->CopyPage();
  ecat::CTreeComboBox* groups = copy->Groups();
  QWidget* estop = frame->ToolWidget(qcmd::kEmergencyStop);
  ASSERT_NE(estop, nullptr);
  // A click as the window system gives it: through the window under it.
  const auto click = [](QWidget* target) {
    QWidget* window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
  };
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<bool()> isOpen;
  };
  const Case cases[] = {
      {"the group tree",
       [&] { QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, groups->mapTo(w, groups->rect().center())); },
       [&] { return groups->IsDropped() || groups->Tree()->isVisible(); }},
      {"the source list", [&] { copy->Source()->showPopup(); }, [&] { return QApplication::activePopupWidget() != nullptr; }},
  };
  const QString dir = QString(TW_ARTIFACT_DIR);
  QDir().mkpath(dir);
  for (const Case& c : cases) {
    seg.Slave(1).SetRegister(0x2002, 0);
    c.open();
    ASSERT_TRUE(WaitFor([&] { return c.isOpen(); }, 2000)) << c.name;
    if (groups->Tree()->isVisible()) {
      EXPECT_TRUE(groups->Tree()->grab().save(dir + "/quillfen-machine-group-tree-open.png"));
    }
    click(estop);
    EXPECT_TRUE(WaitFor([&] { return !c.isOpen(); }, 2000)) << c.name << ": still open";
    ASSERT_TRUE(WaitFor([&] { return seg.Slave(1).Registers().Get16(0x2002) == 1; }, 5000))
        << c.name << ": the click on 急停 did not stop the slave";
    ASSERT_TRUE(WaitFor([&] { return frame->EmergencyStopIdle(); }, 5000)) << c.name;
    QTest::qWait(20);  // its completion in
    EXPECT_TRUE(frame->Action(qcmd::kEmergencyStop)->isChecked()) << c.name;
    ASSERT_TRUE(frame->ExecuteCommand(qcmd::kCancelEmergencyStop)) << c.name;
    ASSERT_TRUE(WaitFor([&] { return frame->EmergencyStopIdle() && seg.Slave(1).Registers().Get16(0x2002) == 0; }, 5000));
    QTest::qWait(20);
  }
  // Any other click elsewhere closes the tree too, and is that place's.
  groups->OpenDropDown();
  ASSERT_TRUE(WaitFor([&] { return groups->Tree()->isVisible(); }, 2000));
  QListWidget* targets = copy->Targets();
  QListWidgetItem* row = targets->item(2);
  const QRect box = targets->visualItemRect(row);
  QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, targets->viewport()->mapTo(w, box.center()));
  EXPECT_TRUE(WaitFor([&] { return !groups->IsDropped() && !groups->Tree()->isVisible(); }, 2000));
  EXPECT_EQ(targets->currentItem(), row) << "the click went to the tree, not the list";
}

// A modal dialog of the window up, run for real: a message box, the
// factory login, and the export's progress window, which the run's worker
// closes. Qt keeps the mouse from the toolbar, and the one stand-in of its
// 急停 takes the click; slave 1 stops (0x2002 = 1), and the dialog stays
// modal, the active window, and answers its keyboard (the progress window
// runs its export to the end and closes). The box is also set out over the
// 急停, over a corner of it, away from it with the machine window over it,
// and over it with the room beside it taken.
TEST_F(MachineWindowTest, TheEmergencyStopIsOneClickAwayWhileAModalDialogIsOpen) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  const QPoint belowTheToolbar(frame->geometry().left() + 40, frame->geometry().top() + 300);
  QWidget* estop = frame->ToolWidget(qcmd::kEmergencyStop);
  ASSERT_NE(estop, nullptr);
  frame->StopStatusThread();
  savePath = QString::fromStdString(data + "reached.ras");
  const auto box = [&] {
    CPrompt real;
    real.Show(w, U("参数已修改"), QString(), CPrompt::kOk, CPrompt::kWarning);
  };
  using standin::Layout;
  const standin::Row rows[] = {
      {"a message box", "QMessageBox", box, Qt::Key_Return},
      {"a message box over the 急停", "QMessageBox", box, Qt::Key_Return, Layout::kUnderTheDialog},
      {"a message box over a corner of the 急停", "QMessageBox", box, Qt::Key_Return, Layout::kPartlyUnder},
      {"a message box, the machine window over the 急停", "QMessageBox", box, Qt::Key_Return, Layout::kUnderAWindow},
      {"a message box over the 急停, no room beside it", "QMessageBox", box, Qt::Key_Return, Layout::kNoRoomBeside},
      {"the factory login", "CFactoryPasswordLoginDlg",
[&] { CFactoryPasswordLoginDlg::Ask(w); },
       Qt::Key_Escape},
      {"the export's progress window", "ecat::CSlaveProgressDlg",
       [&] {
         // Every read of slave 2 takes a while: the run lasts seconds.
         Regs(2).OnRead(0x0000, 0xFFFF, [](sim::RegisterMap&, sim::RegisterAccess&) {
           std::this_thread::sleep_for(std::chrono::milliseconds(10));
           return uint8_t{0};
         });
         w->RecipePage()->OnExportRecipe();
       },
       Qt::Key_unknown},
  };
  const char* pictures[] = {"a-box",         "a-box-over-it",         "a-box-over-a-corner",
                            "machine-window", "a-box-no-room-beside", "the-login",
                            "the-export-progress"};
  static_assert(std::size(pictures) == std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const standin::Row& row = rows[i];
    SCOPED_TRACE(row.name);
    w->move(belowTheToolbar);  // the toolbar in sight
    QCoreApplication::processEvents();
    seg.Slave(1).SetRegister(0x2002, 0);
    prompt.shown.clear();
    const standin::Seen seen = standin::ClickPast(
        frame.get(), estop, row,
        [&] { return seg.Slave(1).Registers().Get16(0x2002) == 1 && frame->EmergencyStopIdle(); },
        QString(TW_ARTIFACT_DIR) + QString("/quillfen-estop-under-%1.png").arg(pictures[i]), w);
    EXPECT_EQ(standin::Faults(seen), "");
    QTest::qWait(20);  // the stop's completion in
    EXPECT_TRUE(frame->Action(qcmd::kEmergencyStop)->isChecked());
    ASSERT_TRUE(frame->ExecuteCommand(qcmd::kCancelEmergencyStop));
    ASSERT_TRUE(WaitFor([&] { return frame->EmergencyStopIdle() && seg.Slave(1).Registers().Get16(0x2002) == 0; }, 5000));
  }
  // The export ran whole, the stop meanwhile.
  EXPECT_EQ(Texts(), std::vector<QString>{U("导出配方成功")});
  EXPECT_TRUE(QFileInfo::exists(savePath));
}

// A stop pressed in the middle of the export's read: the progress window
// says it is stopping and stays open while the run goes on, and closes
// when the run's finished report arrives; the export then says it was
// stopped and writes no file.
TEST_F(MachineWindowTest, AStopPressedStaysInTheProgressWindowUntilTheRunHasEnded) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  frame->StopStatusThread();
  // Every read of slave 1 takes a while: the run lasts seconds.
  Regs(1).OnRead(0x0000, 0xFFFF, [](sim::RegisterMap&, sim::RegisterAccess&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return uint8_t{0};
  });
  savePath = QString::fromStdString(data + "stopped.ras");
  prompt.shown.clear();
  bool pressed = false, openAfterPress = false, openAtNextReport = false;
  QString saidOnPress;
  WhenShown<ecat::CSlaveProgressDlg>([&](ecat::CSlaveProgressDlg* d) {
    ASSERT_TRUE(WaitFor([&] { return d->Bar()->value() > 0; }, 20000));
    d->close();
    pressed = true;
    openAfterPress = d->isVisible();
    saidOnPress = d->Label()->text();
    // A report still arriving finds the window open.
    const int seen = d->Bar()->value();
    WaitFor([&] { return d->Bar()->value() != seen || !d->isVisible(); }, 2000);
    openAtNextReport = d->isVisible() || d->result() == QDialog::Accepted;
  });
  w->RecipePage()->OnExportRecipe();
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(openAfterPress) << "the window closed before the run had ended";
  EXPECT_TRUE(openAtNextReport);
  EXPECT_EQ(saidOnPress, U("正在停止..."));
  EXPECT_EQ(Texts(), std::vector<QString>{U("读取已停止，未导出配方。")});
  EXPECT_FALSE(QFileInfo::exists(savePath));
}

// The software reset of every slave with one slave silent: the writes go
// out on the run's worker behind the progress window, the window's thread
// runs on; the answering slaves are reset.
TEST_F(MachineWindowTest, TheResetOfEverySlaveWaitsForNoSlaveOnTheWindowsThread) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  frame->StopStatusThread();
  for (int st = 1; st <= 3; ++st) Regs(st).Set16(0x2004, 0);
  seg.Slave(2).silentMailbox = -1;
  bool done = false;
  const qint64 stall = twtest::LongestStallMs(
      [&] {
        w->RecipePage()->OnResetAllSlaves();
        done = true;
      },
      [&] { return done; }, 60000);
  seg.Slave(2).silentMailbox = 0;
  EXPECT_TRUE(done);
  EXPECT_LT(stall, 150) << "the window's thread waited for the silent slave";
  EXPECT_EQ(Regs(1).Get16(0x2004), 1);
  EXPECT_EQ(Regs(2).Get16(0x2004), 0);
  EXPECT_EQ(Regs(3).Get16(0x2004), 1);
}

TEST_F(MachineWindowTest, ExportChangeImportAndWrite) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  ecat::CMachineParamManageDlg* page = w->RecipePage();
  Regs(1).Set16(0x0600, 555);
  Regs(2).Set16(0x000D, 321);
  savePath = QString::fromStdString(data + "machine.ras");
  page->OnExportRecipe();
  EXPECT_EQ(Texts(), std::vector<QString>{U("导出配方成功")});
  std::string text;
  ASSERT_TRUE(tw::ReadGbkTextFile(data + "machine.ras", text));
  EXPECT_EQ(text.rfind("[1-ECAT_210.5.mdb]\n", 0), 0u);
  EXPECT_NE(text.find("[2-ECAT_310.5.mdb]\nP0000="), std::string::npos);
  EXPECT_NE(text.find("P0600=55.5\n"), std::string::npos);
  EXPECT_NE(text.find("P0013=3.21\n"), std::string::npos);

  Regs(1).Set16(0x0600, 1000);
  Regs(2).Set16(0x000D, 1);
  openPath = savePath;
  page->DownloadAfterImport()->setChecked(true);
  page->RestartAfterDownload()->setChecked(true);
  page->ImportRecipe();
  EXPECT_EQ(Regs(1).Get16(0x0600), 555);
  EXPECT_EQ(Regs(2).Get16(0x000D), 321);
  for (int st = 1; st <= 3; ++st) {
    EXPECT_EQ(Regs(st).Get16(0x0500), 0x6A3C) << st;
    EXPECT_EQ(Regs(st).Get16(0x2004), 1) << st;
  }

  // A file with a value out of range is refused whole: the failure window
  // lists it and nothing is written.
  ASSERT_TRUE(tw::WriteGbkTextFile(data + "bad.ras", "[1-x]\nP0600=1.0\nP0602=999.99\n"));
  openPath = QString::fromStdString(data + "bad.ras");
  prompt.shown.clear();
  QString row;
  WhenShown<ecat::CTranslateFailedDialog>([&](ecat::CTranslateFailedDialog* d) {
    row = d->CellText(0, 0) + "|" + d->CellText(0, 1) + "|" + d->CellText(0, 3);
    d->reject();
  });
  page->ImportRecipe();
  EXPECT_EQ(row, U("001|P0602|999.99: 超出设定范围[0.15, 512.00]"));
  EXPECT_EQ(Texts(), std::vector<QString>{U("配方中有1个参数值无效，未导入任何参数。")});
  EXPECT_EQ(Regs(1).Get16(0x0600), 555);

  // The software reset writes every slave's reset register.
  for (int st = 1; st <= 3; ++st) Regs(st).Set16(0x2004, 0);
  page->OnResetAllSlaves();
  for (int st = 1; st <= 3; ++st) EXPECT_EQ(Regs(st).Get16(0x2004), 1) << st;
}

// The cable pulled before an export: the read ends at its first failure,
// the failure window lists it and no file is written.
TEST_F(MachineWindowTest, PulledCableEndsTheExport) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  savePath = QString::fromStdString(data + "cut.ras");
  seg.unplugged = true;
  std::vector<QString> rows;
  WhenShown<ecat::CTranslateFailedDialog>([&](ecat::CTranslateFailedDialog* d) {
    for (int r = 0; r < d->RowCount(); ++r) rows.push_back(d->CellText(r, 0) + " " + d->CellText(r, 3));
    d->reject();
  });
  w->RecipePage()->OnExportRecipe();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].startsWith(U("001 Fail：寄存器0x"))) << rows[0].toStdString();
  EXPECT_TRUE(rows[0].endsWith(U("（站号1）：网段没有报文返回"))) << rows[0].toStdString();
  EXPECT_EQ(Texts(), std::vector<QString>{U("读取中断：网络已断开，未导出配方。")});
  EXPECT_FALSE(std::ifstream(data + "cut.ras"));
}

// An export while slave 2's application hangs: its rows fail at once with
// its reason, the others are read, and the file leaves slave 2's rows out
// (never the project's unread values), saying which slave and how many
// rows; importing that file with the download writes nothing into slave 2.
TEST_F(MachineWindowTest, ExportAfterAPartialReadLeavesTheUnreadRowsOut) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  ecat::CMachineParamManageDlg* page = w->RecipePage();
  Regs(2).Set16(0x0011, 2500);  // slave 2's rated speed, never read by this export
  savePath = QString::fromStdString(data + "partial.ras");
  seg.Slave(2).hung = true;
  int rows = 0, slave2 = 0;
  QString reason, last;
  WhenShown<ecat::CTranslateFailedDialog>([&](ecat::CTranslateFailedDialog* d) {
    rows = d->RowCount();
    for (int r = 0; r < rows; ++r) slave2 += d->CellText(r, 0) == "002" ? 1 : 0;
    reason = d->CellText(0, 3);
    last = d->CellText(rows - 1, 3);
    EXPECT_TRUE(d->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-machine-failures-hung.png"));
    d->reject();
  });
  const auto t0 = std::chrono::steady_clock::now();
  page->OnExportRecipe();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  seg.Slave(2).hung = false;
  ASSERT_GT(rows, 50);
  EXPECT_EQ(slave2, rows);
  EXPECT_TRUE(reason.startsWith(U("Fail：寄存器0x"))) << reason.toStdString();
  EXPECT_NE(reason.indexOf(U("（站号2）：从站2未应答对象0x")), -1) << reason.toStdString();
  // The rows after it were not sent, each saying so under its own register.
  EXPECT_TRUE(last.startsWith(U("Fail：寄存器0x"))) << last.toStdString();
  EXPECT_NE(last.indexOf(U("（站号2）：未发送：从站2刚有另一次传输超时（700 ms内未应答）")), -1) << last.toStdString();
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_TRUE(Texts()[0].startsWith(U("配方已导出，但以下从站有参数未能从驱动器读出，这些行未写入文件：\n站号[2]：%1行（")
                                        .arg(rows)))
      << Texts()[0].toStdString();
  std::string text;
  ASSERT_TRUE(tw::ReadGbkTextFile(data + "partial.ras", text));
  const size_t second = text.find("[2-ECAT_310.5.mdb]\n");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(text.find("[3-ECAT_210.5.mdb]\n"), second + std::string("[2-ECAT_310.5.mdb]\n").size())
      << "slave 2's section holds no row";
  EXPECT_NE(text.find("[1-ECAT_210.5.mdb]\nP0000="), std::string::npos);
  EXPECT_NE(text.find("[3-ECAT_210.5.mdb]\nP0000="), std::string::npos);

  openPath = savePath;
  page->DownloadAfterImport()->setChecked(true);
  prompt.shown.clear();
  page->ImportRecipe();
  EXPECT_EQ(Regs(2).Get16(0x0011), 2500);
}

// The selected slave's application hangs while the status poll runs: the
// bar shows it offline with its reason and the network stays open; an
// export and an import with its download go through for the answering
// slaves, and each of the hung slave's rows names its own register.
TEST_F(MachineWindowTest, TheSelectedSlaveHungWithThePollRunningTheOthersGoThrough) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  ecat::CMachineParamManageDlg* page = w->RecipePage();
  ASSERT_TRUE(frame->HasStatusThread());
  ASSERT_EQ(sys->m_nStation, 1);
  Regs(2).Set16(0x000D, 321);
  Regs(3).Set16(0x0600, 444);
  seg.Slave(1).hung = true;
  const auto hungAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([&] { return frame->StatusBar()->PaneText(0) == U("离线"); }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - hungAt, std::chrono::milliseconds(2500));
  // The reason: a request slave 1 let time out, or one not sent because it
  // has not taken the last one from its mailbox.
  const QString reason = frame->StatusBar()->PaneText(3);
  EXPECT_TRUE(reason.contains(U("从站1未应答对象")) || reason.contains(U("从站1尚未从邮箱取走上一个请求")))
      << reason.toStdString();
  EXPECT_EQ(sys->GetMaster()->IsPortOpen(), 1) << "one slave's silence closed the network";

  savePath = QString::fromStdString(data + "hung-selected.ras");
  int rows = 0, slave1 = 0;
  QStringList registers;
  WhenShown<ecat::CTranslateFailedDialog>([&](ecat::CTranslateFailedDialog* d) {
    rows = d->RowCount();
    for (int r = 0; r < rows; ++r) {
      slave1 += d->CellText(r, 0) == "001" ? 1 : 0;
      const QString why = d->CellText(r, 3);
      const int at = why.indexOf(U("寄存器0x"));
      registers << (at < 0 ? QString() : why.mid(at, 13));
    }
    // On a desk of 1280 pixels and up every reason reads whole in its column.
    if (d->screen()->availableGeometry().width() >= 1280)
      for (int r : {0, rows - 1})
        EXPECT_GE(d->List()->columnWidth(3), d->List()->fontMetrics().horizontalAdvance(d->CellText(r, 3))) << r;
    EXPECT_TRUE(d->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-machine-failures-selected-hung.png"));
    d->reject();
  });
  page->OnExportRecipe();
  ASSERT_GT(rows, 50);
  EXPECT_EQ(slave1, rows) << "an answering slave's row failed";
  registers.removeDuplicates();
  EXPECT_EQ(registers.size(), rows) << "rows repeat another row's register";
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_TRUE(Texts()[0].startsWith(U("配方已导出，但以下从站有参数未能从驱动器读出，这些行未写入文件：\n站号[1]：")))
      << Texts()[0].toStdString();
  std::string text;
  ASSERT_TRUE(tw::ReadGbkTextFile(data + "hung-selected.ras", text));
  EXPECT_NE(text.find("[2-ECAT_310.5.mdb]\nP0000="), std::string::npos);
  EXPECT_NE(text.find("[3-ECAT_210.5.mdb]\nP0000="), std::string::npos);
  EXPECT_NE(text.find("P0013=3.21\n"), std::string::npos);
  EXPECT_NE(text.find("P0600=44.4\n"), std::string::npos);

  // The same file imported with its download: both answering slaves get
  // their values while the selected one is still hung.
  Regs(2).Set16(0x000D, 1);
  Regs(3).Set16(0x0600, 1000);
  openPath = savePath;
  page->DownloadAfterImport()->setChecked(true);
  prompt.shown.clear();
  WhenShown<ecat::CTranslateFailedDialog>([&](ecat::CTranslateFailedDialog* d) { d->reject(); });
  page->ImportRecipe();
  EXPECT_EQ(Regs(2).Get16(0x000D), 321);
  EXPECT_EQ(Regs(3).Get16(0x0600), 444);
  for (const QString& t : Texts()) EXPECT_EQ(t.indexOf(U("网络已断开")), -1) << t.toStdString();
  seg.Slave(1).hung = false;
  EXPECT_TRUE(WaitFor([&] { return frame->StatusBar()->PaneText(0) == U("在线"); }, 5000));
}

TEST_F(MachineWindowTest, CopyPageTicksTargetsAndCopies) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  ecat::CSalveParamCopyDlg* page = w->CopyPage();
  QListWidget* targets = page->Targets();
  // Source slave 2: its row is no target; "全选" ticks all three.
  page->Source()->setCurrentIndex(1);
  page->OnSourceChanged();
  EXPECT_FALSE(targets->item(1)->flags() & Qt::ItemIsEnabled);
  EXPECT_TRUE(targets->item(0)->flags() & Qt::ItemIsEnabled);
  page->SelectAll()->setChecked(true);
  page->OnSelectAll();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(targets->item(i)->checkState(), Qt::Checked);

  // The tree: ticking a group ticks its subgroups, unticking unticks them.
  page->Source()->setCurrentIndex(0);
  page->OnSourceChanged();
  QTreeWidget* tree = page->Groups()->Tree();
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), U("所有参数"));
  QTreeWidgetItem* monitor = FindItem(tree, U("监控参数"));
  ASSERT_NE(monitor, nullptr);
  ASSERT_EQ(monitor->childCount(), 2);
  monitor->setCheckState(0, Qt::Checked);
  EXPECT_EQ(monitor->child(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(monitor->child(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(tree->currentItem(), monitor);
  monitor->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(monitor->child(1)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(page->Groups()->Tree()->SetChildrenCheck(root, Qt::Checked, false), root->childCount());

  // Copy the gain group of slave 1 to slave 3 (same model).
  root->setCheckState(0, Qt::Unchecked);
  FindItem(tree, U("增益参数"))->setCheckState(0, Qt::Checked);
  targets->item(0)->setCheckState(Qt::Unchecked);
  targets->item(1)->setCheckState(Qt::Unchecked);
  targets->item(2)->setCheckState(Qt::Checked);
  Regs(1).Set16(0x0600, 777);
  Regs(1).Set16(0x2004, 0);
  Regs(2).Set16(0x2004, 0);
  Regs(3).Set16(0x2004, 0);
  page->RestartTargets()->setChecked(true);
  page->OnCopy();
  EXPECT_EQ(page->SelectedGroups().count("21"), 1u);
  EXPECT_EQ(Texts(), std::vector<QString>{U("拷贝完成")});
  EXPECT_EQ(Regs(3).Get16(0x0600), 777);
  EXPECT_EQ(Regs(2).Get16(0x0600), 400);
  // Every slave of the project restarts, the source and the slave not
  // chosen as well.
  for (int station : {1, 2, 3}) EXPECT_EQ(Regs(station).Get16(0x2004), 1) << station;

  // The motor group to the rotary slave 2: the codes its model lacks are
  // skipped without a word, the others take their values in its scale.
  FindItem(tree, U("增益参数"))->setCheckState(0, Qt::Unchecked);
  FindItem(tree, U("电机参数"))->setCheckState(0, Qt::Checked);
  targets->item(1)->setCheckState(Qt::Checked);
  targets->item(2)->setCheckState(Qt::Unchecked);
  Regs(1).Set16(0x000D, 1500);
  prompt.shown.clear();
  int failureWindows = 0;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<ecat::CTranslateFailedDialog*>(QApplication::activeModalWidget())) {
      ++failureWindows;
      d->reject();
    }
  });
  watch.start();
  page->OnCopy();
  watch.stop();
  EXPECT_EQ(failureWindows, 0);
  EXPECT_EQ(Texts(), std::vector<QString>{U("拷贝完成")});
  EXPECT_EQ(Regs(2).Get16(0x000D), 15000);
}

TEST_F(MachineWindowTest, ComparisonPagesListTheDifferences) {
  ecat::CParamCompareDlg* w = Open();
  ASSERT_NE(w, nullptr);
  ecat::CParamCompareCurrentChildDlg* slaves = w->SlaveComparePage();
  slaves->OnCompare();
  EXPECT_EQ(Texts(), std::vector<QString>{U("对比从站为同一从站！")});
  EXPECT_EQ(slaves->RowCount(), 0);
  Regs(3).Set16(0x0600, 123);
  Regs(3).Set16(0x0A01, 1);
  slaves->Second()->setCurrentIndex(2);
  slaves->OnCompare();
  ASSERT_EQ(slaves->RowCount(), 2);
  EXPECT_EQ(slaves->CellText(0, 0), "001");
  EXPECT_EQ(slaves->CellText(0, 1), "P0600");
  EXPECT_EQ(slaves->CellText(0, 3), "40.0");
  EXPECT_EQ(slaves->CellText(0, 4), "12.3");
  EXPECT_EQ(slaves->CellText(1, 1), "P0A01");
  EXPECT_EQ(slaves->List()->model()->rowCount(), 2);
  w->Tabs()->setCurrentWidget(slaves);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-machine-slave-comparison.png"));

  ecat::CParamCompareAllSlaveChildDlg* recipe = w->RecipeComparePage();
  ASSERT_TRUE(tw::WriteGbkTextFile(data + "cmp.ras", "[3-x]\nP0600=12.3\nP0602=1.00\n[2-y]\nP0600=50.0\n[9-z]\nP0600=1\n"));
  openPath = QString::fromStdString(data + "cmp.ras");
  recipe->OnBrowse();
  EXPECT_EQ(recipe->PathEdit()->text(), openPath);
  recipe->OnCompare();
  ASSERT_EQ(recipe->RowCount(), 2);
  EXPECT_EQ(recipe->CellText(0, 1), "3");
  EXPECT_EQ(recipe->CellText(0, 2), "P0602");
  EXPECT_EQ(recipe->CellText(0, 4), "31.83");
  EXPECT_EQ(recipe->CellText(0, 5), "1.00");
  EXPECT_EQ(recipe->CellText(1, 0), "002");
  EXPECT_EQ(recipe->CellText(1, 1), "2");
  EXPECT_EQ(recipe->CellText(1, 5), "50.0");
}

// Where the tree drops: below with its own height, taller for many
// top-level groups up to half the screen, above when it does not fit.
TEST(TreeComboBox, DropRect) {
  struct Case {
    QRect combo;
    int screen, items, itemHeight;
    QRect want;
  };
  const Case cases[] = {
      {QRect(10, 100, 120, 21), 768, 1, 16, QRect(10, 121, 100, 150)},
      {QRect(10, 100, 120, 21), 768, 40, 16, QRect(10, 121, 100, 384)},
      {QRect(10, 100, 120, 21), 768, 5, 16, QRect(10, 121, 100, 150)},
      {QRect(10, 700, 120, 21), 768, 1, 16, QRect(10, 700 - 152, 100, 151)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ecat::CTreeComboBox::DropRect(c.combo, c.screen, c.items, c.itemHeight, 2, 23, 100, 150), c.want)
        << c.combo.y() << " " << c.items;
}

// The progress window's texts and the failure window's rows.
TEST(MachineWindows, ProgressAndFailureTexts) {
  ecat::CSlaveProgressDlg progress;
  EXPECT_EQ(progress.Label()->text(), "Static");
  progress.OnSlave(3, 1);
  EXPECT_EQ(progress.Label()->text(), U("上传站号[3]参数..."));
  progress.OnSlave(12, 0);
  EXPECT_EQ(progress.Label()->text(), U("下载站号[12]参数..."));
  progress.OnProgress(66);
  progress.OnProgress(-1);
  EXPECT_EQ(progress.Bar()->value(), 66);
  ecat::CTranslateFailedDialog failed;
  failed.AddRecord({1, 0x0600, "P0600", U("速度环增益").toStdString(), "Fail"});
  EXPECT_EQ(failed.CellText(0, 0), "001");
  EXPECT_EQ(failed.CellText(0, 1), "P0600");
  EXPECT_EQ(failed.CellText(0, 2), U("速度环增益"));
  EXPECT_EQ(failed.CellText(0, 3), "Fail");
}

// A stop the run never honours: the window stays responsive and open,
// says within its bound that the run goes on, and closes once the run's
// finished report arrives after all.
TEST(MachineWindows, AStopNotHonouredIsSaidAndTheWindowClosesOnTheReport) {
  ecat::CSlaveProgressDlg progress(nullptr, 300);
  progress.show();
  progress.close();
  EXPECT_TRUE(progress.isVisible());
  EXPECT_TRUE(progress.StopAsked());
  EXPECT_FALSE(progress.StopOverdue());
  int stops = 0;
  QObject::connect(&progress, &ecat::CSlaveProgressDlg::stopRequested, [&] { ++stops; });
  const qint64 stall = twtest::LongestStallMs([] {}, [&] { return progress.StopOverdue(); }, 5000);
  EXPECT_TRUE(progress.StopOverdue());
  EXPECT_LT(stall, 150);
  EXPECT_EQ(progress.Label()->text(), U("停止请求未得到响应，通信仍在进行，请等待其结束..."));
  // A later slave does not hide the report; another press asks again.
  progress.OnSlave(2, 1);
  EXPECT_EQ(progress.Label()->text(), U("停止请求未得到响应，通信仍在进行，请等待其结束..."));
  progress.close();
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(progress.isVisible());
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(progress.grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-machine-progress-stop-overdue.png"));
  progress.Finish();
  EXPECT_FALSE(progress.isVisible());
  EXPECT_EQ(progress.result(), QDialog::Accepted);
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
