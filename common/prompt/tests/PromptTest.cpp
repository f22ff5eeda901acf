// The prompt service: the real message box's caption, the scripted one's
// record and answers, and the plain C++ libraries' prompts reaching it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <functional>
#include <thread>
#include <vector>

#include "CFileChooser.h"
#include "CPrompt.h"
#include "CScriptedPrompt.h"
#include "DataPrompts.h"
#include "EmergencyStopReach.h"
#include "FileDialogLanguage.h"
#include "ModalHelpers.h"
#include "QtTranslations.h"
#include "StandInProbe.h"

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "prompt_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// The message box names the program when its caller gives no caption, and
// is wide enough for the caption beside the frame's buttons.
TEST(PromptBox, CaptionIsTheProgramsNameAndFitsTheTitleBar) {
  App();
  QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
  for (const QString& caption : {QString(), QStringLiteral("参数写入"), QStringLiteral("Morrowgate")}) {
    const twtest::ShownMessageBox box = twtest::AcceptMessageBox(
        [&] { CPrompt().Show(nullptr, QStringLiteral("好"), caption, CPrompt::kOk, CPrompt::kInformation); });
    const QString want = caption.isEmpty() ? QStringLiteral("Tarnwick") : caption;
    EXPECT_EQ(box.title, want);
    EXPECT_GE(box.width, twtest::WidthForCaption(want));
  }
}

