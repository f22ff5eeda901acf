#include "HelpWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

#include "CHtmlViewEx.h"
#include "CWebWnd.h"
#include "LanguageTexts.h"
#include "common/ini/ThreadLocale.h"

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
  const QString title = QString::fromStdString(GetLangString("IDS_MainFrm_35"));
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
