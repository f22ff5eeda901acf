#pragma once
#include <QTextBrowser>

// The page browser of the HTML pane. The address "app:" (exactly so) is the
// pages' own "do nothing" link: navigating to it keeps the current page.
class CHtmlViewEx : public QTextBrowser {
  Q_OBJECT
 public:
  explicit CHtmlViewEx(QWidget* parent = nullptr);

  // Shows the page at url (a file:// address of a help page, usually).
  void Navigate(const QString& url);
  // Decides before every navigation; true cancels it.
  static bool CancelsNavigation(const QString& url);
};