// A modal dialog keeps the mouse from a window with a marked emergency
// stop: the button gets a stand-in of the dialog's own that clicks it. The
// dialog is a real box, one run by its own loop, or one shown modal without
// one (as a progress window is). A box asked from the dialog's loop takes
// the stand-in over (one at the button, not two); answered, the dialog's
// comes back, and follows the window or the button when either moves and
// goes while the button is hidden; the dialog closed, none is left.
TEST(PromptBox, AMarkedEmergencyStopIsStoodInForByTheDialogOnTop) {
  App();
  QWidget window;
  int clicks = 0;
  QPushButton* stop = standin::StopWindow(window, clicks);
  ASSERT_NE(stop, nullptr);
  QPoint centre;
  const auto standIns = [&] {
    std::vector<QWidget*> at;
    for (QWidget* w : standin::Shown())
      if (w->geometry().contains(centre)) at.push_back(w);
    return at;
  };
  const auto click = [&](QWidget* standIn) {
    QTest::mouseClick(standIn->windowHandle(), Qt::LeftButton, {}, standIn->mapFromGlobal(centre));
  };
  const auto centred = [&](QDialog& d) {
    d.resize(200, 100);
    d.move(window.geometry().center() - QPoint(100, 50));
  };
  struct Case {
    const char* name;
    std::function<void()> open;  // returns once the dialog has closed
  };
  const Case cases[] = {
      {"a box", [&] { CPrompt().Show(&window, QStringLiteral("一"), QString(), CPrompt::kOk, CPrompt::kNoIcon); }},
      {"a dialog run by its loop",
       [&] {
         QDialog d(&window);
         centred(d);
         estopreach::Exec(d);
       }},
      {"a dialog shown modal",
       [&] {
         QPointer<QDialog> d = new QDialog(&window);
         d->setAttribute(Qt::WA_DeleteOnClose);
         centred(*d);
         estopreach::ShowModal(*d);
         twtest::WaitFor([&] { return d.isNull(); }, 20000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.move(0, 0);
    centre = stop->mapToGlobal(stop->rect().center());
    clicks = 0;
    struct Seen {
      size_t standIns = 0;
      QWidget* owner = nullptr;
    } outerFirst, inner, outerAgain;
    QDialog* outer = nullptr;
    bool followed = false, followedInside = false, goneWithTheButton = false;
    QTimer::singleShot(50, [&] {
      outer = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // Placed from the dialog's loop, however late the dialog came up.
      twtest::WaitFor([&] { return !standIns().empty(); }, 2000);
      const auto first = standIns();
      outerFirst = {first.size(), first.empty() ? nullptr : first.front()->parentWidget()};
      if (!first.empty()) click(first.front());
      QTimer::singleShot(50, [&] {
        auto* box = QApplication::activeModalWidget();
        twtest::WaitFor([&] { return !standIns().empty() && standIns().front()->parentWidget() == box; }, 2000);
        const auto now = standIns();
        inner = {now.size(), now.empty() ? nullptr : now.front()->parentWidget()};
        if (!now.empty()) click(now.front());
        if (auto* m = qobject_cast<QMessageBox*>(box)) m->accept();
      });
      CPrompt().Show(&window, QStringLiteral("二"), QString(), CPrompt::kOk, CPrompt::kNoIcon);
      twtest::WaitFor([&] { return !standIns().empty(); }, 2000);
      const auto again = standIns();
      outerAgain = {again.size(), again.empty() ? nullptr : again.front()->parentWidget()};
      // The window moved while the dialog waits: the stand-in goes with it.
      window.move(window.pos() + QPoint(60, 40));
      centre = stop->mapToGlobal(stop->rect().center());
      followed = twtest::WaitFor([&] { return standIns().size() == 1; }, 2000);
      // The button moved inside its window, then hidden: the stand-in
      // follows it, then goes with it.
      stop->move(stop->pos() + QPoint(100, 0));
      centre = stop->mapToGlobal(stop->rect().center());
      followedInside = twtest::WaitFor([&] { return standIns().size() == 1; }, 2000);
      stop->hide();
      goneWithTheButton = twtest::WaitFor([&] { return standIns().empty(); }, 2000);
      stop->move(10, 10);
      stop->show();
      if (outer) outer->accept();
    });
    c.open();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outerFirst.standIns, 1u);
    EXPECT_EQ(outerFirst.owner, outer);
    EXPECT_EQ(inner.standIns, 1u) << "the dialog below kept its stand-in";
    EXPECT_NE(inner.owner, outer);
    EXPECT_EQ(outerAgain.standIns, 1u);
    EXPECT_EQ(outerAgain.owner, outer) << "the dialog below did not get its stand-in back";
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(followed) << "the stand-in stayed where the window was";
    EXPECT_TRUE(followedInside) << "the stand-in stayed where the button was";
    EXPECT_TRUE(goneWithTheButton) << "the stand-in outlived the button's showing";
    EXPECT_TRUE(twtest::WaitFor([&] { return standIns().empty(); }, 2000));
  }
}

// A modal dialog up, the marked stop out of sight or partly so: exactly one
// stand-in, which clicks the stop while the dialog keeps its modality, the
// active window, the keyboard and its answer.
// - Under the dialog, or under another window of the program's (a
//   modeless one), the stand-in goes just outside the dialog's frame, on the
//   side nearest to the stop that has room on the screen, clear of the
//   program's other windows and of a box asked from the dialog.
// - Partly covered, its centre in sight: over the part that shows, never
//   over the dialog or the window, and nowhere else.
// - No side of the dialog with room: the nearest place elsewhere, over the
//   stop's own window; over another window only where nothing else is left.
// - A dialog over the whole screen leaves no room: no stand-in.
// Moved off the stop, the dialog leaves the stand-in over it again.
TEST(PromptBox, AnEmergencyStopOutOfSightIsStoodInForOnceBesideTheDialog) {
  App();
  QWidget window;
  int clicks = 0;
  QPushButton* stop = standin::StopWindow(window, clicks);
  ASSERT_NE(stop, nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect button(stop->mapToGlobal(QPoint(0, 0)), stop->size());
  // Where each window stood (frames), for the place the stand-in must take.
  struct Frames {
    QRect dialog, box, other;
  };
  constexpr int kGap = 5;  // from a frame's last pixel to the stand-in's first
  const auto below = [&](const Frames& f) { return QRect(QPoint(button.left(), f.dialog.bottom() + kGap), button.size()); };
  const auto right = [&](const Frames& f) { return QRect(QPoint(f.dialog.right() + kGap, button.top()), button.size()); };
  const auto partLeftOf = [&](const QRect& cover) {
    return QRect(button.topLeft(), QPoint(cover.left() - 1, button.bottom()));
  };
  struct Case {
    const char* name;
    QRect dialog;  // where the dialog stands
    QRect box;     // a box asked from the dialog, where it stands; null for none
    QRect other;   // a modeless window of the program's, where it stands; null for none
    std::function<QRect(const Frames&)> want;  // the stand-in's place; null for none
  };
  const QRect corner(0, 0, 240, 120), fullHeight(0, 0, 240, screen.height());
  const QRect elsewhere(350, 250, 200, 100);
  const QPoint pastTheCentre = button.center() + QPoint(10, 5);
  const Case cases[] = {
      {"under the dialog at the screen's corner", corner, QRect(), QRect(), below},
      {"partly under the dialog, its centre in sight", QRect(pastTheCentre, QSize(240, 120)), QRect(), QRect(),
       [&](const Frames& f) { return partLeftOf(f.dialog); }},
      {"under the dialog and the screen's height", fullHeight, QRect(), QRect(), right},
      {"a box asked from a dialog over the stop", corner, QRect(300, 60, 200, 100), QRect(), below},
      {"the box where the stand-in would go", corner, QRect(0, 124, 200, 100), QRect(), right},
      {"under a window of the program's, the dialog elsewhere", elsewhere, QRect(), QRect(0, 0, 300, 150),
       [&](const Frames& f) { return QRect(QPoint(f.dialog.left() - kGap + 1 - button.width(), f.dialog.top()), button.size()); }},
      {"partly under a window of the program's, its centre in sight", elsewhere, QRect(),
       QRect(pastTheCentre, QSize(300, 150)), [&](const Frames& f) { return partLeftOf(f.other); }},
      {"no side of the dialog with room: over the stop's window", fullHeight,
       QRect(244, 0, 200, screen.height()), QRect(),
       [&](const Frames& f) { return QRect(QPoint(f.box.right() + kGap, button.top()), button.size()); }},
      {"the only room over a window of the program's", fullHeight, QRect(),
       QRect(244, 0, screen.width() - 244, screen.height()), right},
      {"over the whole screen", screen, QRect(), QRect(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    QDialog other(&window);
    if (!c.other.isNull()) {
      other.setGeometry(c.other);
      other.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    }
    QDialog dialog(&window);
    dialog.setGeometry(c.dialog);
    Frames frames;
    std::vector<QRect> shownAt;
    bool keptActive = false, keptModal = false, overTheStopWhenMoved = false;
    QTimer::singleShot(50, [&] {
      const auto look = [&](QDialog* top) {
        twtest::WaitFor([&] { return !standin::Shown().empty(); }, c.want ? 2000 : 500);
        QTest::qWait(50);  // a second one, if any, shown too
        const auto shown = standin::Shown();
        for (QWidget* w : shown) shownAt.push_back(w->geometry());
        frames.dialog = dialog.frameGeometry();
        frames.other = other.isVisible() ? other.frameGeometry() : QRect();
        if (shown.size() != 1) return;
        QTest::mouseClick(shown.front()->windowHandle(), Qt::LeftButton, {}, shown.front()->rect().center());
        keptActive = QApplication::activeWindow() == top && QGuiApplication::focusWindow() == top->windowHandle();
        keptModal = QApplication::activeModalWidget() == top;
        QDir().mkpath(TW_ARTIFACT_DIR);
        QPixmap desk(screen.size());
        desk.fill(Qt::darkCyan);
        QPainter painter(&desk);
        // The dialogs are plain: each is outlined and named where it stands.
        const QWidget* named[] = {&dialog, top, &other};
        const QString names[] = {QStringLiteral("对话框"), QStringLiteral("提示框"), QStringLiteral("其他窗口")};
        for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&other),
                           static_cast<QWidget*>(&dialog), static_cast<QWidget*>(top), shown.front()}) {
          if (!w->isVisible()) continue;
          const QPoint at = w->mapToGlobal(QPoint(0, 0)) - screen.topLeft();
          painter.drawPixmap(at, w->grab());
          for (size_t i = 0; i < std::size(named); ++i)
            if (w == named[i] && (i != 1 || top != &dialog)) {
              painter.setPen(Qt::darkBlue);
              painter.drawRect(QRect(at, w->size()).adjusted(0, 0, -1, -1));
              painter.drawText(QRect(at, w->size()), Qt::AlignCenter, names[i]);
            }
        }
        painter.end();
        desk.save(QString(TW_ARTIFACT_DIR) + "/estop-beside-the-dialog-" + QString::number(&c - cases) + ".png");
      };
      if (c.box.isNull()) {
        look(&dialog);
        if (c.other.isNull()) {
          // Off the stop, it is over the stop again.
          dialog.move(button.right() + 40, button.bottom() + 40);
          overTheStopWhenMoved = twtest::WaitFor(
              [&] {
                const auto shown = standin::Shown();
                return shown.size() == 1 && shown.front()->geometry() == button;
              },
              2000);
        }
        dialog.accept();
        return;
      }
      QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || box == &dialog) return;
        box->setGeometry(c.box);
        frames.box = box->frameGeometry();
        QTest::qWait(50);
        look(box);
        box->accept();
      });
      QDialog box(&dialog);
      EXPECT_EQ(estopreach::Exec(box), QDialog::Accepted) << "the box lost its answer";
      dialog.accept();
    });
    EXPECT_EQ(estopreach::Exec(dialog), QDialog::Accepted) << "the dialog lost its answer";
    other.hide();
    if (!c.want) {
      EXPECT_TRUE(shownAt.empty()) << "a stand-in with no room for it";
      EXPECT_EQ(clicks, 0);
      continue;
    }
    if (shownAt.size() != 1) {
      ADD_FAILURE() << shownAt.size() << " stand-ins, not one";
      continue;
    }
    const QRect standIn = shownAt.front();
    EXPECT_EQ(standIn, c.want(frames));
    EXPECT_EQ(clicks, 1) << "the stand-in's click did not click the stop";
    EXPECT_TRUE(keptActive) << "the stand-in took the active window from the dialog";
    EXPECT_TRUE(keptModal) << "the dialog is no longer the modal one";
    EXPECT_TRUE(screen.contains(standIn)) << "the stand-in lies off the screen";
    EXPECT_FALSE(standIn.intersects(frames.dialog)) << "the stand-in covers the dialog";
    EXPECT_FALSE(standIn.intersects(frames.box)) << "the stand-in covers the box";
    if (c.box.isNull() && c.other.isNull()) {
      EXPECT_TRUE(overTheStopWhenMoved) << "moved off the stop, the stand-in did not go over it";
    }
    EXPECT_TRUE(twtest::WaitFor([&] { return standin::Shown().empty(); }, 2000)) << "a stand-in outlived the dialog";
  }
}

