#include "HelpWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "CHtmlViewEx.h"
#include "CWebWnd.h"
#include "LanguageTexts.h"
#include "common/ini/ThreadLocale.h"

// The language text names the main program; the window names the program
// it opens in, as the message boxes' captions do.
QString HelpWindowTitle() {
  QString title = QString::fromStdString(GetLangString("IDS_MainFrm_35"));
  const QString program = QGuiApplication::applicationDisplayName();
  if (!program.isEmpty()) title.replace(QStringLiteral("Tarnwick"), program);
  return title;
}

QWidget* OpenHelpWindow(const QString& programFolder, const QWidget* caller) {
  QString folder;
  switch (tw::GetThreadLocale()) {
    case 2052:
    case 1028: folder = "Tessaline"; break;
    case 1033: folder = "Tessaline(En)"; break;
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
  auto* help = new CWebWnd(nullptr);
  help->setAttribute(Qt::WA_DeleteOnClose);
  help->setWindowTitle(title);
  help->resize(900, 650);
  help->View()->Navigate(QUrl::fromLocalFile(index).toString());
  help->show();
  return help;
}
