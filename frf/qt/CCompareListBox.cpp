#include "CCompareListBox.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws the entry's colour bar between the check box and the name.
class ColourBarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QColor colour = index.data(CCompareListBox::kColourRole).value<QColor>();
    QStyledItemDelegate::paint(p, o, index);
    if (!colour.isValid()) return;
    const QRect r = option.rect;
    const int x = r.right() - 34;
    p->fillRect(QRect(x, r.top() + 4, 28, r.height() - 8), colour);
  }
};

}  // namespace

CCompareListBox::CCompareListBox(QWidget* parent) : QListWidget(parent) {
  setSortingEnabled(true);
  setItemDelegate(new ColourBarDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
}

int CCompareListBox::AddEntry(const QString& name) {
  auto* entry = new QListWidgetItem(name);
  entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
  entry->setCheckState(Qt::Unchecked);
  addItem(entry);  // sorted in
  return row(entry);
}

void CCompareListBox::SetEntryColour(int position, const QColor& colour) {
  if (QListWidgetItem* e = item(position)) e->setData(kColourRole, colour);
}

void CCompareListBox::SetEntryData(int position, void* data) {
  if (QListWidgetItem* e = item(position)) e->setData(kItemRole, QVariant::fromValue(data));
}

void* CCompareListBox::EntryData(const QListWidgetItem* entry) {
  return entry ? entry->data(kItemRole).value<void*>() : nullptr;
}
