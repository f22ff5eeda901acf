#include "CErrorHistoryDlg.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "CErrorDictionary.h"
#include "ParamWindowServices.h"
#include "TranslateDialog.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QString S(const std::string& s) { return QString::fromStdString(s); }

// The list's images: a red disc for a fault, a yellow triangle for a warning.
QIcon LevelIcon(bool warning) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (warning) {
    p.setBrush(QColor(255, 200, 0));
    p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 14), QPoint(1, 14)}));
  } else {
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(1, 1, 14, 14);
  }
  return QIcon(pm);
}

}  // namespace

// The history list over the page's displayed entries.
class CErrorHistoryModel : public QAbstractTableModel {
 public:
  CErrorHistoryModel(const std::vector<faulthistory::Entry>& rows, const CErrorDictionary& dict, QObject* parent)
      : QAbstractTableModel(parent), m_rows(rows), m_dict(dict), m_fault(LevelIcon(false)), m_warning(LevelIcon(true)) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 5; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const char* names[] = {"索引", "时间戳(s)", "故障码", "故障名称", "子故障名称"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5) return U(names[section]);
    return QVariant();
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (index.row() < 0 || index.row() >= rowCount()) return QVariant();
    const faulthistory::Entry& e = m_rows[static_cast<size_t>(index.row())];
    CGlbError f;
    const bool known = m_dict.FindFault16(e.Code(), f);
    if (role == Qt::DecorationRole && index.column() == 0) {
      if (known && (f.Level == 1 || f.Level == 2)) return m_fault;
      if (known && f.Level == 3) return m_warning;
      return QVariant();
    }
    if (role == Qt::TextAlignmentRole) return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return QVariant();
    switch (index.column()) {
      case 0: return S(faulthistory::IndexText(e));
      case 1: return S(faulthistory::TimeStampText(e));
      case 2: return S(faulthistory::CodeText(e, m_dict));
      case 3: return known ? S(f.MainName) : QString();
      case 4: return known ? S(f.SubName) : QString();
      default: return QVariant();
    }
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const std::vector<faulthistory::Entry>& m_rows;
  const CErrorDictionary& m_dict;
  QIcon m_fault, m_warning;
};

CErrorHistoryDlg::CErrorHistoryDlg(const FaultScreenContext& context, QWidget* parent)
    : TCard(parent), CDriveWindow(this), m_context(context), m_extended(faulthistory::IsExtendedModel(context.modelCode)) {
  // A page inside its owner, not a window of its own.
  setWindowFlags(Qt::Widget);
  SetControlId(this, kTemplateId);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  m_query = new QPushButton(U("查询"), this);
  SetControlId(m_query, 1022);
  m_clear = new QPushButton(U("清除"), this);
  SetControlId(m_clear, 1023);
  m_export = new QPushButton(U("导出"), this);
  SetControlId(m_export, 1024);
  m_filter = new QComboBox(this);
  SetControlId(m_filter, 6359);
  m_filter->addItems({U("故障&警告"), U("故障"), U("警告")});
  m_filter->setCurrentIndex(0);
  for (QWidget* w : std::initializer_list<QWidget*>{m_query, m_clear, m_export, m_filter}) bar->addWidget(w);
  bar->addStretch();
  layout->addLayout(bar);

  m_list = new QTableView(this);
  SetControlId(m_list, 6736);
  m_model = new CErrorHistoryModel(m_displayed, *m_context.dictionary, this);
  m_list->setModel(m_model);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->verticalHeader()->hide();
  m_list->setStyleSheet("QTableView { background: white; }");
  const int widths[] = {110, 100, 90, 200, 200};
  for (int c = 0; c < 5; ++c) m_list->setColumnWidth(c, widths[c]);
  // The last column takes the rest of the width, so no blank band is left.
  m_list->horizontalHeader()->setStretchLastSection(true);
  m_list->setMinimumHeight(200);
  layout->addWidget(m_list, 1);

  auto* lower = new QHBoxLayout;
  m_snapshot = new QTableWidget(this);
  SetControlId(m_snapshot, 6737);
  m_snapshot->setColumnCount(2);
  m_snapshot->setHorizontalHeaderLabels({U("功能码"), U("值")});
  m_snapshot->setColumnWidth(0, 170);
  m_snapshot->setColumnWidth(1, 90);
  m_snapshot->horizontalHeader()->setStretchLastSection(true);
  m_snapshot->verticalHeader()->hide();
  m_snapshot->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const std::vector<std::string> names = faulthistory::SnapshotNames(m_extended);
  m_snapshot->setRowCount(static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    m_snapshot->setItem(static_cast<int>(i), 0, new QTableWidgetItem(S(names[i])));
    auto* value = new QTableWidgetItem;
    value->setTextAlignment(Qt::AlignCenter);
    m_snapshot->setItem(static_cast<int>(i), 1, value);
  }
  m_snapshot->setMinimumWidth(290);
  lower->addWidget(m_snapshot);
  auto* box = new QGroupBox(U("所选故障详情"), this);
  auto* grid = new QGridLayout(box);
  const char* labels[] = {"原因", "检测方法", "解决方法"};
  QPlainTextEdit** edits[] = {&m_cause, &m_detection, &m_remedy};
  for (int i = 0; i < 3; ++i) {
    auto* e = new QPlainTextEdit(box);
    e->setReadOnly(true);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    SetControlId(e, 1009 + i);
    *edits[i] = e;
    grid->addWidget(new QLabel(U(labels[i]), box), i, 0, Qt::AlignTop);
    grid->addWidget(e, i, 1);
  }
  lower->addWidget(box, 1);
  layout->addLayout(lower, 1);

  connect(m_query, &QPushButton::clicked, this, &CErrorHistoryDlg::OnQuery);
  connect(m_clear, &QPushButton::clicked, this, &CErrorHistoryDlg::OnClear);
  connect(m_export, &QPushButton::clicked, this, &CErrorHistoryDlg::OnExport);
  connect(m_filter, &QComboBox::activated, this, &CErrorHistoryDlg::OnFilter);
  connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { OnSelect(current.row()); });
}

