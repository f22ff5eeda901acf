#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {
QPointer<QTranslator> g_translator;
bool g_localeSet = false;
QLocale g_locale;

QLocale LocaleOf(int locale) {
  switch (locale) {
    case 2052: return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    case 1028: return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    default: return QLocale(QLocale::English, QLocale::UnitedStates);
  }
}
}  // namespace

QLocale InterfaceLocale() { return g_localeSet ? g_locale : QLocale::system(); }

QString QtTranslationName(int locale) {
  switch (locale) {
    case 2052: return QStringLiteral("qtbase_zh_CN");
    case 1028: return QStringLiteral("qtbase_zh_TW");
    default: return QString();
  }
}

bool LoadQtTranslations(int locale) {
  g_locale = LocaleOf(locale);
  g_localeSet = true;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (g_translator) {
    QCoreApplication::removeTranslator(g_translator);
    delete g_translator.data();
  }
  const QString name = QtTranslationName(locale);
  if (name.isEmpty()) return false;
  auto* translator = new QTranslator(app);
  if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  g_translator = translator;
  return true;
}
