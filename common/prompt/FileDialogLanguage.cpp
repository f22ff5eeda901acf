#include "FileDialogLanguage.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QMimeType>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTreeView>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

// The languages a description may be tagged with for a locale, the closest
// first ("zh_CN", "zh_Hans_CN", "zh").
QStringList Tags(const QLocale& locale) {
  QStringList tags{locale.name()};
  for (QString tag : locale.uiLanguages()) {
    tag.replace('-', '_');
    if (!tags.contains(tag)) tags << tag;
  }
  return tags;
}

// The file kinds of the type column, asked by the file list's worker for
// each file it lists (the kinds of files are looked up once each).
class TypeNames : public QFileIconProvider {
 public:
  explicit TypeNames(const QLocale& locale) : m_locale(locale) {}
  QString type(const QFileInfo& info) const override {
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    QMutexLocker lock(&m_lock);
    auto it = m_names.constFind(mime.name());
    if (it == m_names.constEnd()) it = m_names.insert(mime.name(), FileDialogLanguage::TypeName(mime, m_locale));
    return *it;
  }

 private:
  const QLocale m_locale;
  mutable QMutex m_lock;
  mutable QHash<QString, QString> m_names;
};

// The size and date columns in the locale's forms.
class SizesAndDates : public QIdentityProxyModel {
 public:
  SizesAndDates(const QLocale& locale, QObject* parent) : QIdentityProxyModel(parent), m_locale(locale) {}
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == 1) return files->isDir(source) ? QString() : m_locale.formattedDataSize(files->size(source));
    const QDateTime when = files->lastModified(source);
    return when.isValid() ? m_locale.toString(when, QLocale::ShortFormat) : QIdentityProxyModel::data(index, role);
  }

 private:
  const QLocale m_locale;
};

// Keeps the kinds' provider for the dialog's list, which asks it till the
// list goes: made after the list, it is deleted after it.
class TypeNamesHolder : public QObject {
 public:
  TypeNamesHolder(const QLocale& locale, QObject* parent) : QObject(parent), names(locale) {}
  TypeNames names;
};

}  // namespace

QString FileDialogLanguage::TypeName(const QMimeType& type, const QLocale& locale) {
  const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                              QStringLiteral("mime/") + type.name() + QStringLiteral(".xml"));
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return type.comment();
  QHash<QString, QString> byTag;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("comment")) continue;
    const QString tag = xml.attributes().value(QStringLiteral("xml:lang")).toString();
    const QString text = xml.readElementText();
    if (!byTag.contains(tag)) byTag.insert(tag, text);
  }
  for (const QString& tag : Tags(locale))
    if (byTag.contains(tag)) return byTag.value(tag);
  if (locale.language() == QLocale::English && byTag.contains(QString())) return byTag.value(QString());
  return type.comment();
}

void FileDialogLanguage::Apply(QFileDialog& dialog, const QLocale& locale) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setLocale(locale);
  auto* holder = new TypeNamesHolder(locale, &dialog);
  dialog.setIconProvider(&holder->names);
  dialog.setProxyModel(new SizesAndDates(locale, &dialog));
  // Qt sizes the kind and date columns of its detailed list for short
  // English texts; they are widened to a text file's kind and a date with
  // two-digit month and day in the language (wider ones the user keeps).
  if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    const QFontMetrics metrics(list->font());
    const int margin = 2 * metrics.horizontalAdvance(QLatin1Char('w'));
    const QString kind = TypeName(QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")), locale);
    const QString date = locale.toString(QDateTime(QDate(2088, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    QHeaderView* head = list->header();
    head->resizeSection(2, std::max(head->sectionSize(2), metrics.horizontalAdvance(kind) + margin));
    head->resizeSection(3, std::max(head->sectionSize(3), metrics.horizontalAdvance(date) + margin));
  }
}
