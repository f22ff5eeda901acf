#include "CHtmlViewEx.h"

CHtmlViewEx::CHtmlViewEx(QWidget* parent) : QTextBrowser(parent) {
  // Links come back through Navigate, so they pass the same check.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    Navigate(url.isRelative() ? source().resolved(url).toString() : url.toString());
  });
}

bool CHtmlViewEx::CancelsNavigation(const QString& url) { return url == QLatin1String("app:"); }

void CHtmlViewEx::Navigate(const QString& url) {
  if (CancelsNavigation(url)) return;
  setSource(QUrl(url));
}
