#pragma once
#include <QAbstractTableModel>

class CParaDisplay;
class QWidget;

// The parameter list's model: row i is code i of the display list; every
// cell is built from the catalogue record when the view asks for it.
// Column 0 carries the tick box; column 3 (set value) is edited in place.
class CParaModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  CParaModel(CParaDisplay& display, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Column 3 with Qt::EditRole: a typed text, checked like a typed entry;
  // with Qt::UserRole: an option value chosen from the list.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // The display list changed: the row count is taken again.
  void Reset();
  // Repaint of all cells without a change of rows.
  void Refresh();

  // Where refused entries are reported.
  QWidget* m_promptOwner = nullptr;

 private:
  CParaDisplay& m_display;
  int m_rows = 0;
};
