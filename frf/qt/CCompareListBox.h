#pragma once
#include <QColor>
#include <QListWidget>

// The comparison list: sorted by name, a check box and a colour bar per
// entry; each entry carries its comparison item as item data.
class CCompareListBox : public QListWidget {
  Q_OBJECT
 public:
  static constexpr int kItemRole = Qt::UserRole;
  static constexpr int kColourRole = Qt::UserRole + 1;

  explicit CCompareListBox(QWidget* parent = nullptr);
  // Adds an unchecked entry in sorted place; returns its position.
  int AddEntry(const QString& name);
  void SetEntryColour(int position, const QColor& colour);
  void SetEntryData(int position, void* item);
  static void* EntryData(const QListWidgetItem* entry);
};
