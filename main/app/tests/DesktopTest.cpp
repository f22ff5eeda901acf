// Tarnwick as a desktop window: the ribbon and the parameter editor fit
// common screen sizes without a control cut off or lying under another,
// the status panes stay while prompts show, cascade and arrange, the help
// page of a parameter, Qt's own texts in each language and dialog frames.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressDialog>
#include <QMessageBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <unistd.h>

#include <functional>

#include "AppCommands.h"
#include "AppTestSupport.h"
#include "CBrandingArea.h"
#include "CDeviceAddDlg.h"
#include "CMainFrame.h"
#include "CParaDisplay.h"
#include "CParaFrame.h"
#include "CParaView.h"
#include "CPortTable.h"
#include "CPrompt.h"
#include "CRibbonBar.h"
#include "CRibbonPanel.h"
#include "CScriptedPrompt.h"
#include "CTessalineApp.h"
#include "CTipEdit.h"
#include "DriveSim.h"
#include "LayoutProbe.h"
#include "QtTranslations.h"
#include "common/ini/ThreadLocale.h"

namespace {

constexpr int kPort = 251;

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    folder = std::make_unique<TempDataFolder>();
    // The help pages lie beside the data folder, as beside the program.
    std::filesystem::copy(std::string(TW_PROGRAM_DIR) + "/Help", folder->File("Help"),
                          std::filesystem::copy_options::recursive);
    // A program name of this test's own, so no other run's instance answers.
    static int run = 0;
    setenv("TW_INSTANCE_NAME", ("tw-desktop-" + std::to_string(getpid()) + "-" + std::to_string(++run)).c_str(), 1);
  }
  void TearDown() override {
    app.reset();
    tw::SetThreadLocale(2052);
    drive.Stop();
    CPortTable::ClearAliases();
    folder.reset();
  }

  // Starts the program; the add-device dialog is confirmed (connected) or
  // cancelled.
  void Start(bool connect, const std::string& language = "ChineseS") {
    folder->SetSetting("Language", language);
    if (connect) {
      folder->SetConfig("SerialPort", "Device" + std::to_string(kPort), drive.Start());
      folder->SetConfig("SerialPort", "ComNum", std::to_string(kPort));
    }
    app = std::make_unique<CTessalineApp>();
    AnswerNextModal<CDeviceAddDlg>([connect](CDeviceAddDlg& d) {
      if (connect) d.OnConfirm();
      else d.reject();
    });
    ASSERT_TRUE(app->InitInstance());
    frame = app->MainFrame();
    if (connect) ASSERT_TRUE(WaitFor([&] { return frame->PaneText(0) != "MCU: --"; }, 6000));
  }

  // Waits until the geometry of every widget of the window stays the same
  // over three passes of the event loop (the layouts have run).
  static bool WaitSettled(QWidget* window) {
    auto snapshot = [window] {
      std::vector<QRect> out;
      for (QWidget* w : window->findChildren<QWidget*>()) out.push_back(w->isVisible() ? w->geometry() : QRect());
      return out;
    };
    std::vector<QRect> last = snapshot();
    int same = 0;
    return QTest::qWaitFor(
        [&] {
          QCoreApplication::processEvents();
          std::vector<QRect> now = snapshot();
          same = now == last ? same + 1 : 0;
          last = std::move(now);
          return same >= 3;
        },
        10000);
  }

  CParaFrame* Editor() const {
    return frame->ParameterFrame() ? qobject_cast<CParaFrame*>(frame->ParameterFrame()->widget()) : nullptr;
  }

  std::unique_ptr<TempDataFolder> folder;
  sim::DriveSim drive;
  CScriptedPrompt prompt;
  std::unique_ptr<CTessalineApp> app;
  CMainFrame* frame = nullptr;
};

using layoutprobe::ExpectClear;
using layoutprobe::In;

