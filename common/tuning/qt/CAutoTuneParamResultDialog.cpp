#include "CAutoTuneParamResultDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "CControlServices.h"
#include "CFuncodeLedCtrl.h"
#include "CHtmlViewEx.h"
#include "CWebWnd.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
constexpr int kGroupRole = Qt::UserRole + 1;
}  // namespace

CAutoTuneParamResultDialog::CAutoTuneParamResultDialog(const TuneDrive& drive, const std::string& iniPath,
                                                       QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_drive(drive) {
  setWindowTitle(U("自调整结果"));
  m_table.Load(iniPath);
  auto* top = new QHBoxLayout(this);
  m_groups = new QListWidget(this);
  m_groups->setSortingEnabled(true);
  m_groups->setMaximumWidth(140);
  top->addWidget(m_groups);
  auto* right = new QVBoxLayout;
  m_list = new QTableWidget(0, 6, this);
  m_list->setHorizontalHeaderLabels({QString(), U("功能码"), U("手动值"), U("自调整值"), U("原始值"), U("单位")});
  const int widths[] = {30, 180, 90, 90, 90, 60};
  for (int i = 0; i < 6; ++i) m_list->setColumnWidth(i, widths[i]);
  m_list->verticalHeader()->hide();
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  right->addWidget(m_list, 1);
  m_editorHost = new QWidget(this);
  m_editorHost->setMinimumHeight(90);
  // The editor takes the room its digits need, whatever the host's size
  // when a row is clicked (before the first layout it has none yet).
  auto* editorLayout = new QHBoxLayout(m_editorHost);
  editorLayout->setContentsMargins(0, 10, 0, 0);
  editorLayout->addStretch(1);
  right->addWidget(m_editorHost);
  top->addLayout(right, 1);
  m_help = new CWebWnd(this, 6929);
  m_help->setMinimumWidth(260);
  top->addWidget(m_help);
  resize(1060, 440);

  auto* all = new QListWidgetItem(U("ALL"));
  all->setData(kGroupRole, -1);
  m_groups->addItem(all);
  for (size_t i = 0; i < m_table.groups.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(m_table.groups[i].name));
    item->setData(kGroupRole, static_cast<int>(i));
    m_groups->addItem(item);
  }
  m_groups->setCurrentRow(0);
  connect(m_groups, &QListWidget::currentRowChanged, this, [this] { OnGroupSelected(); });
  connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int) { OnRowClicked(row); });
  OnGroupSelected();
}

void CAutoTuneParamResultDialog::OnGroupSelected() {
  QListWidgetItem* item = m_groups->currentItem();
  m_rows = m_table.Rows(item ? item->data(kGroupRole).toInt() : -1, m_drive);
  Redraw();
  if (!m_rows.empty()) {
    m_list->selectRow(0);
    OnRowClicked(0);
  }
}

void CAutoTuneParamResultDialog::Redraw() {
  m_list->setRowCount(static_cast<int>(m_rows.size()));
  for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
    const TuneResultItem& it = *m_rows[static_cast<size_t>(r)];
    CDBPARAMETER rec;
    CControlServices::Instance().FindParameter(it.code, rec);
    const QString texts[] = {QString::asprintf("%03d", r + 1),
                             U("[%1]%2").arg(QString::fromStdString(it.code), QString::fromStdString(rec.Name)),
                             QString::fromStdString(it.manual), QString::fromStdString(it.autoTuned),
                             QString::fromStdString(it.before), QString::fromStdString(rec.GetUnitName())};
    for (int c = 0; c < 6; ++c) {
      auto* cell = new QTableWidgetItem(texts[c]);
      if (c > 0) cell->setTextAlignment(Qt::AlignCenter);
      const bool manualDiffers = QString::compare(QString::fromStdString(it.manual),
                                                  QString::fromStdString(it.autoTuned), Qt::CaseInsensitive) != 0;
      if (c == 2)
        cell->setBackground(manualDiffers ? QColor(168, 168, 168) : QColor(255, 255, 255));
      else
        cell->setBackground(r % 2 ? QColor(200, 240, 240) : QColor(228, 250, 245));
      m_list->setItem(r, c, cell);
    }
  }
}

void CAutoTuneParamResultDialog::OnRowClicked(int row) {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  const CControlServices& services = CControlServices::Instance();
  const std::string code = m_rows[static_cast<size_t>(row)]->code;
  m_help->View()->Navigate(QString::fromStdString(services.GetHelpPageUrl(code)));
  // The editor shown takes no more steps; a step of it already queued
  // completes before the new editor comes up.
  if (m_editor) m_editor->setEnabled(false);
  const unsigned click = ++m_clicks;
  CDBPARAMETER rec;
  const int address = services.FindParameter(code, rec) ? rec.Address : 0;
  auto read = std::make_shared<long long>(-1);
  RunDrive(
      [read, address] {
        uint32_t v = 0;
        if (address != 0 && CFuncodeLedCtrl::ReadDrive(address, v, 10)) *read = v;
      },
      [this, read, click, code] { PutUpEditor(click, code, *read); });
}

void CAutoTuneParamResultDialog::PutUpEditor(unsigned click, const std::string& code, long long value) {
  if (click != m_clicks) return;  // a later click's editor follows
  if (m_editor && m_editor->Busy()) {
    // A step of the editor shown went on the queue after this row's read
    // (behind its self-adjust question): it completes first, its value
    // reaching the table.
    RunDrive([] {}, [this, click, code, value] { PutUpEditor(click, code, value); });
    return;
  }
  delete m_editor;
  m_editor = new CFuncodeLedCtrl(m_editorHost);
  m_editor->m_listener = this;
  m_editor->SetPost([this](std::function<void()> work, std::function<void()> then) {
    RunDrive(std::move(work), std::move(then));
  });
  // The default when the read failed.
  m_editor->SetFunctionCode(code, false);
  if (value >= 0) m_editor->ShowValue(static_cast<int>(value));
  static_cast<QHBoxLayout*>(m_editorHost->layout())->insertWidget(0, m_editor, 0, Qt::AlignLeft | Qt::AlignTop);
  m_editorHost->layout()->activate();
  m_editor->EnsureChildren();
  m_editor->show();
}

int CAutoTuneParamResultDialog::OnValueChanged(const std::string& code, int32_t raw) {
  CDBPARAMETER rec;
  if (!CControlServices::Instance().FindParameter(code, rec)) return 1;
  m_table.SetManual(code, rec.RawToDisplayText(raw));
  Redraw();
  return 1;
}
