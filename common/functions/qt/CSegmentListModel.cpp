#include "CSegmentListModel.h"

CSegmentListModel::CSegmentListModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)) {}

void CSegmentListModel::SetRowCount(int rows) {
  beginResetModel();
  m_rows = rows;
  endResetModel();
}

void CSegmentListModel::SetHeader(int column, const QString& text) {
  if (column < 0 || column >= m_headers.size()) return;
  m_headers[column] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void CSegmentListModel::Redraw() {
  if (m_rows > 0) emit dataChanged(index(0, 0), index(m_rows - 1, static_cast<int>(m_headers.size()) - 1));
}

int CSegmentListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }
int CSegmentListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant CSegmentListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole: return text ? text(index.row(), index.column()) : QString();
    case Qt::TextAlignmentRole: return Qt::AlignCenter;
    case Qt::BackgroundRole: return inRange && inRange(index.row()) ? highlight : QColor(Qt::white);
    case Qt::DecorationRole:
      if (index.column() == 0 && hasIcon && hasIcon(index.row())) return rowIcon;
      return {};
    default: return {};
  }
}

QVariant CSegmentListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
    return m_headers[section];
  return QAbstractTableModel::headerData(section, orientation, role);
}
