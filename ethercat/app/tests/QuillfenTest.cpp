// The EtherCAT program offscreen against three simulated slaves: start-up
// scan and slave choice, the status panes through faults, an emergency stop,
// a pulled cable and the reconnection; editing and writing values; recipes
// and the file comparison; the live refresh of the rows on screen; the
// real-time monitor.
#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QDir>
#include <QGroupBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>

#include "CParamCompareDlg.h"
#include "CPrecisionManageDlg.h"
#include "CPrompt.h"
#include "EmergencyStopReach.h"
#include "StandInProbe.h"
#include "CEcatStationDrive.h"
#include "CNewScopeFrame.h"
#include "CBaseDIDOStatusControl.h"
#include "CDIDOStatusPDlg.h"
#include "CScriptedPrompt.h"
#include "CDlgParamUserLogin.h"
#include "common/ini/IniProfile.h"
#include <QCheckBox>
#include "CNewScopeView.h"
#include "CDlgParamCompare.h"
#include "CDlgParamRealData.h"
#include "CAMSEdit.h"
#include "CBaseControlEditControl.h"
#include "CControlServices.h"
#include "CFuncodeLedCtrl.h"
#include "ParamTextFile.h"
#include "RealTimeMonitor.h"
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include "CDlgParamUpload.h"
#include "CDlgParamUploadList.h"
#include "CPaneStatusBar.h"
#include "QuillfenCommands.h"
#include "CErrorCurrentDlg.h"
#include "CErrorManagerDlg.h"
#include "QuillfenFixture.h"
#include "CPositionJog.h"
#include "CZeroDlg.h"
#include "NotNumberTexts.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CPositionTaskEditor.h"
#include "MotionSequence.h"
#include "TaskSequence.h"
#include "CDDLAllIndentifyDlg.h"
#include "CDDRIdentifyDlg.h"
#include "CJOGButton.h"
#include "CSpeedJogDlg.h"
#include "EcatWindowFixture.h"
#include "ControlTransfer.h"
#include <mutex>

using qftest::QuillfenTest;
using qftest::WaitFor;
using qftest::WhenShown;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(QuillfenTest, ScansSelectsAndShowsTheSlavesStatus) {
  StartUp();
  QComboBox* selector = frame->SlaveSelector();
  ASSERT_EQ(selector->count(), 3);
  EXPECT_EQ(selector->itemText(0), U("从站[1] - ECAT_210.5.mdb"));
  EXPECT_EQ(selector->itemText(1), U("从站[2] - ECAT_310.5.mdb"));
  EXPECT_EQ(sys->m_pGlobalModuleAgent->GetCount(), 2) << "slaves 1 and 3 share one dictionary";
  ASSERT_NE(View(), nullptr);
  EXPECT_GT(View()->Display().RowCount(), 50);
  CPaneStatusBar* bar = frame->StatusBar();
  EXPECT_EQ(bar->PaneText(3), U("[双击查看详情>>]故障信息"));
  EXPECT_EQ(bar->PaneText(5), QString::asprintf("转速：%11d mm/s", 0));

  // A fault the dictionary does not know shows its key; the read-outs follow.
  seg.Slave(1).SetRegister(0x303F, 0x111, 32);
  seg.Slave(1).SetRegister(0x0904, 0xFFFF);
  ASSERT_TRUE(WaitFor([&] { return bar->PaneText(3) == U("[双击查看详情>>]111.0"); }));
  EXPECT_EQ(bar->PaneColor(3), QColor(238, 116, 81));
  ASSERT_TRUE(WaitFor([&] { return bar->PaneText(5) == QString::asprintf("转速：%11d mm/s", -1); }));

  // The emergency stop blinks at every update.
  seg.Slave(1).SetRegister(0x2002, 1);
  std::vector<QColor> seen;
  auto c = QObject::connect(frame.get(), &ecat::CMainFrame::statusUpdated, [&] { seen.push_back(bar->PaneColor(2)); });
  ASSERT_TRUE(WaitFor([&] { return seen.size() >= 4; }, 8000));
  QObject::disconnect(c);
  EXPECT_NE(std::find(seen.begin(), seen.end(), QColor(233, 73, 27)), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), QColor(255, 255, 255)), seen.end());

  // Pressing Esc writes the emergency stop and ticks the command.
  seg.Slave(1).SetRegister(0x2002, 0);
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kEmergencyStop));
  ASSERT_TRUE(WaitFor([&] { return frame->EmergencyStopIdle(); }, 5000));
  QCoreApplication::processEvents();  // its completion in
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x2002), 1);
  EXPECT_TRUE(frame->Action(qcmd::kEmergencyStop)->isChecked());

  // A pulled cable: offline, then back without the user's help.
  seg.unplugged = true;
  ASSERT_TRUE(WaitFor([&] { return bar->PaneText(0) == U("离线"); }, 12000));
  EXPECT_EQ(bar->PaneColor(0), QColor(128, 128, 128));
  EXPECT_EQ(bar->PaneText(1), "--");
  EXPECT_EQ(bar->PaneText(4), U("转矩：--"));
  EXPECT_FALSE(frame->Action(qcmd::kDisconnect)->isEnabled());
  seg.unplugged = false;
  ASSERT_TRUE(WaitFor([&] { return bar->PaneText(0) == U("在线"); }, 12000));

  // Another slave: the parameter window is opened again for it.
  Select(1);
  EXPECT_EQ(sys->m_nStation, 2);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(frame->ParameterFrame()->parentWidget()->windowTitle(), U("参数视图"));
  std::string text;
  ASSERT_TRUE(frame->Target().GetDriveAccess() != nullptr);
  Select(0);

  // A picture of the main window with the parameter view, once the rows on
  // screen show their current values.
  ASSERT_TRUE(WaitFor([&] { return Cell("P0011", CParaDisplay::kCurrentValue) != "--"; }, 8000));
  int updates = 0;
  c = QObject::connect(frame.get(), &ecat::CMainFrame::statusUpdated, [&] { ++updates; });
  ASSERT_TRUE(WaitFor([&] { return updates >= 1; }));
  QObject::disconnect(c);
  View()->RepaintList();
  QCoreApplication::processEvents();
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(frame->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-main-window.png"));
}