// A dialog its work closes may be closed before its loop has run (the work
// ended first). Nothing of the reach ran before: the loop takes the close
// at once and returns, and no stand-in is left, nor one shown later.
TEST(PromptBox, ADialogClosedBeforeItsLoopRanLeavesNoStandIn) {
  App();
  QWidget window;
  int clicks = 0;
  ASSERT_NE(standin::StopWindow(window, clicks), nullptr);
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    {
      // Closed by a worker before the loop began, as a progress window's
      // finished report may be.
      QDialog d(&window);
      d.move(300, 300);
      std::thread worker([&d] { QMetaObject::invokeMethod(&d, [&d] { d.accept(); }, Qt::QueuedConnection); });
      worker.join();
      QElapsedTimer t;
      t.start();
      EXPECT_EQ(estopreach::Exec(d), QDialog::Accepted);
      EXPECT_LT(t.elapsed(), 2000);
    }
    {
      // Shown modal and closed before any loop ran.
      QPointer<QDialog> d = new QDialog(&window);
      d->setAttribute(Qt::WA_DeleteOnClose);
      d->move(300, 300);
      estopreach::ShowModal(*d);
      d->close();
    }
    QTest::qWait(10);
    EXPECT_TRUE(standin::Shown().empty());
  }
}

// A scripted prompt is the service while it lives, answers from its script
// and then with the default (Yes to a question, OK otherwise).
TEST(ScriptedPrompt, InstallsItselfAndAnswersFromItsScript) {
  CPrompt* real = CPrompt::Instance();
  {
    CScriptedPrompt scripted;
    EXPECT_EQ(CPrompt::Instance(), &scripted);
    scripted.answers = {CPrompt::kIdNo};
    EXPECT_EQ(CPrompt::Instance()->Show(nullptr, "q1", "c", CPrompt::kYesNo, CPrompt::kQuestion), CPrompt::kIdNo);
    EXPECT_EQ(CPrompt::Instance()->Show(nullptr, "q2", "", CPrompt::kYesNo, CPrompt::kNoIcon), CPrompt::kIdYes);
    EXPECT_EQ(CPrompt::Instance()->Show(nullptr, "m", "", CPrompt::kOk, CPrompt::kError), CPrompt::kIdOk);
    ASSERT_EQ(scripted.shown.size(), 3u);
    EXPECT_EQ(scripted.shown[0].text, "q1");
    EXPECT_EQ(scripted.shown[0].caption, "c");
    EXPECT_EQ(scripted.shown[2].icon, CPrompt::kError);
  }
  EXPECT_EQ(CPrompt::Instance(), real);
}

