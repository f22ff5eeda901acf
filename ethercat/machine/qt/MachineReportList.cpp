#include "MachineReportList.h"

#include <QHeaderView>

#include "TranslateDialog.h"

CMachineReportModel::CMachineReportModel(std::vector<Column> columns, CellText cell, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_cell(std::move(cell)) {}

void CMachineReportModel::SetItemCount(int count) {
  beginResetModel();
  m_count = count;
  endResetModel();
}

QVariant CMachineReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_count) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return m_cell(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

QVariant CMachineReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return m_columns[static_cast<size_t>(section)].header;
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

QTableView* MakeReportList(CMachineReportModel* model, QWidget* parent, int controlId) {
  auto* view = new QTableView(parent);
  SetControlId(view, controlId);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setShowGrid(true);
  view->setWordWrap(false);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setStretchLastSection(false);
  view->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
  for (int c = 0; c < model->columnCount(); ++c) view->setColumnWidth(c, model->Columns()[static_cast<size_t>(c)].width);
  return view;
}