// The toolbar's emergency stop on a link that loses requests and on one
// that gets no answer: its tries go on until one reaches the slave; one
// that did not reach it says so at once with the reason, the command not
// ticked. Only the emergency stop talks to the slave meanwhile (the status
// poll and the parameter window are stopped), so the losses fall on it.
TEST_F(QuillfenTest, TheEmergencyStopTriesAgainOnALossyLinkAndSaysWhyOnASilentOne) {
  StartUp();
  frame->StopStatusThread();
  if (frame->ParameterFrame()) delete frame->ParameterFrame()->parentWidget();
  QTest::qWait(50);
  struct Case {
    const char* name;
    std::function<void()> link;
    bool reaches;
    const char* reason;  // the start of the message's reason
    int withinMs;
  };
  const Case cases[] = {
      {"the first request lost", [&] { seg.Slave(1).silentMailbox = 1; }, true, nullptr, 2500},
      {"frames lost, two requests refused",
       [&] {
         seg.lossBeforePercent = 20;
         seg.lossAfterPercent = 20;
         seg.Slave(1).mailboxErrors = 2;
       },
       true, nullptr, 2500},
      {"a slave that answers nothing", [&] { seg.Slave(1).silentMailbox = -1; }, false, "驱动器无应答", 2500},
      {"the cable pulled", [&] { seg.unplugged = true; }, false, "设备通信已断开", 2500},
  };
  for (const Case& c : cases) {
    seg.Slave(1).SetRegister(0x2002, 0);
    prompt.shown.clear();
    c.link();
    const int sdoBefore = seg.Slave(1).sdoRequests;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(frame->ExecuteCommand(qcmd::kEmergencyStop)) << c.name;
    EXPECT_LT(t.elapsed(), 100) << c.name << ": the window waited for the slave";
    ASSERT_TRUE(WaitFor([&] { return frame->EmergencyStopIdle(); }, 8000)) << c.name;
    const qint64 took = t.elapsed();
    QTest::qWait(20);  // its completion in
    EXPECT_LT(took, c.withinMs) << c.name;
    seg.Slave(1).silentMailbox = 0;
    seg.Slave(1).mailboxErrors = 0;
    seg.lossBeforePercent = 0;
    seg.lossAfterPercent = 0;
    seg.unplugged = false;
    if (c.reaches) {
      EXPECT_EQ(seg.Slave(1).Registers().Get16(0x2002), 1) << c.name;
      EXPECT_GT(seg.Slave(1).sdoRequests - sdoBefore, 1) << c.name << ": reached at the first try, nothing was lost";
      EXPECT_TRUE(frame->Action(qcmd::kEmergencyStop)->isChecked()) << c.name;
      EXPECT_TRUE(prompt.shown.empty()) << c.name << ": " << prompt.shown.front().text.toStdString();
    } else {
      EXPECT_EQ(seg.Slave(1).Registers().Get16(0x2002), 0) << c.name;
      EXPECT_FALSE(frame->Action(qcmd::kEmergencyStop)->isChecked()) << c.name;
      ASSERT_EQ(prompt.shown.size(), 1u) << c.name;
      EXPECT_TRUE(prompt.shown[0].text.startsWith(U("急停未送达驱动器：") + U(c.reason)))
          << c.name << ": " << prompt.shown[0].text.toStdString();
    }
    // Cancelled again for the next case (the slave answers once more).
    ASSERT_TRUE(frame->ExecuteCommand(qcmd::kCancelEmergencyStop)) << c.name;
    ASSERT_TRUE(WaitFor([&] { return frame->EmergencyStopIdle(); }, 8000)) << c.name;
    QTest::qWait(20);
    ASSERT_EQ(frame->EmergencyStopCommand(), 0) << c.name;
  }
}