// The data services and the EtherCAT core ask through dataprompt: headless
// it answers OK and No without showing anything; routed, the texts reach
// the program's prompt with the buttons asked for and its answer returns.
TEST(DataPrompts, HeadlessAnswersAndRoutedToThePrompt) {
  dataprompt::SetHandler({});
  EXPECT_EQ(dataprompt::Show(nullptr, "m"), dataprompt::kIdOk);
  EXPECT_EQ(dataprompt::Show(nullptr, "q", dataprompt::kYesNo), dataprompt::kIdNo);

  CScriptedPrompt scripted;
  CPrompt::RouteDataPrompts();
  scripted.answers = {CPrompt::kIdYes, CPrompt::kIdNo};
  EXPECT_EQ(dataprompt::Show(nullptr, "电机参数写入成功", dataprompt::kYesNo), dataprompt::kIdYes);
  EXPECT_EQ(dataprompt::Show(nullptr, "未进行磁极辨识", dataprompt::kYesNo), dataprompt::kIdNo);
  EXPECT_EQ(dataprompt::Show(nullptr, "操作失败"), dataprompt::kIdOk);
  ASSERT_EQ(scripted.shown.size(), 3u);
  EXPECT_EQ(scripted.shown[0].text, QStringLiteral("电机参数写入成功"));
  EXPECT_EQ(scripted.shown[0].buttons, CPrompt::kYesNo);
  EXPECT_EQ(scripted.shown[2].buttons, CPrompt::kOk);
  EXPECT_TRUE(scripted.shown[2].caption.isEmpty());
  dataprompt::SetHandler({});
}

