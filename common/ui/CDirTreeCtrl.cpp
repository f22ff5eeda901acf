#include "CDirTreeCtrl.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "CSortStringArray.h"

CDirTreeCtrl::CDirTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  connect(this, &QTreeWidget::itemExpanded, this, &CDirTreeCtrl::OnExpanded);
  connect(this, &QTreeWidget::itemCollapsed, this, &CDirTreeCtrl::OnCollapsed);
}

QStringList CDirTreeCtrl::Drives() const {
  if (!m_drives.isEmpty()) return m_drives;
  QStringList out;
  for (const QFileInfo& fi : QDir::drives()) out << fi.absoluteFilePath();
  return out;
}

QString CDirTreeCtrl::StripTrailingSeparator(const QString& path) {
  if (path.size() > 1 && (path.endsWith('/') || path.endsWith('\\'))) return path.left(path.size() - 1);
  return path;
}

bool CDirTreeCtrl::DisplayTree() {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  clear();
  QStringList drives = Drives();
  if (drives.isEmpty()) {
    m_error = QStringLiteral("Error Getting Logical DriveStrings!");
    return false;
  }
  for (const QString& d : drives) {
    QTreeWidgetItem* item = AddItem(nullptr, d);
    if (item && HasSubfolder(d)) AddPlaceholder(item);
  }
  return true;
}

QTreeWidgetItem* CDirTreeCtrl::AddItem(QTreeWidgetItem* parent, const QString& path) {
  QFileInfo fi(path);
  if (!fi.exists()) {
    m_error = QStringLiteral("Error Gettting SystemFileInfo!");
    return nullptr;
  }
  QString p = StripTrailingSeparator(path);
  QString text = parent ? p.mid(p.lastIndexOf('/') + 1) : p;
  auto* item = new QTreeWidgetItem(QStringList{text});
  item->setIcon(0, m_icons.icon(fi));
  if (parent) parent->addChild(item);
  else addTopLevelItem(item);
  return item;
}

void CDirTreeCtrl::AddPlaceholder(QTreeWidgetItem* item) { item->addChild(new QTreeWidgetItem(QStringList{QString()})); }

bool CDirTreeCtrl::HasSubfolder(const QString& path) {
  QDir dir(path);
  return !dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

void CDirTreeCtrl::ListFolder(QTreeWidgetItem* item, const QString& path) {
  QDir dir(path);
  CSortStringArray folders;
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted))
    folders << dir.filePath(name);
  folders.Sort();
  setUpdatesEnabled(false);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  for (const QString& f : folders) {
    QTreeWidgetItem* child = AddItem(item, f);
    if (child && HasSubfolder(f)) AddPlaceholder(child);
  }
  QGuiApplication::restoreOverrideCursor();
  setUpdatesEnabled(true);
}

QString CDirTreeCtrl::GetFullPath(QTreeWidgetItem* item) const {
  QStringList parts;
  for (QTreeWidgetItem* i = item; i; i = i->parent()) parts.prepend(i->text(0));
  QString path;
  for (const QString& part : parts) {
    if (!path.isEmpty() && !path.endsWith('/')) path += '/';
    path += part;
  }
  return StripTrailingSeparator(path);
}

void CDirTreeCtrl::OnExpanded(QTreeWidgetItem* item) {
  if (m_listing) return;
  m_listing = true;
  qDeleteAll(item->takeChildren());
  ListFolder(item, GetFullPath(item));
  m_listing = false;
}

void CDirTreeCtrl::OnCollapsed(QTreeWidgetItem* item) {
  if (m_listing) return;
  qDeleteAll(item->takeChildren());
  AddPlaceholder(item);
}

bool CDirTreeCtrl::SetSelPath(const QString& rawPath) {
  QString path = QDir::fromNativeSeparators(rawPath);
  // The drive whose text starts the path (the longest one).
  QTreeWidgetItem* drive = nullptr;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* t = topLevelItem(i);
    if (path.startsWith(t->text(0), Qt::CaseInsensitive) && (!drive || t->text(0).size() > drive->text(0).size()))
      drive = t;
  }
  if (!drive) return false;
  const QStringList components = path.mid(drive->text(0).size()).toUpper().split('/', Qt::SkipEmptyParts);
  // Folder names compare without regard to case, as the drive's paths do.
  QString onDisk = drive->text(0);
  for (const QString& component : components) {
    QString match;
    for (const QString& name : QDir(onDisk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
      if (name.toUpper() == component) {
        match = name;
        break;
      }
    if (match.isEmpty()) return false;
    onDisk = QDir(onDisk).filePath(match);
  }
  if (!QFileInfo::exists(onDisk)) return false;

  setUpdatesEnabled(false);
  auto open = [this](QTreeWidgetItem* item) {
    if (item->isExpanded()) {
      item->setExpanded(false);  // collapsing resets its children to the placeholder
    }
    item->setExpanded(true);  // lists it anew
  };
  QTreeWidgetItem* current = drive;
  open(current);
  bool found = true;
  for (const QString& component : components) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < current->childCount(); ++i)
      if (current->child(i)->text(0).toUpper() == component) {
        next = current->child(i);
        break;
      }
    if (!next) {
      found = false;
      break;
    }
    open(next);
    current = next;
  }
  if (found) {
    setCurrentItem(current);
    scrollToItem(current);
  }
  setUpdatesEnabled(true);
  return found;
}