// A window narrower than the toolbar's row: the tails of its toolbars go
// behind their extension buttons, and the 急停 stays a button inside the
// window, uncovered. One click on it stops slave 1; with a modal box up, one
// click on its stand-in does.
TEST_F(QuillfenTest, ANarrowWindowKeepsTheEmergencyStopOneClickAway) {
  StartUp();
  frame->StopStatusThread();
  for (ecat::CParamCompareDlg* machine : frame->findChildren<ecat::CParamCompareDlg*>()) machine->close();
  const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
  for (const int width : {640, 800}) {
    SCOPED_TRACE(width);
    frame->showNormal();
    frame->setGeometry(QRect(desk.topLeft() + QPoint(20, 40), QSize(width, 560)));
    QWidget* estop = frame->ToolWidget(qcmd::kEmergencyStop);
    ASSERT_NE(estop, nullptr);
    ASSERT_TRUE(standin::Settled(estop)) << "the row did not settle at that width";
    ASSERT_LE(frame->frameGeometry().width(), width + 20) << "the window did not get narrow";
    int hidden = 0;
    for (QToolBar* bar : frame->ToolBars())
      for (QAction* a : bar->actions())
        if (QWidget* w = bar->widgetForAction(a); w && !a->isSeparator() && !w->isVisible()) ++hidden;
    EXPECT_GT(hidden, 0) << "the row fits: nothing to keep the 急停 from";
    ASSERT_TRUE(estop->isVisible()) << "the 急停 went behind an extension button";
    const QRect button(estop->mapTo(frame.get(), QPoint(0, 0)), estop->size());
    EXPECT_TRUE(frame->rect().contains(button)) << "the 急停 lies outside the window";
    const QPoint centre = estop->mapToGlobal(estop->rect().center());
    EXPECT_TRUE(desk.contains(centre));
    EXPECT_EQ(estopreach::ControlAt(centre), estop) << "the 急停 is covered";
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(frame->grab().save(QString(TW_ARTIFACT_DIR) + QString("/quillfen-narrow-%1.png").arg(width)));

    // One click, as the window system gives it.
    const auto stopped = [&] { return seg.Slave(1).Registers().Get16(0x2002) == 1 && frame->EmergencyStopIdle(); };
    const auto cancel = [&] {
      QTest::qWait(20);  // the stop's completion in
      EXPECT_TRUE(frame->Action(qcmd::kEmergencyStop)->isChecked());
      ASSERT_TRUE(frame->ExecuteCommand(qcmd::kCancelEmergencyStop));
      ASSERT_TRUE(
          WaitFor([&] { return frame->EmergencyStopIdle() && seg.Slave(1).Registers().Get16(0x2002) == 0; }, 5000));
      QTest::qWait(20);
    };
    seg.Slave(1).SetRegister(0x2002, 0);
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, button.center());
    ASSERT_TRUE(WaitFor(stopped, 5000)) << "the click on 急停 did not stop the slave";
    cancel();

    // And past a modal box.
    const standin::Row box{"a message box", "QMessageBox",
                           [&] {
                             CPrompt real;
                             real.Show(frame.get(), U("参数已修改"), QString(), CPrompt::kOk, CPrompt::kWarning);
                           },
                           Qt::Key_Return};
    const standin::Seen seen = standin::ClickPast(
        frame.get(), estop, box, stopped,
        QString(TW_ARTIFACT_DIR) + QString("/quillfen-narrow-%1-under-a-box.png").arg(width));
    EXPECT_EQ(standin::Faults(seen), "");
    cancel();
  }
}