// Given on a worker thread, nothing waits for a box: a note is shown on the
// windows' thread (a box made on a worker is made where no window may be)
// after the worker has gone on; a question is the window's to ask on its
// own thread, so it is not shown and answered No.
TEST(DataPrompts, GivenOnAWorkerNothingWaitsForTheBox) {
  App();
  struct ThreadPrompt : CScriptedPrompt {
    int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
      threads.push_back(QThread::currentThread());
      return CScriptedPrompt::Show(owner, text, caption, buttons, icon);
    }
    std::vector<QThread*> threads;
  } scripted;
  CPrompt::RouteDataPrompts();
  scripted.answers = {CPrompt::kIdYes, CPrompt::kIdYes};
  int question = 0, note = 0;
  std::thread worker([&] {
    question = dataprompt::Show(nullptr, "未进行磁极辨识，是否进入磁极辨识界面", dataprompt::kYesNo);
    note = dataprompt::Show(nullptr, "操作失败");
  });
  // The worker ends without the windows' thread turning once.
  worker.join();
  EXPECT_EQ(question, dataprompt::kIdNo);
  EXPECT_EQ(note, dataprompt::kIdOk);
  EXPECT_TRUE(scripted.shown.empty());
  QElapsedTimer clock;
  clock.start();
  while (scripted.shown.empty() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_EQ(scripted.shown.size(), 1u);
  EXPECT_EQ(scripted.shown[0].text, QStringLiteral("操作失败"));
  EXPECT_EQ(scripted.threads[0], QApplication::instance()->thread());
  dataprompt::SetHandler({});
}

}  // namespace

// What the file chooser's dialog showed of a folder holding the folder
// "记录" and the file "a.txt".
struct ShownFileList {
  QString folderKind, textKind, textDate, textSize;
  QStringList heads;
  // The kind and date of the text file fit their columns.
  bool fits = false;
  bool seen = false;
};