void ProbeRibbon(CMainFrame* frame) {
  CRibbonBar* ribbon = frame->Ribbon();
  std::vector<QWidget*> panels;
  for (CRibbonPanel* p : ribbon->Panels()) panels.push_back(p);
  ExpectClear(frame, panels, In(ribbon, frame), "ribbon");
  for (CRibbonPanel* p : ribbon->Panels()) {
    std::vector<QWidget*> buttons;
    if (p->CurrentForm() == CRibbonPanel::kCollapsed) {
      buttons.push_back(p->CollapsedButton());
      // A kept command (the 急停) beside it.
      for (QToolButton* b : p->Buttons())
        if (b->isVisibleTo(p)) buttons.push_back(b);
      // Nothing is lost: the collapsed group's menu holds every command.
      EXPECT_EQ(p->CollapsedButton()->menu()->actions().size(), static_cast<qsizetype>(p->Buttons().size()));
    } else {
      for (QToolButton* b : p->Buttons()) {
        buttons.push_back(b);
        EXPECT_GE(b->width(), b->sizeHint().width()) << p->Title().toStdString() << " " << b->text().toStdString();
        EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
      }
    }
    ExpectClear(frame, buttons, In(p, frame), p->Title().toStdString());
  }
}

void ProbeEditor(CMainFrame* frame, CParaFrame* editor) {
  CParaView* view = editor->View();
  EXPECT_EQ(view->Button(CParaView::kResetTicked)->property("words").toString(), QString::fromUtf8("重置勾选项"));
  // The editor fits the frame's client area.
  EXPECT_TRUE(In(frame->MdiArea()->viewport(), frame).contains(In(view, frame)));
  std::vector<QWidget*> row;
  for (int id : {CParaView::kReadSaveAll, CParaView::kReadSaveTicked, CParaView::kReadTicked, CParaView::kWriteTicked,
                 CParaView::kResetTicked})
    row.push_back(view->Button(id));
  row.push_back(view->CompareButton());
  row.push_back(view->SearchEdit());
  row.push_back(view->AccessLevelBox());
  ExpectClear(frame, row, In(view, frame), "editor");
  for (QWidget* w : row) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
  }
  // The tool bar shows every command; none is moved into its overflow menu.
  QToolBar* bar = editor->ToolBar();
  std::vector<QWidget*> tools;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    tools.push_back(bar->widgetForAction(a));
  }
  ExpectClear(frame, tools, In(bar, frame), "tool bar");
}

TEST_F(DesktopTest, TheWindowIsCompleteAtCommonScreenSizes) {
  Start(true);
  QDir().mkpath(TW_ARTIFACT_DIR);
  frame->showNormal();
  for (QSize size : {QSize(1280, 800), QSize(1600, 1000), QSize(1024, 700)}) {
    SCOPED_TRACE(size.width());
    frame->resize(size);
    frame->OpenParameterView();
    // The editor is laid out once its window fills the document area of
    // the frame at its new size, and the ribbon once its panels have taken
    // their forms for that width and no widget of the frame moves any more.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          QMdiSubWindow* sub = frame->ParameterFrame();
          return frame->size() == size && frame->centralWidget()->width() == frame->width() && Editor() &&
                 Editor()->isVisible() && sub->parentWidget() && sub->size() == sub->parentWidget()->size();
        },
        10000));
    ASSERT_TRUE(WaitSettled(frame));
    ProbeRibbon(frame);
    ProbeEditor(frame, Editor());
    int collapsed = 0, compact = 0;
    for (CRibbonPanel* p : frame->Ribbon()->Panels()) {
      collapsed += p->CurrentForm() == CRibbonPanel::kCollapsed;
      compact += p->CurrentForm() == CRibbonPanel::kCompact;
    }
    if (size.width() >= 1600) EXPECT_EQ(collapsed + compact, 0) << "room for every group in full";
    if (size.width() == 1280) EXPECT_EQ(collapsed, 0) << "every group keeps its buttons at 1280 pixels";
    // Groups shrink from the right: the first group is the last to go.
    if (collapsed > 0) EXPECT_EQ(frame->Ribbon()->Panels().back()->CurrentForm(), CRibbonPanel::kCollapsed);
    EXPECT_NE(frame->Ribbon()->Panels().front()->CurrentForm(), CRibbonPanel::kCollapsed);
    // At 200 % scaling (QT_SCALE_FACTOR=2) the pictures carry "@2x".
    const QString scale = frame->devicePixelRatio() > 1.5 ? QStringLiteral("@2x") : QString();
    const QString name =
        QString("%1/tarnwick-%2x%3%4.png").arg(TW_ARTIFACT_DIR).arg(size.width()).arg(size.height()).arg(scale);
    EXPECT_TRUE(frame->grab().save(name));
  }
  // A collapsed group's button opens its commands.
  for (CRibbonPanel* p : frame->Ribbon()->Panels()) {
    if (p->CurrentForm() != CRibbonPanel::kCollapsed) continue;
    EXPECT_EQ(p->CollapsedButton()->menu()->actions().front(), p->Buttons().front()->defaultAction());
    break;
  }
  // Wide again: the groups come back in full.
  frame->resize(1600, 1000);
  QTest::qWait(100);
  for (CRibbonPanel* p : frame->Ribbon()->Panels()) EXPECT_EQ(p->CurrentForm(), CRibbonPanel::kFull) << p->Title().toStdString();
}

