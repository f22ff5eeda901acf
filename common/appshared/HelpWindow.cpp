#include "HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "CHtmlViewEx.h"
#include "CWebWnd.h"
#include "LanguageTexts.h"
#include "WindowPlacement.h"
#include "common/ini/ThreadLocale.h"

// The language text names the main program; the window names the program
// it opens in, as the message boxes' captions do.
QString HelpWindowTitle() {
  QString title = QString::fromStdString(GetLangString("IDS_MainFrm_35"));
  const QString program = QGuiApplication::applicationDisplayName();
  if (!program.isEmpty()) title.replace(QStringLiteral("Tarnwick"), program);
  return title;
}

HelpBook TarnwickHelpBook() { return {QStringLiteral("Tessaline"), QStringLiteral("Tessaline(En)")}; }
HelpBook QuillfenHelpBook() { return {QStringLiteral("QuillfenHelp"), QStringLiteral("QuillfenHelp(En)")}; }

QWidget* OpenHelpWindow(const QString& programFolder, const HelpBook& book, QWidget* caller) {
  QString folder;
  switch (tw::GetThreadLocale()) {
    case 2052:
    case 1028: folder = book.chinese; break;
    case 1033: folder = book.english; break;
    default: return nullptr;
  }
  const QString index = programFolder + folder + "/index.html";
  if (!QFileInfo::exists(index)) return nullptr;
  const QString title = HelpWindowTitle();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isWindow() && w->windowTitle() == title && w != caller) {
      w->showNormal();
      w->raise();
      w->activateWindow();
      return nullptr;
    }
  }
  auto* help = new QWidget(nullptr, Qt::Window);
  help->setObjectName(QStringLiteral("helpWindow"));
  help->setAttribute(Qt::WA_DeleteOnClose);
  help->setWindowTitle(title);
  QIcon icon = caller ? caller->window()->windowIcon() : QIcon();
  if (icon.isNull()) icon = QApplication::windowIcon();
  help->setWindowIcon(icon);
  auto* layout = new QVBoxLayout(help);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(help);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* page = new CWebWnd(help);
  CHtmlViewEx* view = page->View();
  // Back to the page before a followed link (also Alt+Left).
  QAction* back = bar->addAction(help->style()->standardIcon(QStyle::SP_ArrowBack),
                                 QString::fromStdString(GetLangString("IDS_MainFrm_91")));
  back->setObjectName(QStringLiteral("helpBack"));
  back->setShortcut(QKeySequence::Back);
  back->setEnabled(false);
  QObject::connect(back, &QAction::triggered, view, &QTextBrowser::backward);
  QObject::connect(view, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  layout->addWidget(bar);
  layout->addWidget(page, 1);
  help->resize(900, 650);
  view->Navigate(QUrl::fromLocalFile(index).toString());
  if (caller) placement::ShowCentred(help, caller->window());
  else help->show();
  return help;
}
