#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QStringList>
#include <functional>

// The owner-data list of a task table: it holds no rows of its own and asks
// its owner for each cell's text, each row's background and icon.
class CSegmentListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static inline const QColor kInRange{0, 183, 67};

  CSegmentListModel(QStringList headers, QObject* parent = nullptr);

  std::function<QString(int row, int column)> text;
  std::function<bool(int row)> inRange;
  std::function<bool(int row)> hasIcon;
  QIcon rowIcon;
  QColor highlight = kInRange;  // background of the rows inRange picks

  void SetRowCount(int rows);
  void SetHeader(int column, const QString& text);
  // Every cell asks again.
  void Redraw();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QStringList m_headers;
  int m_rows = 0;
};