TEST_F(DesktopTest, ThePanesStayWhileAButtonsPromptShows) {
  Start(true);
  frame->showNormal();
  frame->resize(1280, 800);
  QTest::qWait(200);
  std::vector<QString> before;
  std::vector<QRect> places;
  for (int i = 0; i < CMainFrame::kPaneCount; ++i) {
    before.push_back(frame->PaneText(i));
    places.push_back(frame->Pane(i)->geometry());
  }
  QAction* parameterView = frame->Action(cmd::kParameterView);
  QToolButton* button = frame->Ribbon()->ButtonOf(parameterView);
  ASSERT_NE(button, nullptr);
  ASSERT_FALSE(parameterView->statusTip().isEmpty());
  // Hovering: the mouse enters the button.
  QTest::mouseMove(button, button->rect().center());
  QEnterEvent enter(button->rect().center(), button->mapTo(frame, button->rect().center()),
                    button->mapToGlobal(button->rect().center()));
  QApplication::sendEvent(button, &enter);
  ASSERT_TRUE(WaitFor([&] { return frame->statusBar()->currentMessage() == parameterView->statusTip(); }, 2000));
  for (int i = 0; i < CMainFrame::kPaneCount; ++i) {
    EXPECT_TRUE(frame->Pane(i)->isVisible()) << i;
    EXPECT_EQ(frame->Pane(i)->geometry(), places[static_cast<size_t>(i)]) << i;
  }
  // The prompt lies left of the first pane, never over one.
  const QImage shot = frame->statusBar()->grab().toImage();
  EXPECT_TRUE(shot.save(QString(TW_ARTIFACT_DIR) + "/tarnwick-status-prompt.png"));
  // The panes still follow the drive while the prompt shows.
  drive.Registers().Set16(0x0904, 777);
  EXPECT_TRUE(WaitFor([&] { return frame->PaneText(5).contains("777"); }, 4000));
  EXPECT_EQ(frame->statusBar()->currentMessage(), parameterView->statusTip());
}