// Offline, the status bar names why, in the interface's language: a slave
// fallen back to INIT that refuses to come back with its AL status code, the
// selected slave gone from the segment, a cut cable; each comes back online
// by itself. The pane cuts a long reason and shows it whole as its tip, and
// a double-click opens the fault manager with the whole reason.
TEST_F(QuillfenTest, TheOfflineStatusNamesWhy) {
  StartUp();
  CPaneStatusBar* bar = frame->StatusBar();
  struct Case {
    const char* what;
    int slave;  // selected (index in the slave list)
    std::function<void(bool)> outage;
    const char* why;  // in the fault pane's offline text
    const char* orWhy = nullptr;  // or this, once a reopening has failed
  };
  const std::vector<Case> cases = {
      {"slave 1 in INIT", 0,
       [&](bool on) {
         // The slave check brings it back once it takes PRE-OP again.
         seg.Slave(1).refusePreOp = on ? 0x001B : 0;
         if (!on) return;
         seg.Slave(1).initCode = 0x001B;
         seg.Slave(1).FallToInit();
       },
       "从站1处于INIT状态：其邮箱不可用；从站1拒绝切换到PRE-OP，仍处于INIT：AL状态码0x001B（同步管理器看门狗超时）"},
      {"slave 3 gone", 2, [&](bool on) { seg.Slave(3).dropped = on; }, "不在网段上"},
      {"cable cut", 0, [&](bool on) { seg.unplugged = on; }, "网段没有报文返回", "上没有从站应答"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.slave);
    ASSERT_TRUE(WaitFor([&] { return bar->PaneText(0) == U("在线"); }, 12000));
    c.outage(true);
    ASSERT_TRUE(WaitFor([&] {
      return bar->PaneText(0) == U("离线") && bar->PaneText(3).startsWith(U("[双击查看详情>>]离线：")) &&
             (bar->PaneText(3).contains(U(c.why)) || (c.orWhy && bar->PaneText(3).contains(U(c.orWhy))));
    }, 12000)) << bar->PaneText(3).toStdString();
    if (c.slave == 0 && c.orWhy == nullptr) {
      // Too long for the pane: cut, and whole in its tip.
      QLabel* pane = bar->Pane(3);
      EXPECT_TRUE(pane->text().endsWith(QChar(0x2026))) << pane->text().toStdString();
      EXPECT_LE(pane->fontMetrics().horizontalAdvance(pane->text()), pane->contentsRect().width());
      EXPECT_EQ(pane->toolTip(), bar->PaneText(3));
      // The double-click opens the details, the reason whole.
      QString details;
      WhenShown<CErrorManagerDlg>([&](CErrorManagerDlg* d) {
        if (auto* page = d->findChild<CErrorCurrentDlg*>())
          details = page->OfflineLabel()->isVisible() ? page->OfflineLabel()->text() : QString();
        QDir().mkpath(TW_ARTIFACT_DIR);
        EXPECT_TRUE(d->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-fault-manager-offline.png"));
        d->reject();
      });
      QTest::mouseDClick(pane, Qt::LeftButton);
      EXPECT_TRUE(details.startsWith(U("离线："))) << details.toStdString();
      EXPECT_TRUE(details.contains(U(c.why))) << details.toStdString();
    }
    c.outage(false);
    ASSERT_TRUE(WaitFor([&] { return bar->PaneText(0) == U("在线"); }, 12000));
    EXPECT_FALSE(bar->PaneText(3).contains(U("离线")));
  }
  Select(0);
}

// An emergency the selected slave sends on its own shows on the current
// fault page of the fault manager; another slave's does not.
TEST_F(QuillfenTest, TheFaultManagerNamesTheSelectedSlavesLastEmergency) {
  StartUp();
  seg.Slave(3).RaiseEmergency(0x2310, 0x03);
  seg.Slave(1).RaiseEmergency(0x7300, 0x81);
  auto master = sys->GetMaster();
  ASSERT_TRUE(WaitFor([&] { return !master->GetEmergencyText(1).empty(); }, 8000));
  QString shown;
  bool visible = false;
  WhenShown<CErrorManagerDlg>([&](CErrorManagerDlg* d) {
    auto* page = d->findChild<CErrorCurrentDlg*>();
    if (page != nullptr) {
      shown = page->EmergencyLabel()->text();
      visible = page->EmergencyLabel()->isVisible();
    }
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(d->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-fault-manager-emergency.png"));
    d->reject();
  });
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kFaultManager));
  EXPECT_TRUE(visible);
  EXPECT_EQ(shown, U("最近紧急报文：错误码0x7300（附加模块），错误寄存器0x81"));
}

TEST_F(QuillfenTest, ARescanKeepsTheOldMasterForItsUsersAndACancelKeepsTheProject) {
  StartUp();
  std::shared_ptr<ecat::CInterfaceModbusRtu> held = sys->GetMaster();
  Rescan();
  EXPECT_NE(sys->GetMaster(), held) << "a rescan puts a new master in service";
  // Whoever still holds the old master may go on calling it: it is alive
  // (its requests may fail, the new master owns the segment now).
  int v = 0;
  held->ReadRegister16(1, 0x0200, v, 1);
  EXPECT_GE(held.use_count(), 1);
  held.reset();
  frame->m_runScanDialog = [](ecat::CEtherCATDeviceScanDlg&) { return static_cast<int>(QDialog::Rejected); };
  auto before = sys->GetSelectedModule();
  frame->RebuildProject();
  EXPECT_EQ(sys->GetSelectedModule(), before);
  EXPECT_TRUE(frame->HasStatusThread());
}

