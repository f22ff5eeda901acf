// Every window of Quillfen on a desk of the size the test runs with (the
// offscreen screen is set from the test's environment): the main window's
// toolbar holds each command with its picture and prompt on one row, and
// each window opens inside the screen's available area with every control
// whole and uncovered. Pictures of each go to the artifacts.
#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QMdiArea>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "DriveWindowWaits.h"
#include "CDDLAllIndentifyDlg.h"
#include "CDDRIdentifyDlg.h"
#include "CDIDOStatusPDlg.h"
#include "CDlgParamRealData.h"
#include "CDlgParamUserLogin.h"
#include "CErrorManagerDlg.h"
#include "CInertiaIdentifyDlg.h"
#include "CMotorParamDlg.h"
#include "CNewScopeFrame.h"
#include "CPaneStatusBar.h"
#include "CParamCompareDlg.h"
#include "CPrecisionManageDlg.h"
#include "CQuillfenApp.h"
#include "common/ini/ThreadLocale.h"
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include "CTuneDlg.h"
#include "CHtmlViewEx.h"
#include "CWebWnd.h"
#include "LayoutProbe.h"
#include "QtTranslations.h"
#include "QuillfenCommands.h"
#include "QuillfenFixture.h"

namespace qftest {
namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class QuillfenWindowsTest : public QuillfenDeskTest {
 protected:
  QString Size() const {
    const QSize desk = QGuiApplication::primaryScreen()->size();
    return QString("%1x%2").arg(desk.width()).arg(desk.height());
  }
  void Picture(QWidget* w, const QString& name) {
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(w->grab().save(QString("%1/quillfen-%2-%3.png").arg(TW_ARTIFACT_DIR, name, Size())));
  }
  // A modeless window of a command: centred, inside the screen, whole.
  template <class D>
  void CheckModeless(int command, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(frame->ExecuteCommand(command));
    D* window = layoutprobe::ShownWindow<D>();
    layoutprobe::ExpectPlacedAndClear(window, frame.get(), TW_ARTIFACT_DIR, "quillfen", name);
    if (window) window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A modal window of a command, probed and pictured while it runs.
  template <class D>
  void CheckModal(int command, const char* name, const std::function<void(D*)>& before = {}) {
    SCOPED_TRACE(name);
    bool ran = false;
    WhenShown<D>([&](D* d) {
      ran = true;
      if (before) before(d);
      QTest::qWait(300);
      layoutprobe::ExpectWindowClear(d, name);
      Picture(d, name);
      d->reject();
    });
    ASSERT_TRUE(frame->ExecuteCommand(command));
    EXPECT_TRUE(ran);
  }
};

// Qt's own texts in the chosen language, dialog frames on modal dialogs and
// the program's picture on every window, as the start-up sets them.
TEST_F(QuillfenWindowsTest, QtsDialogsSpeakTheLanguageAndEveryWindowCarriesTheProgramsPicture) {
  struct Case {
    int locale;
    const char *ok, *cancel, *save;
  } cases[] = {{2052, "确定", "取消", "保存"}, {1028, "確定", "取消", "儲存"}, {1033, "OK", "Cancel", "Save"}};
  const QLocale before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    tw::SetThreadLocale(c.locale);
    ecat::CQuillfenApp::SetUpDesktop();
    // The file dialogs write in the language; the default locale, which
    // orders the windows' sorted lists, stays as it was.
    EXPECT_EQ(InterfaceLocale().language(), c.locale == 1033 ? QLocale::English : QLocale::Chinese);
    EXPECT_EQ(QLocale(), before);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    const std::pair<QDialogButtonBox::StandardButton, const char*> buttons[] = {
        {QDialogButtonBox::Ok, c.ok}, {QDialogButtonBox::Cancel, c.cancel}, {QDialogButtonBox::Save, c.save}};
    for (const auto& [which, text] : buttons) {
      QString shown = box.button(which)->text();
      shown.remove('&');
      if (shown.endsWith(')')) shown = shown.left(shown.lastIndexOf('(')).trimmed();
      EXPECT_EQ(shown, U(text));
    }
  }
  tw::SetThreadLocale(2052);
  ecat::CQuillfenApp::SetUpDesktop();
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  EXPECT_FALSE(frame->windowIcon().isNull());
  // A modal dialog gets a dialog's frame with its close button.
  QDialog modal(frame.get());
  Qt::WindowFlags flags{};
  QTimer::singleShot(50, &modal, [&] {
    flags = modal.windowFlags();
    modal.reject();
  });
  modal.exec();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(modal.windowIcon().isNull());
  EXPECT_EQ(QString::fromUtf8(ecat::CMainFrame::kTitle), U("EtherCATQuillfen 组网参数管理"));
}

TEST_F(QuillfenWindowsTest, TheToolbarHoldsEveryCommandWithItsPictureAndPromptOnOneRow) {
  frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  StartUp();
  QTest::qWait(300);
  QRect row;
  QList<QAction*> commands;
  for (QToolBar* bar : frame->ToolBars()) {
    std::vector<QWidget*> tools;
    for (QAction* a : bar->actions()) {
      commands.push_back(a);
      if (a->isSeparator()) continue;
      QWidget* w = bar->widgetForAction(a);
      ASSERT_NE(w, nullptr) << a->text().toStdString();
      EXPECT_TRUE(w->isVisible()) << a->text().toStdString() << " is in the toolbar's overflow";
      tools.push_back(w);
      if (qobject_cast<QComboBox*>(w)) continue;
      EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
      EXPECT_FALSE(a->toolTip().isEmpty()) << a->text().toStdString();
      EXPECT_FALSE(a->statusTip().isEmpty()) << a->text().toStdString();
    }
    for (QToolButton* b : bar->findChildren<QToolButton*>())
      if (b->objectName() == "qt_toolbar_ext_button") EXPECT_FALSE(b->isVisible()) << "the toolbar overflows";
    const QRect at = layoutprobe::In(bar, frame.get());
    layoutprobe::ExpectClear(frame.get(), tools, at, "toolbar");
    if (!row.isNull()) {
      EXPECT_EQ(at.top(), row.top()) << "the toolbars are not one row";
      EXPECT_GT(at.left(), row.right()) << "the toolbars are out of order";
    }
    row |= at;
  }
  EXPECT_TRUE(frame->SlaveSelector()->isVisible());
  // The window's toolbar menu shows and hides the row as one toolbar.
  std::unique_ptr<QMenu> menu(frame->createPopupMenu());
  ASSERT_NE(menu, nullptr);
  QList<QAction*> toggles;
  for (QAction* a : menu->actions())
    if (a->isVisible() && !a->isSeparator()) toggles.push_back(a);
  ASSERT_EQ(toggles.size(), 1);
  toggles.front()->trigger();
  for (QToolBar* bar : frame->ToolBars()) EXPECT_FALSE(bar->isVisible()) << "a toolbar of the row stayed";
  toggles.front()->trigger();
  for (QToolBar* bar : frame->ToolBars()) EXPECT_TRUE(bar->isVisible()) << "a toolbar of the row did not come back";
  // Along the row, the commands in their order; the selector last.
  QStringList order;
  for (QAction* a : commands) order << (a->isSeparator() ? QString("|") : a->data().isValid() ? a->text() : QString("从站"));
  EXPECT_EQ(order.join(' ').toStdString(),
            U("添加设备 | 连接 断开连接 | 参数编辑 参数用户登录 | 电机参数设定 磁极辨识 | 速度JOG 位置JOG 预设位置任务 回零 "
              "精度补偿 | 惯量辨识 增益调整 | DI/DO监控 实时数据显示 示波器 | 设备重新上电 故障复位 急停 取消急停 | "
              "故障说明 使用说明 | 多轴参数管理 从站")
                .toStdString());

  // The commands whose windows exist, each on the bar with its rule: the
  // oscilloscope, the fault manager and help always; precision for the
  // linear slave 1; the parameter-user login while connected.
  struct Case {
    int id;
    const char* tip;
    bool enabled;
  } cases[] = {{qcmd::kScope, "示波器", true},          {qcmd::kFaultManagerKey, "故障说明", true},
               {qcmd::kHelp, "使用说明", true},         {qcmd::kPrecision, "精度补偿", true},
               {qcmd::kParamUserLogin, "参数用户登录", true}, {qcmd::kMachineParams, "多轴参数管理", true}};
  for (const Case& c : cases) {
    QAction* a = frame->Action(c.id);
    ASSERT_NE(a, nullptr) << c.tip;
    EXPECT_NE(frame->ToolWidget(c.id), nullptr) << c.tip;
    EXPECT_EQ(a->toolTip(), U(c.tip));
    EXPECT_EQ(a->isEnabled(), c.enabled) << c.tip;
  }
  EXPECT_EQ(frame->Action(qcmd::kScope)->statusTip(), QString::fromStdString(GetLangString("IDS_MainFrm_61")));
  // The rotary slave 2 has no precision page.
  Select(1);
  ASSERT_TRUE(WaitFor([&] { return !frame->Action(qcmd::kPrecision)->isEnabled(); }));
  Select(0);
  ASSERT_TRUE(WaitFor([&] { return frame->StatusBar()->PaneText(5).endsWith("mm/s"); }));
  EXPECT_TRUE(WaitFor([&] { return frame->Action(qcmd::kPrecision)->isEnabled(); }));
  Picture(frame.get(), "main-window");
}

TEST_F(QuillfenWindowsTest, EveryWindowOpensInsideTheScreenAndWhole) {
  frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  // The scan dialog as it opens.
  frame->m_runScanDialog = [this](ecat::CEtherCATDeviceScanDlg& dialog) {
    dialog.show();
    dialog.OnScan();
    EXPECT_TRUE(windowwaits::Until([&dialog] { return dialog.DriveIdle(); }));
    QTest::qWait(300);
    layoutprobe::ExpectWindowClear(&dialog, "scan");
    Picture(&dialog, "scan-dialog");
    return static_cast<int>(QDialog::Accepted);
  };
  StartUp();
  {
    // The whole-machine window stays inside the document area.
    ASSERT_TRUE(frame->ExecuteCommand(qcmd::kMachineParams));
    auto* machine = layoutprobe::ShownWindow<ecat::CParamCompareDlg>();
    layoutprobe::ExpectPlacedInsideAndClear(machine, frame->MdiArea(), TW_ARTIFACT_DIR, "quillfen",
                                            "machine-parameters");
    if (machine) machine->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  CheckModeless<CDlgParamRealData>(qcmd::kRealTimeMonitor, "realtime-monitor");
  CheckModeless<CDIDOStatusPDlg>(qcmd::kDiDoStatus, "dido-status");
  CheckModeless<CDDLAllIndentifyDlg>(qcmd::kPoleIdentify, "identification-linear");
  CheckModeless<CInertiaIdentifyDlg>(qcmd::kInertia, "inertia");
  CheckModeless<CTuneDlg>(qcmd::kTune, "tuning");
  CheckModeless<CPrecisionManageDlg>(qcmd::kPrecision, "precision");
  CheckModal<CMotorLineDlg>(qcmd::kMotorSetup, "motor-linear",
                            [](CMotorLineDlg* d) { WaitFor([d] { return !d->Busy(); }, 8000); });
  CheckModal<CErrorManagerDlg>(qcmd::kFaultManagerKey, "fault-manager");
  CheckModal<CDlgParamUserLogin>(qcmd::kParamUserLogin, "parameter-user-login");
  // The help pages in a window of their own, named after this program
  // (the language text names Tarnwick).
  ecat::CQuillfenApp::SetUpDesktop();
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kHelp));
  QWidget* help = nullptr;
  const bool shown = QTest::qWaitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == "helpWindow" && w->isVisible()) help = w;
        return help != nullptr;
      },
      3000);
  if (shown) {
    EXPECT_NE(help->findChild<CWebWnd*>(), nullptr);
    EXPECT_FALSE(help->windowIcon().isNull());
    EXPECT_EQ(help->windowTitle(), U("Quillfen 帮助"));
    // This program's own book: its scan, slaves and whole machine, not the
    // serial program's add-device dialog.
    const QString page = help->findChild<CWebWnd*>()->View()->toPlainText();
    for (const char* topic : {"启动", "扫描", "从站选择", "参数", "多轴参数管理（整机）", "示波器", "运动"})
      EXPECT_TRUE(page.contains(U(topic))) << topic;
    EXPECT_FALSE(page.contains(U("设备添加"))) << page.toStdString();
    EXPECT_FALSE(page.contains(U("Tarnwick")));
    QTest::qWait(300);
    layoutprobe::ExpectWindowClear(help, "help");
    Picture(help, "help");
    help->close();
  } else {
    ADD_FAILURE() << "no help window";
  }
  Select(1);
  CheckModeless<CDDRIdentifyDlg>(qcmd::kPoleIdentify, "identification-rotary");
  CheckModal<CMtDlg>(qcmd::kMotorSetup, "motor-rotary", [](CMtDlg* d) { WaitFor([d] { return !d->Busy(); }, 8000); });

  // The oscilloscope fills the main window's client area.
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kScope));
  CNewScopeFrame* scope = frame->ScopeFrame();
  ASSERT_NE(scope, nullptr);
  QTest::qWait(500);
  EXPECT_TRUE(layoutprobe::In(frame->MdiArea()->viewport(), frame.get()).contains(layoutprobe::In(scope, frame.get())));
  layoutprobe::ExpectClear(frame.get(), layoutprobe::Controls(scope), layoutprobe::In(scope, frame.get()), "scope");
  Picture(frame.get(), "scope");
}