TEST_F(DesktopTest, CascadeKeepsChildrenUsableAndArrangeLinesUpTheMinimisedOnes) {
  Start(true);
  frame->showNormal();
  frame->resize(1280, 800);
  frame->OpenScope();
  QTest::qWait(100);
  CBrandingArea* area = frame->MdiArea();
  const QSize room = area->viewport()->size();
  area->CascadeChildren();
  std::vector<QMdiSubWindow*> children;
  for (QMdiSubWindow* c : area->subWindowList()) children.push_back(c);
  ASSERT_GE(children.size(), 3u);
  for (QMdiSubWindow* c : children) {
    EXPECT_FALSE(c->isMaximized());
    EXPECT_GE(c->width(), std::min(640, room.width())) << c->windowTitle().toStdString();
    EXPECT_GE(c->height(), std::min(400, room.height())) << c->windowTitle().toStdString();
    EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(c->geometry()));
  }
  EXPECT_TRUE(frame->grab().save(QString(TW_ARTIFACT_DIR) + "/tarnwick-cascade.png"));

  // Two minimised, one open: arrange moves only the minimised ones.
  children[0]->showMinimized();
  children[1]->showMinimized();
  QTest::qWait(50);
  children[0]->move(300, 200);
  const QRect open = children[2]->geometry();
  area->ArrangeIcons();
  EXPECT_EQ(children[2]->geometry(), open);
  const QRect a = children[0]->geometry(), b = children[1]->geometry();
  EXPECT_EQ(a.bottom(), room.height() - 1);
  EXPECT_EQ(b.bottom(), room.height() - 1);
  EXPECT_EQ(a.left(), 0);
  EXPECT_EQ(b.left(), a.right() + 1);
}

TEST_F(DesktopTest, AParametersHelpPageOpensFromTheEditorInEachLanguage) {
  struct Case {
    const char* language;
    const char* folder;
    const char* rangeLabel;
  } cases[] = {{"ChineseS", "", "取值范围"}, {"ChineseT", "chinese_T/", "取值範圍"}, {"EnglishUS", "english_US/", "Range"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Start(true, c.language);
    CParaFrame* editor = Editor();
    ASSERT_NE(editor, nullptr);
    QTableView* list = editor->View()->List();
    QTest::qWait(100);
    // A parameter with a unit, as the list shows it (code, name, range).
    const int rangeColumn = CParaDisplay::kRange;
    int row = -1;
    for (int r = 0; r < list->model()->rowCount() && row < 0; ++r)
      if (list->model()->index(r, rangeColumn).data().toString().startsWith('[') &&
          list->model()->index(r, CParaDisplay::kUnit).data().toString() != "-")
        row = r;
    ASSERT_GE(row, 0);
    const QString code = list->model()->index(row, CParaDisplay::kCode).data().toString();
    const QString name = list->model()->index(row, CParaDisplay::kName).data().toString().remove(QChar(0x203B)).remove(QChar(0x25CF));
    const QString range = list->model()->index(row, rangeColumn).data().toString();
    const QModelIndex cell = list->model()->index(row, CParaDisplay::kName);
    list->scrollTo(cell);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(cell).center());
    QTextBrowser* help = editor->View()->HelpPane();
    // The page of the language, the drive's series (EL) first.
    const QString root = QString::fromStdString(folder->File(std::string("Help/") + c.folder));
    const QString shown = help->source().toLocalFile();
    EXPECT_TRUE(shown == root + code + ".html" || shown == root + "EL/" + code + ".html") << shown.toStdString();
    const QString text = help->toPlainText();
    for (const QString& part : {code, name, range, QString::fromUtf8(c.rangeLabel)})
      EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    if (std::string(c.language) == "EnglishUS")
      EXPECT_TRUE(editor->grab().save(QString(TW_ARTIFACT_DIR) + "/tarnwick-help-pane.png"));
    app.reset();
    drive.Stop();
  }
}

