#pragma once
#include <QLocale>
#include <QString>

// Qt's own texts (the standard buttons OK, Yes, No, the file dialogs' Save
// As and Open ...) in the language the program runs in: the translations Qt
// ships for simplified (locale 2052) and traditional (1028) Chinese. Any
// other locale shows Qt's English texts. A second call replaces the first.
// Returns false when the locale has no translation or it is not installed.
bool LoadQtTranslations(int locale);
// The translation file stem for a locale ("qtbase_zh_CN"), or empty.
QString QtTranslationName(int locale);
// The locale of the language the program runs in, as the last call of
// LoadQtTranslations gave it: Chinese of China for 2052, of Taiwan for 1028,
// US English for any other; the system's locale before any call. The file
// dialogs write their file types, sizes and dates in it. The default QLocale
// is left as it is: the sorted lists of the windows order by it.
QLocale InterfaceLocale();
