#include "CMonitorChildDialog.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include "CNumberText.h"
#include "CSysParam.h"
#include "LanguageTexts.h"
#include "ParamLang.h"
#include "TranslateDialog.h"
#include "ValueTextWatch.h"

// The table of the monitor page over the page's display list.
class CMonitorModel : public QAbstractTableModel {
 public:
  CMonitorModel(CParaDisplay& display, CSysParam& sys, QObject* parent)
      : QAbstractTableModel(parent), m_display(display), m_sys(sys) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : m_rows;
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 5; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    switch (section) {
      case 1: return QString::fromUtf8("通信地址");
      case 2: return LangText(GetLangString("IDS_ParaView_3"));
      case 3: return QString::fromUtf8("当前值");
      case 4: return LangText(GetLangString("IDS_ParaView_6"));
      default: return QString();
    }
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const int row = index.row();
    if (row < 0 || row >= m_rows) return QVariant();
    if (role == Qt::BackgroundRole) return row % 2 ? QColor(224, 239, 239) : QColor(182, 218, 218);
    if (role == Qt::TextAlignmentRole)
      return index.column() == 2 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return QVariant();
    CDBPARAMETER p;
    if (!m_sys.FindParameter(m_display.CodeAt(row), p)) return QVariant();
    switch (index.column()) {
      case 1: return QString::fromStdString(p.NUM);
      case 2: return QString::fromStdString(p.Name);
      case 3: return QString::fromStdString(p.ValueText);
      case 4: return QString::fromStdString(m_display.UnitText(p));
      default: return QVariant();
    }
  }
  void Reset() {
    beginResetModel();
    m_rows = m_display.RowCount();
    endResetModel();
  }
  void Refresh() {
    if (m_rows > 0) emit dataChanged(index(0, 0), index(m_rows - 1, 4), {Qt::DisplayRole});
  }

 private:
  CParaDisplay& m_display;
  CSysParam& m_sys;
  int m_rows = 0;
};

CMonitorChildDialog::CMonitorChildDialog(CSysParam& sys, QWidget* parent)
    : TCard(parent), CDriveWindow(this), m_sys(sys), m_display(sys), m_watched(std::make_shared<WatchedCodes>()) {
  SetControlId(this, kTemplateId);
  // Every monitoring parameter is shown, whatever its access level.
  m_display.SetAccessLevel(2);
  resize(760, 360);
  m_tree = new QTreeWidget(this);
  SetControlId(m_tree, 6839);
  m_tree->setHeaderHidden(true);
  m_table = new QTableView(this);
  SetControlId(m_table, 6695);
  m_model = new CMonitorModel(m_display, m_sys, this);
  m_table->setModel(m_model);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setShowGrid(true);
  m_table->verticalHeader()->hide();
  m_table->verticalHeader()->setDefaultSectionSize(22);
  const int widths[5] = {25, 90, 200, 135, 120};
  for (int c = 0; c < 5; ++c) m_table->setColumnWidth(c, widths[c]);
  connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ReportVisibleRows(); });
  connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CMonitorChildDialog::OnTreeSelection);
  m_timer = new QTimer(this);
  m_timer->setInterval(kRepaintMs);
  connect(m_timer, &QTimer::timeout, this, &CMonitorChildDialog::OnTimer);
  OnInitDialog();
}

// The queue, released with the page, ends the pass.
CMonitorChildDialog::~CMonitorChildDialog() = default;

void CMonitorChildDialog::OnInitDialog() {
  m_tree->clear();
  m_root = new QTreeWidgetItem(m_tree, QStringList(QString::fromUtf8("显示参数")));
  for (const CGroupsVal& g : m_sys.GetGroups()) {
    if (textutil::EqualsNoCase(g.GroupNO, kMonitorGroup)) {
      m_root->setData(0, Qt::UserRole, QString::fromStdString(g.GroupNO));
      AddSubgroups(m_root, g.GroupNO);
      break;
    }
  }
  m_root->setExpanded(true);
  ShowGroup(kMonitorGroup);
  m_timer->start();
}

void CMonitorChildDialog::AddSubgroups(QTreeWidgetItem* item, const std::string& group) {
  for (const CGroupsVal& g : m_display.SubGroups(group)) {
    auto* child = new QTreeWidgetItem(item, QStringList(QString::fromStdString(g.GroupName)));
    child->setData(0, Qt::UserRole, QString::fromStdString(g.GroupNO));
    AddSubgroups(child, g.GroupNO);
  }
}

void CMonitorChildDialog::OnTreeSelection() {
  const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  if (m_bold) {
    QFont f = m_bold->font(0);
    f.setBold(false);
    m_bold->setFont(0, f);
  }
  QFont f = item->font(0);
  f.setBold(true);
  item->setFont(0, f);
  m_bold = item;
  const QVariant group = item->data(0, Qt::UserRole);
  if (group.isValid()) ShowGroup(group.toString().toStdString());
}

void CMonitorChildDialog::ShowGroup(const std::string& group) {
  m_display.ShowGroup(group);
  m_model->Reset();
  ReportVisibleRows();
}

void CMonitorChildDialog::ReportVisibleRows() {
  const int rowHeight = std::max(1, m_table->verticalHeader()->defaultSectionSize());
  const int top = std::max(0, m_table->rowAt(0));
  m_display.SetVisibleRows(top, std::max(1, m_table->viewport()->height() / rowHeight));
  m_watched->Set(m_display.VisibleRefreshCodes());
}

void CMonitorChildDialog::OnSize(int, int width, int height) {
  if (!m_tree) return;
  if (width <= 0 || height <= 0) {
    width = this->width();
    height = this->height();
  }
  const int treeWidth = std::max(120, width / 4);
  m_tree->setGeometry(0, 0, treeWidth, height);
  m_table->setGeometry(treeWidth + 1, 0, std::max(0, width - treeWidth - 1), height);
  ReportVisibleRows();
}

void CMonitorChildDialog::OnTimer() {
  if (m_sys.m_nConnected.load()) m_model->Refresh();
}

void CMonitorChildDialog::showEvent(QShowEvent* event) {
  TCard::showEvent(event);
  ReportVisibleRows();
  StartWatching();
}

void CMonitorChildDialog::hideEvent(QHideEvent* event) {
  m_polling = false;
  StopWatch();
  TCard::hideEvent(event);
}

void CMonitorChildDialog::StartWatching() {
  if (m_polling) return;
  m_polling = true;
  // Disconnected, the pass reads nothing and the table keeps its last texts.
  StartWatch(ValueTextPass(m_watched, &m_sys, m_display.m_readPauseMs.load()), {}, kPassRestMs);
}