TEST_F(QuillfenTest, EditedValuesAreWrittenAndRowsWithoutAValueAreNot) {
  StartUp();
  CParaView* view = View();
  EXPECT_EQ(view->Button(CParaView::kResetTicked)->property("words").toString(), U("恢复勾选项"));
  // P0600 is an ordinary value.
  const std::string code = "P0600";
  ecat::CProjectVariable* edited = Variable(code);
  ecat::CProjectVariable* unset = Variable("P0601");
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(unset, nullptr);
  const ecat::CGlobalVariable& g = *edited->m_pGlobalVariable;
  // As the user edits: the list's edit box opens over the set-value cell,
  // and Enter stores the entry as the value to write with both marks.
  const QString entry = QString::fromStdString(g.FormatValue(g.RawToValue(g.m_llDefaultValue + 3)));
  CMyListCtrl* list = view->List();
  const QModelIndex cell = view->Model()->index(Row(code), CParaDisplay::kSetValue);
  list->scrollTo(cell, QAbstractItemView::PositionAtCenter);
  list->setCurrentIndex(cell);
  QCoreApplication::processEvents();
  // A double-click as the window system delivers it: the press and release
  // of the first click, then the second press as a double-click.
  const QPoint at = list->visualRect(cell).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
  auto* box = list->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(list->visualRect(cell).contains(box->geometry().center()));
  box->selectAll();
  QTest::keyClicks(box, entry);
  QTest::keyClick(box, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(edited->m_llValueToWrite, g.m_llDefaultValue + 3);
  EXPECT_EQ(edited->m_nFirstMark, 1);
  EXPECT_EQ(edited->m_nCheckMark, 1);
  // A typed text that is not wholly a number is refused and changes nothing.
  for (const std::string& text : TextsThatAreNoDecimal()) {
    EXPECT_FALSE(view->Model()->setData(view->Model()->index(Row(code), CParaDisplay::kSetValue),
                                        QString::fromStdString(text), Qt::EditRole))
        << "'" << text << "'";
    EXPECT_EQ(edited->m_llValueToWrite, g.m_llDefaultValue + 3) << "'" << text << "'";
  }
  unset->m_nCheckMark = 1;
  const uint16_t unsetBefore = seg.Slave(1).Registers().Get16(static_cast<uint16_t>(unset->m_pGlobalVariable->m_nAddress));

  QStringList listed;
  WhenShown<CDlgParamUploadList>([&](CDlgParamUploadList* d) {
    for (int i = 0; i < d->List()->count(); ++i) listed << d->List()->item(i)->text();
    d->accept();
  });
  view->WriteTicked();
  ASSERT_TRUE(WaitFor([&] { return !view->Busy(); }, 15000));
  EXPECT_EQ(seg.Slave(1).Registers().Get16(static_cast<uint16_t>(g.m_nAddress)), g.m_llDefaultValue + 3);
  EXPECT_EQ(seg.Slave(1).Registers().Get16(static_cast<uint16_t>(unset->m_pGlobalVariable->m_nAddress)), unsetBefore);
  ASSERT_EQ(listed.size(), 2) << listed.join("|").toStdString();
  SCOPED_TRACE(listed.join("|").toStdString());
  const QString notWritten = U("【---】【") + QString::fromStdString(unset->m_pGlobalVariable->GetName()) + U("】");
  EXPECT_EQ(listed.filter(notWritten).size(), 1);
  EXPECT_TRUE(listed.filter(notWritten).value(0).contains(U("无设定值")));
}

// A write the slave refuses: the write dialog's failure line keeps its own
// text first and names the slave's reason after it, in the interface's
// language (the abort code and its meaning).
TEST_F(QuillfenTest, AWriteTheSlaveRefusesNamesItsReason) {
  StartUp();
  CParaView* view = View();
  ecat::CProjectVariable* v = Variable("P0600");
  ASSERT_NE(v, nullptr);
  const ecat::CGlobalVariable& g = *v->m_pGlobalVariable;
  seg.Slave(1).SetAbort(0x2006, 1, 0x06090030);  // register 0x0600
  v->m_llValueToWrite = g.m_llDefaultValue + 1;
  v->m_nFirstMark = v->m_nCheckMark = 1;
  WhenShown<CDlgParamUploadList>([](CDlgParamUploadList* d) { d->accept(); });
  QStringList failures;
  int scrollRange = -1, listWidth = 0, dialogWidth = 0, wideDialog = 0;
  WhenShown<CDlgParamUpload>([&](CDlgParamUpload* d) {
    WaitFor([d] { return d->HasFinished(); });
    for (int i = 0; i < d->FailureList()->count(); ++i) failures << d->FailureList()->item(i)->text();
    QCoreApplication::processEvents();
    // The reason reads whole without scrolling; the list grows with the window.
    scrollRange = d->FailureList()->horizontalScrollBar()->maximum();
    dialogWidth = d->width();
    EXPECT_TRUE(d->screen()->availableGeometry().contains(d->frameGeometry()))
        << d->frameGeometry().x() << "," << d->frameGeometry().y() << " " << d->frameGeometry().width() << "x"
        << d->frameGeometry().height() << " in " << d->screen()->availableGeometry().width() << "x"
        << d->screen()->availableGeometry().height();
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(d->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-write-failure.png"));
    d->resize(d->width() + 200, d->height() + 100);
    QCoreApplication::processEvents();
    wideDialog = d->width();
    listWidth = d->FailureList()->width();
    d->close();
  });
  view->WriteTicked();
  ASSERT_TRUE(WaitFor([&] { return !view->Busy(); }, 15000));
  seg.Slave(1).SetAbort(0x2006, 1, 0);
  EXPECT_EQ(scrollRange, 0) << "the reason needs a scroll to be read";
  EXPECT_GT(dialogWidth, 400) << "the dialog did not widen to its reason";
  EXPECT_EQ(listWidth, wideDialog - 6);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_EQ(failures[0], U("写入参数P0600(") + QString::fromStdString(g.GetName()) +
                             U(")失败：寄存器0x0600（站号1）：从站1中止了对象0x2006:01的传输：SDO中止码0x06090030（超出参数取值范围）"));
}

TEST_F(QuillfenTest, RecipesSaveOpenAndCompare) {
  StartUp();
  sys->m_strDatabaseName = "伺服_210.5.mdb";
  seg.Slave(1).SetRegister(0x0202, 7, 32);
  CParaView* view = View();
  struct Set {
    const char* code;
    int64_t raw;
  } sets[] = {{"P0331", 0x6A3C}, {"P0600", 1234}, {"P0121", 31}};
  for (const Set& s : sets) {
    ecat::CProjectVariable* v = Variable(s.code);
    ASSERT_NE(v, nullptr) << s.code;
    v->m_llValueToWrite = s.raw;
    v->m_nFirstMark = v->m_nCheckMark = 1;
  }
  Variable("P0601")->m_nCheckMark = 1;  // ticked without a value: not saved
  view->Display().SetAccessLevel(2);
  view->Display().ShowSelection("");
  savePath = QString::fromStdString(data + "recipe.txt");
  view->SaveRecipe();
  ASSERT_TRUE(WaitFor([&] { return !view->Busy(); }, 15000));
  EXPECT_TRUE(offeredName.endsWith(U("[伺服_210.5]")));
  const std::string golden = std::string(TW_SOURCE_DIR) + "/ethercat/app/tests/golden/recipe_slave1.txt";
  EXPECT_EQ(Bytes(data + "recipe.txt"), Bytes(golden)) << "GBK, CR LF, rows without a value left out";
  EXPECT_EQ(sys->m_strRecipeFolder, data);

  for (const Set& s : sets) Variable(s.code)->m_llValueToWrite = 0;
  openPath = savePath;
  view->OpenRecipe();
  for (const Set& s : sets) EXPECT_EQ(Variable(s.code)->m_llValueToWrite, s.raw) << s.code;
  EXPECT_EQ(frame->ParameterFrame()->parentWidget()->windowTitle(), U("参数视图 - ") + openPath);

  // The comparison: 0x1f and 31 show the same; 123.4 and 123.5 do not.
  const std::string other = data + "other.txt";
  ASSERT_TRUE(tw::WriteGbkTextFile(other, "x\r\nreserved\r\nreserved\r\nreserved\r\nP0121 0x1f\r\nP0600 123.5\r\n"));
  CDlgParamCompare dlg(frame->Target(), view);
  dlg.Path1()->setText(savePath);
  dlg.Path2()->setText(QString::fromStdString(other));
  dlg.OnCompare();
  ASSERT_EQ(dlg.ResultList()->rowCount(), 1);
  EXPECT_EQ(dlg.ResultList()->item(0, 0)->text(), "P0600");
  EXPECT_EQ(dlg.ResultList()->item(0, 2)->text(), "123.4");
  EXPECT_EQ(dlg.ResultList()->item(0, 3)->text(), "123.5");
  // No difference: said in a box with the program's name, and the rows of
  // the comparison before stay.
  prompt.shown.clear();
  dlg.Path1()->setText(QString::fromStdString(other));
  dlg.OnCompare();
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("对比文件中不存在不同的参数"));
  EXPECT_TRUE(prompt.shown[0].caption.isEmpty());
  EXPECT_EQ(dlg.ResultList()->rowCount(), 1);
}

TEST_F(QuillfenTest, SavingAfterAFailedReadIsRefused) {
  StartUp();
  CParaView* view = View();
  for (ecat::CProjectVariable* v : sys->GetSelectedModule()->m_Variables.m_array) v->m_nCheckMark = 0;
  Variable("P0600")->m_nCheckMark = 1;
  Variable("P0601")->m_nCheckMark = 1;
  seg.Slave(1).SetAbort(ecat::CECATMaster::ObjectIndex(0x0601), ecat::CECATMaster::ObjectSubindex(0x0601),
                        ecsim::kAbortNoObject);
  savePath = QString::fromStdString(data + "partial.txt");
  WhenShown<QDialog>([](QDialog* d) { QTimer::singleShot(1500, d, [d] { d->close(); }); });
  view->ReadAndSave(true);
  ASSERT_TRUE(WaitFor([&] { return !view->Busy(); }, 15000));
  EXPECT_FALSE(QFileInfo::exists(savePath));
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_EQ(prompt.shown.back().text, U("参数读取未全部完成，文件未保存。"));
}

TEST_F(QuillfenTest, LiveRefreshReadsTheRowsOnScreenAndTheirLimitSources) {
  StartUp();
  CParaDisplay& display = View()->Display();
  display.m_readPauseMs = 0;
  display.ShowSelection("");
  View()->Model()->Reset();
  display.SetVisibleRows(0, 4);
  display.CollectVisibleCodes();
  EXPECT_EQ(display.RefreshCodes().size(), 5u) << "one page and one row";
  // A row whose limits other parameters hold brings them along.
  display.Search("P0829");
  display.SetVisibleRows(0, 4);
  display.CollectVisibleCodes();
  EXPECT_EQ(display.RefreshCodes(), (std::vector<std::string>{"P0829", "P0830", "P0017"}));
  const int before = seg.Slave(1).sdoRequests.load();
  EXPECT_EQ(display.RefreshVisibleParameters(nullptr), 3);
  EXPECT_EQ(seg.Slave(1).sdoRequests.load() - before, 3);
  // The limit is the referenced parameter's value now, not 0.
  seg.Slave(1).SetRegister(0x0011, 321);
  display.RefreshVisibleParameters(nullptr);
  EXPECT_EQ(Variable("P0017")->GetValueText(), "321");
  const QString range = View()->Model()->index(0, CParaDisplay::kRange).data().toString();
  EXPECT_TRUE(range.endsWith("321]")) << range.toStdString();
  // Disconnected: nothing is read.
  sys->m_bConnected = 0;
  frame->StopStatusThread();
  EXPECT_EQ(display.RefreshVisibleParameters(nullptr), 0);
}

TEST_F(QuillfenTest, TheMonitorShowsBitWordsAsBinaryDigits) {
  StartUp();
  seg.Slave(1).SetRegister(0x0912, 5);  // P0918
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kRealTimeMonitor));
  CDlgParamRealData* monitor = frame->RealTimeMonitor();
  ASSERT_NE(monitor, nullptr);
  // The codes the slave's dictionary holds, in the monitor's order.
  ASSERT_GE(monitor->MonitorRecords().size(), 3u);
  EXPECT_EQ(monitor->List(0)->count(), static_cast<int>(monitor->MonitorRecords().size()));
  EXPECT_EQ(monitor->MonitorRecords()[0].NUM, "P0918");
  EXPECT_EQ(monitor->ShownCodes(), (std::vector<std::string>{"P0918", "P0936", "P0912"}));
  ASSERT_TRUE(WaitFor([&] { return monitor->ValueField(0)->text() == "0000000101"; }, 4000))
      << monitor->ValueField(0)->text().toStdString();
  monitor->OnSelChange(2, 1);  // P0920 in the third field
  seg.Slave(1).SetRegister(0x0914, 0x21);
  ASSERT_TRUE(WaitFor([&] { return monitor->ValueField(2)->text() == "0000100001"; }, 4000));
  // A read that fails keeps the last text.
  seg.unplugged = true;
  QTest::qWait(1500);
  EXPECT_EQ(monitor->ValueField(2)->text(), "0000100001");
  seg.unplugged = false;
}

