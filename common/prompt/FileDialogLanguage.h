#pragma once
#include <QLocale>
#include <QString>

class QFileDialog;
class QMimeType;

// Qt's file dialog in the language of a locale: the type column names each
// file's kind in it ("纯文本文档", "文件夹"), the size and date columns write
// in its forms. Qt's own dialog takes the kinds from the default locale and
// sizes and dates from the system's, neither of which the programs change
// (the default locale orders their sorted lists). Qt's file dialog, not the
// desktop's: the desktop's dialog speaks the desktop's language.
class FileDialogLanguage {
 public:
  static void Apply(QFileDialog& dialog, const QLocale& locale);
  // The name of a MIME type in the locale's language, from the shared MIME
  // database's description of the type; Qt's name for it (the default
  // locale's) when the database has no description in that language.
  static QString TypeName(const QMimeType& type, const QLocale& locale);
};