CErrorHistoryDlg::~CErrorHistoryDlg() = default;

void CErrorHistoryDlg::SetBusy(bool busy) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_query, m_clear, m_export}) w->setEnabled(!busy);
}

void CErrorHistoryDlg::OnQuery() {
  m_entries.clear();
  ApplyFilter();
  CInterfaceModbusRtu* drive = m_context.drive;
  auto read = std::make_shared<std::vector<faulthistory::Entry>>();
  SetBusy(true);
  RunDrive([drive, read](const Context& ctx) { *read = faulthistory::ReadHistory(drive, ctx.Thread()); },
           [this, read] {
             SetBusy(false);
             m_entries = std::move(*read);
             ApplyFilter();
           });
}

void CErrorHistoryDlg::OnFilter(int) { ApplyFilter(); }

void CErrorHistoryDlg::ApplyFilter() {
  m_displayed = faulthistory::Filter(m_entries, *m_context.dictionary, std::max(0, m_filter->currentIndex()));
  m_model->Reset();
  for (int r = 0; r < m_snapshot->rowCount(); ++r) m_snapshot->item(r, 1)->setText(QString());
  for (QPlainTextEdit* e : {m_cause, m_detection, m_remedy}) e->clear();
}

void CErrorHistoryDlg::OnSelect(int row) {
  if (row < 0 || row >= static_cast<int>(m_displayed.size())) return;
  const faulthistory::Entry& e = m_displayed[static_cast<size_t>(row)];
  for (QPlainTextEdit* edit : {m_cause, m_detection, m_remedy}) edit->clear();
  CGlbError f;
  if (m_context.dictionary->FindFault16(e.Code(), f)) {
    m_cause->setPlainText(S(f.Cause));
    m_detection->setPlainText(S(f.Detection));
    m_remedy->setPlainText(S(f.Remedy));
  }
  const std::vector<std::string> values = faulthistory::SnapshotValues(e, m_extended);
  for (size_t i = 0; i < values.size() && static_cast<int>(i) < m_snapshot->rowCount(); ++i)
    m_snapshot->item(static_cast<int>(i), 1)->setText(S(values[i]));
}

void CErrorHistoryDlg::OnClear() {
  CInterfaceModbusRtu* drive = m_context.drive;
  struct Clear {
    uint32_t value = 0;
    bool ok = false;
  };
  auto st = std::make_shared<Clear>();
  SetBusy(true);
  RunDrive([drive, st] { st->ok = faulthistory::ReadClearRegister(drive, st->value); },
           [this, drive, st] {
             const QString failed = U("通信失败，请检查连接是否正常");
             if (!st->ok) {
               SetBusy(false);
               Tell(failed);
               return;
             }
             // The buttons stay off while the question is open.
             QPointer<CErrorHistoryDlg> self(this);
             const bool yes = Ask(U("确认清除所有故障历史信息？点击“是”进行清除，否则点击“否”"));
             if (!self) return;
             if (!yes) {
               SetBusy(false);
               return;
             }
             // The unlock goes out only once the user has confirmed.
             RunDrive([drive, st] { st->ok = faulthistory::WriteClear(drive, st->value); },
                      [this, st, failed] {
                        SetBusy(false);
                        if (!st->ok) {
                          Tell(failed);
                          return;
                        }
                        m_entries.clear();
                        ApplyFilter();
                        Tell(U("故障历史清除完成"));
                      });
           });
}

void CErrorHistoryDlg::OnExport() {
  const QString path =
      ParamWindowServices::Instance().saveFile(this, QString(), QString(), "csv", U("CSV files (*.csv)"));
  if (path.isEmpty()) return;
  if (!faulthistory::WriteCsv(path.toStdString(), m_entries, *m_context.dictionary)) {
    Tell(U("无法写入文件：") + path);
    return;
  }
  Tell(U("故障历史导出完成！"));
}

