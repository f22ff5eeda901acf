#pragma once
#include <QFileIconProvider>
#include <QStringList>
#include <QTreeWidget>

// Tree of the computer's drives and folders; a folder is listed when the
// user expands it, and the tree can open itself along a path.
class CDirTreeCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CDirTreeCtrl(QWidget* parent = nullptr);

  bool DisplayTree();
  bool SetSelPath(const QString& path);
  QString GetFullPath(QTreeWidgetItem* item) const;
  QString LastError() const { return m_error; }

  // The drives listed as root items (the file system roots unless set).
  void SetDrives(const QStringList& drives) { m_drives = drives; }
  QStringList Drives() const;

  static bool HasSubfolder(const QString& path);

 private:
  QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& path);
  void AddPlaceholder(QTreeWidgetItem* item);
  void ListFolder(QTreeWidgetItem* item, const QString& path);
  void OnExpanded(QTreeWidgetItem* item);
  void OnCollapsed(QTreeWidgetItem* item);
  static QString StripTrailingSeparator(const QString& path);

  QStringList m_drives;
  QString m_error;
  QFileIconProvider m_icons;
  bool m_listing = false;
};