TEST_F(QuillfenTest, CommissioningCommandsOpenTheirWindowsOnTheSelectedSlave) {
  StartUp();
  auto shown = [](const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->inherits(className)) return w;
    return static_cast<QWidget*>(nullptr);
  };
  const std::pair<int, const char*> commands[] = {{qcmd::kHoming, "CZeroDlg"},
                                                   {qcmd::kSpeedJog, "CSpeedJogDlg"},
                                                   {qcmd::kTune, "CTuneDlg"},
                                                   {qcmd::kPoleIdentify, "CDDLAllIndentifyDlg"}};
  for (const auto& [id, className] : commands) {
    ASSERT_TRUE(frame->ExecuteCommand(id)) << className;
    QWidget* w = shown(className);
    ASSERT_NE(w, nullptr) << className;
    // A second command shows the same window again.
    ASSERT_TRUE(frame->ExecuteCommand(id));
    EXPECT_EQ(shown(className), w);
    w->close();
    // A window deleted on close goes (with its status watch) at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Offline the commands are off.
  seg.unplugged = true;
  ASSERT_TRUE(WaitFor([&] { return frame->StatusBar()->PaneText(0) == U("离线"); }, 12000));
  EXPECT_FALSE(frame->ExecuteCommand(qcmd::kHoming));
  seg.unplugged = false;
}

