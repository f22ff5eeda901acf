#pragma once
#include <QString>
#include <string>

// Language texts of the parameter windows as QString, and printf-style "%s"
// arguments filled in order.
QString LangText(const std::string& text);
QString FillStrings(const QString& format, const QStringList& args);
