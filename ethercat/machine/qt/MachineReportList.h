#pragma once
#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <vector>

// The report lists of the whole-machine windows: a table whose cells are
// asked for when shown (the rows stay with the window that owns them),
// full-row selection, grid lines, left-aligned columns of fixed widths.
class CMachineReportModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    QString header;
    int width;
  };
  using CellText = std::function<QString(int row, int column)>;

  CMachineReportModel(std::vector<Column> columns, CellText cell, QObject* parent = nullptr);

  // The list now has count rows (the item count of a virtual list).
  void SetItemCount(int count);
  const std::vector<Column>& Columns() const { return m_columns; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
  }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<Column> m_columns;
  CellText m_cell;
  int m_count = 0;
};

// A table view on the model with the report list's look.
QTableView* MakeReportList(CMachineReportModel* model, QWidget* parent, int controlId);