TEST_F(QuillfenTest, TheFunctionCodeDisplayStepsAndWritesTheSlavesRegister) {
  StartUp();
  seg.Slave(1).SetRegister(0x1A00, 0);
  CFuncodeLedCtrl led;
  led.SetFunctionCode("P0600");
  ASSERT_TRUE(WaitFor([&] { return !led.Busy(); }, 8000)) << "its read on its queue";
  ASSERT_EQ(led.Digits().size(), 5u);
  const ecat::CGlobalVariable& entry = *Variable("P0600")->m_pGlobalVariable;
  EXPECT_EQ(led.Caption(), QString::fromStdString(entry.GetName() + "[" + entry.GetUnitName() + "]"));
  EXPECT_EQ(led.ComposeValue(), static_cast<int>(seg.Slave(1).Registers().Get16(0x0600)));
  const int before = led.ComposeValue();
  led.OnCommand(CFuncodeLedCtrl::kFirstCommand + 2 * 2);  // "+" of the hundreds
  ASSERT_TRUE(WaitFor([&] { return !led.Busy(); }, 8000));
  EXPECT_EQ(led.ComposeValue(), before + 100);
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x0600), before + 100);
  led.SetFunctionCode("P9999");
  EXPECT_EQ(led.Digits().size(), 5u) << "a code the slave does not have changes nothing";
}