TEST_F(DesktopTest, QtsOwnButtonsSpeakTheChosenLanguage) {
  struct Case {
    const char* language;
    const char *ok, *yes, *no, *save, *open;
  } cases[] = {{"ChineseS", "确定", "是", "否", "保存", "打开"},
               {"ChineseT", "確定", "是", "否", "儲存", "開啟"},
               {"EnglishUS", "OK", "&Yes", "&No", "Save", "Open"}};
  const QLocale before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Start(false, c.language);
    // The file dialogs write in the language; the default locale, which
    // orders the windows' sorted lists, stays as it was.
    EXPECT_EQ(InterfaceLocale().language(),
              QString::fromUtf8(c.language).startsWith("Chinese") ? QLocale::Chinese : QLocale::English);
    EXPECT_EQ(QLocale(), before);
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Save |
                         QDialogButtonBox::Open);
    const std::pair<QDialogButtonBox::StandardButton, const char*> buttons[] = {
        {QDialogButtonBox::Ok, c.ok}, {QDialogButtonBox::Yes, c.yes}, {QDialogButtonBox::No, c.no},
        {QDialogButtonBox::Save, c.save}, {QDialogButtonBox::Open, c.open}};
    for (const auto& [which, text] : buttons) {
      QString shown = box.button(which)->text();
      // Accelerator marks differ between the languages; the words count.
      if (!QString::fromUtf8(text).contains('&')) shown.remove('&').remove(QRegularExpression(" ?\\(.\\)$"));
      EXPECT_EQ(shown, QString::fromUtf8(text));
    }
    app.reset();
  }
}

// A dialog's frame, on the widget and on its platform window: title and
// close button, neither minimise nor maximise.
void ExpectDialogFrame(Qt::WindowFlags widget, Qt::WindowFlags platform) {
  for (Qt::WindowFlags flags : {widget, platform}) {
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  }
}

TEST_F(DesktopTest, ModalDialogsHaveADialogsFrame) {
  Start(false);
  // A window without an owner carries the program's picture.
  QWidget alone;
  EXPECT_FALSE(frame->windowIcon().isNull());
  EXPECT_EQ(alone.windowIcon().cacheKey(), frame->windowIcon().cacheKey());
  // The connection dialog, as the new-device command runs it.
  Qt::WindowFlags shown{}, platform{};
  AnswerNextModal<CDeviceAddDlg>([&](CDeviceAddDlg& d) {
    shown = d.windowFlags();
    if (QWindow* w = d.windowHandle()) platform = w->flags();
    d.reject();
  });
  frame->OnNewDevice();
  ExpectDialogFrame(shown, platform);
  // A dialog that gave up its close button keeps it given up.
  QDialog noClose(frame);
  noClose.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QTimer::singleShot(50, &noClose, [&] {
    shown = noClose.windowFlags();
    noClose.reject();
  });
  noClose.exec();
  EXPECT_FALSE(shown & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(shown & Qt::WindowMaximizeButtonHint);
  // Every kind of modal box the programs show gets the same frame: the
  // prompt's message box with and without an owner, a window-modal box, a
  // file dialog of Qt's own and a progress dialog.
  struct Kind {
    const char* name;
    std::function<void()> run;
  } kinds[] = {
      {"prompt box", [&] { CPrompt().CPrompt::Show(frame, "text", "caption", CPrompt::kOk, CPrompt::kNoIcon); }},
      {"prompt box without owner",
       [&] { CPrompt().CPrompt::Show(nullptr, "text", "caption", CPrompt::kYesNo, CPrompt::kQuestion); }},
      {"window-modal box",
       [&] {
         QMessageBox box(QMessageBox::Warning, "caption", "text", QMessageBox::Ok, frame);
         box.open();
         EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, 10000));
       }},
      {"file dialog",
       [&] {
         QFileDialog d(frame);
         d.setOption(QFileDialog::DontUseNativeDialog);
         d.exec();
       }},
      {"progress dialog",
       [&] {
         QProgressDialog d("text", "cancel", 0, 10, frame);
         d.setWindowModality(Qt::ApplicationModal);
         d.exec();
       }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    Qt::WindowFlags widget{}, native{};
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      seen = true;
      widget = box->windowFlags();
      if (QWindow* w = box->windowHandle()) native = w->flags();
      box->reject();
    });
    poll.start(20);
    k.run();
    poll.stop();
    ASSERT_TRUE(seen);
    ExpectDialogFrame(widget, native);
  }
  // A modeless window is left as it is.
  QDialog modeless(frame);
  modeless.setWindowFlags(Qt::Window);
  modeless.show();
  EXPECT_TRUE(modeless.windowFlags() & Qt::WindowMaximizeButtonHint);
}

}  // namespace