ShownFileList OpenAndLook(const QString& folder, const QString& picture) {
  ShownFileList shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    d->setViewMode(QFileDialog::Detail);
    auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->isVisible()) return;
    const QAbstractItemModel* m = view->model();
    const QModelIndex root = view->rootIndex();
    ShownFileList now;
    for (int r = 0; r < m->rowCount(root); ++r) {
      const QString name = m->index(r, 0, root).data().toString();
      const QString kind = m->index(r, 2, root).data().toString();
      if (name == QStringLiteral("记录")) now.folderKind = kind;
      if (name == QStringLiteral("a.txt")) {
        now.textKind = kind;
        now.textSize = m->index(r, 1, root).data().toString();
        now.textDate = m->index(r, 3, root).data().toString();
      }
    }
    // The kinds come from the list's worker, a moment after the names.
    if (now.folderKind.isEmpty() || now.textKind.isEmpty()) return;
    for (int c = 0; c < 4; ++c) now.heads << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const QFontMetrics metrics(view->font());
    now.fits = view->header()->sectionSize(2) > metrics.horizontalAdvance(now.textKind) &&
               view->header()->sectionSize(3) > metrics.horizontalAdvance(now.textDate);
    now.seen = true;
    shown = now;
    d->resize(760, 420);
    QTest::qWait(200);
    EXPECT_TRUE(d->grab().save(picture));
    d->reject();
  });
  poll.start(50);
  // Never left open: closed after ten seconds, whatever it shows.
  QTimer::singleShot(10000, [] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  CFileChooser().Open(nullptr, QStringLiteral("打开"), folder, QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
  return shown;
}

// Qt's file dialog speaks the program's language: the kinds of a folder and
// a text file, the sizes, dates, column heads and buttons in Chinese, while
// the default locale, by which the windows' sorted lists are ordered, stays
// as it was. In English the same dialog speaks English.
TEST(FileChooser, QtsDialogSpeaksTheProgramsLanguageAndLeavesTheDefaultLocale) {
  App();
  const QLocale before;
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("记录")));
  QFile text(dir.filePath(QStringLiteral("a.txt")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write(QByteArray(2048, 'x'));
  text.close();
  const QDateTime when = QFileInfo(text).lastModified();
  const QMimeType plain = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
  struct Case {
    int language;
    QLocale locale;
    const char* picture;
  } cases[] = {{2052, QLocale(QLocale::Chinese, QLocale::China), "/file-dialog-zh_CN.png"},
               {1033, QLocale(QLocale::English, QLocale::UnitedStates), "/file-dialog-en_US.png"}};
  QDir().mkpath(TW_ARTIFACT_DIR);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    LoadQtTranslations(c.language);
    EXPECT_EQ(InterfaceLocale(), c.locale);
    EXPECT_EQ(QLocale(), before);
    const ShownFileList shown = OpenAndLook(dir.path(), QStringLiteral(TW_ARTIFACT_DIR) + c.picture);
    ASSERT_TRUE(shown.seen);
    EXPECT_TRUE(shown.fits);
    EXPECT_EQ(shown.textDate, c.locale.toString(when, QLocale::ShortFormat));
    EXPECT_EQ(shown.textSize, c.locale.formattedDataSize(2048));
    if (c.language == 2052) {
      EXPECT_EQ(shown.folderKind, QStringLiteral("文件夹"));
      EXPECT_EQ(shown.textKind, QStringLiteral("纯文本文档"));
      EXPECT_EQ(shown.heads, (QStringList{"名称", "体积", "类型", "修改日期"}));
    } else {
      EXPECT_EQ(shown.folderKind, QStringLiteral("folder"));
      EXPECT_EQ(shown.textKind, QStringLiteral("plain text document"));
    }
  }
  EXPECT_EQ(QLocale(), before);
  // Traditional Chinese names the kinds in its own script.
  EXPECT_EQ(FileDialogLanguage::TypeName(plain, QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript,
                                                         QLocale::Taiwan)),
            QStringLiteral("純文字文件"));
  LoadQtTranslations(2052);
}