// A typed text that is not wholly a number gets the range message and
// writes nothing to the slave; a whole number is written.
TEST_F(QuillfenTest, TheBoundEditRefusesTextsThatAreNoNumber) {
  StartUp();
  QWidget card;
  card.resize(400, 200);
  card.show();
  CBaseControlEditControl edit;
  edit.BindParameter("P0600");
  QPoint at(0, 0);
  edit.CreateAt(&at, &card);
  const uint16_t before = seg.Slave(1).Registers().Get16(0x0600);
  std::string range;
  CControlServices::Instance().CheckParamRange("P0600", std::nan(""), range);
  ASSERT_FALSE(range.empty());
  for (const std::string& text : TextsThatAreNoDecimal()) {
    edit.Edit()->setText(QString::fromStdString(text));
    QString error;
    EXPECT_FALSE(WriteThroughSteps(edit, &error)) << "'" << text << "'";
    EXPECT_EQ(error.toStdString(), range) << "'" << text << "'";
  }
  EXPECT_EQ(CControlServices::Instance().WriteParamValue("P0600", std::nan("")), 0);
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x0600), before);
  const ecat::CGlobalVariable& entry = *Variable("P0600")->m_pGlobalVariable;
  edit.Edit()->setText(QString::fromStdString(entry.FormatValue(entry.RawToValue(before + 5))));
  QString error;
  EXPECT_TRUE(WriteThroughSteps(edit, &error)) << error.toStdString();
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x0600), before + 5);
}

// The slave's records as the editor sees them, without a segment: hexadecimal
// entries are unsigned 32-bit numbers, a negative number of decimals shows
// whole numbers, marks and values go back into the project variable.
TEST(SlaveRecords, EntriesAndTextsOfTheSlavesParameters) {
  const std::string db = qftest::ShippedDevices() + "ECAT_210.5.mdb";
  if (!std::ifstream(db)) GTEST_SKIP() << "the shipped databases are not built";
  ecat::CSysParam sys;
  auto dictionary = ecat::LoadGlobalModule("ECAT_210.5.mdb", db);
  ASSERT_TRUE(dictionary);
  sys.SetSelectedModule(ecat::BuildProjectModule(dictionary, "1"));
  ecat::EcatParamTarget target(sys);
  CDBPARAMETER hex, tenths;
  ASSERT_TRUE(target.FindParameter("P0121", hex));
  ASSERT_TRUE(target.FindParameter("P0942", tenths));
  struct Case {
    const char* text;
    bool ok;
    int64_t raw;
  } cases[] = {{"0xFFFFFFFF", true, 0xFFFFFFFFll}, {"255", true, 255}, {"0x1FFFFFFFF", false, 0}, {"-0x1", false, 0}};
  for (const Case& c : cases) {
    int64_t raw = 0;
    EXPECT_EQ(paramfile::ParseEntryText(target, hex, c.text, raw), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(raw, c.raw) << c.text;
  }
  EXPECT_EQ(tenths.FormatValue(tenths.RawToValue(-7)), "-70") << "no decimals for a negative count";
  target.UpdateParameter("P0121", [](CDBPARAMETER& r) {
    r.CurValue = 31;
    r.ValueValid = 1;
    r.Selected = 1;
    r.Min = 99;  // a resolved limit is not stored in the shared dictionary
  });
  ecat::CProjectVariable* v = ecat::FindProjectVariable("P0121", sys.GetSelectedModule().get());
  EXPECT_EQ(v->m_llValueToWrite, 31);
  EXPECT_EQ(v->m_nFirstMark, 1);
  EXPECT_EQ(v->m_nCheckMark, 1);
  EXPECT_EQ(v->m_pGlobalVariable->m_llMin, 0);
  target.UpdateParameter("P9999", [](CDBPARAMETER& r) { r.CurValue = 1; });
  EXPECT_FALSE(target.FindParameter("P9999", hex)) << "a slave's parameters are its dictionary's";
}

TEST(MonitorDigits, BinaryTextIsFiniteForEveryValue) {
  struct Case {
    int64_t raw;
    int width;
    const char* text;
  } cases[] = {
      {5, 16, "0000000101"},
      {0, 16, "0000000000"},
      {0x21, 16, "0000100001"},
      {0x7FF, 16, "11111111111"},
      {-1, 16, "1111111111111111"},
      {-2, 32, "11111111111111111111111111111110"},
  };
  for (const Case& c : cases) EXPECT_EQ(realtimemonitor::BinaryText(c.raw, c.width), c.text) << c.raw;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
