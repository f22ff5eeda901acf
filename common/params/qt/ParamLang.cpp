#include "ParamLang.h"

#include <QStringList>

QString LangText(const std::string& text) { return QString::fromStdString(text); }

QString FillStrings(const QString& format, const QStringList& args) {
  QString out;
  int next = 0;
  for (int i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += next < args.size() ? args[next] : QString();
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}