// What the reading of config.ini refused is told once at start-up, in one
// box of the real prompt service, before the scan dialog; a UTF-16
// config.ini is named whole, and the save at the end is refused and told.
// The scan dialog's probe sets every slave it reaches back to INIT: these
// start-ups probe no adapter, and a segment of another test on the same
// machine sees none of their frames.
TEST(QuillfenStart, RefusedSettingsAreToldOnceBeforeTheFirstScan) {
  ectest::VethNetns otherNet;
  ecsim::SimSegment other;
  std::string why;
  const bool bystander = otherNet.Create(&why) && (other.AddSlave(), other.Start(otherNet.ns, otherNet.slave, &why));
  const auto noAdapters = [] { return std::vector<std::string>{}; };
  const std::string data = ectest::MakeTempDir() + "/";
  tw::SetDataFolder(data);
  setenv("TW_INSTANCE_NAME", ("quillfen-start-" + std::to_string(getpid())).c_str(), 1);
  const std::string ini = data + "config.ini";
  ASSERT_TRUE(tw::WriteFileBytes(ini, "[SerialPort]\r\nComNum=2\r\nModAddr=-1\r\n"));
  QString boxText;
  int boxes = 0, boxesBeforeScan = -1;
  {
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      ++boxes;
      boxText = box->text();
      QTest::qWait(200);
      QDir().mkpath(TW_ARTIFACT_DIR);
      EXPECT_TRUE(box->grab().save(QString(TW_ARTIFACT_DIR) + "/quillfen-settings-warnings.png"));
      EXPECT_GE(box->width(), box->sizeHint().width());
      box->accept();
    });
    WhenShown<ecat::CEtherCATDeviceScanDlg>([&](ecat::CEtherCATDeviceScanDlg* d) {
      boxesBeforeScan = boxes;
      d->reject();
    });
    ecat::CQuillfenApp app(noAdapters);
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(boxesBeforeScan, 1) << "told before the scan dialog";
    EXPECT_EQ(boxes, 1);
    for (const char* part : {"ModAddr", "“-1”", "1 到 247", "config.ini"})
      EXPECT_TRUE(boxText.contains(U(part))) << part << " in " << boxText.toStdString();
  }
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[SerialPort]\r\nComNum=3\r\n")) utf16 += std::string{c, '\0'};
  ASSERT_TRUE(tw::WriteFileBytes(ini, utf16));
  {
    CScriptedPrompt prompt;
    WhenShown<ecat::CEtherCATDeviceScanDlg>([](ecat::CEtherCATDeviceScanDlg* d) { d->reject(); });
    {
      ecat::CQuillfenApp app(noAdapters);
      ASSERT_TRUE(app.InitInstance({}));
      ASSERT_EQ(prompt.shown.size(), 1u);
      EXPECT_EQ(prompt.shown[0].caption, U("设置文件"));
      EXPECT_TRUE(prompt.shown[0].text.contains(QString::fromStdString(ini)));
      EXPECT_TRUE(prompt.shown[0].text.contains("UTF-16"));
    }
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_TRUE(prompt.shown[1].text.contains(U("无法写入设置文件"))) << prompt.shown[1].text.toStdString();
  }
  std::string raw;
  tw::ReadFileBytes(ini, raw);
  EXPECT_EQ(raw, utf16);
  tw::SetDataFolder("");
  ectest::RunCommand("rm -rf " + data);
  if (bystander) EXPECT_EQ(other.framesAnswered.load(), 0) << "a start-up probed another test's segment";
}

}  // namespace
}  // namespace qftest

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
