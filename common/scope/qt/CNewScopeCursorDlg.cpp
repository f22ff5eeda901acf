#include "CNewScopeCursorDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "CVScope.h"
#include "LanguageTexts.h"
#include "TranslateDialog.h"

namespace {

QString Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", v);
  return QString::fromLatin1(buf);
}

}  // namespace

CNewScopeCursorDlg::CNewScopeCursorDlg(CVScope* plot, QWidget* parent) : QDialog(parent, Qt::Tool), m_plot(plot) {
  setObjectName("IDD_185");
  setWindowTitle(QString::fromUtf8("游标"));
  auto* box = new QGroupBox(QString::fromUtf8("游标类型"));
  m_vertical = new QRadioButton(QString::fromUtf8("垂直游标"));
  m_horizontal = new QRadioButton(QString::fromUtf8("水平游标"));
  auto* radios = new QHBoxLayout(box);
  radios->addWidget(m_vertical);
  radios->addWidget(m_horizontal);
  m_lock = new QCheckBox(QString::fromUtf8("固定A、B间距"));
  m_list = new QTableWidget;
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->verticalHeader()->hide();
  // Room for the time row and the four channels without scrolling.
  m_list->setMinimumHeight(m_list->horizontalHeader()->sizeHint().height() +
                           5 * m_list->verticalHeader()->defaultSectionSize() + 2 * m_list->frameWidth() +
                           m_list->horizontalScrollBar()->sizeHint().height());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(box);
  top->addWidget(m_lock);
  top->addStretch();
  layout->addLayout(top);
  layout->addWidget(m_list);
  layout->addWidget(buttons);
  resize(900, sizeHint().height());
  connect(buttons, &QDialogButtonBox::rejected, this, &CNewScopeCursorDlg::reject);
  connect(m_vertical, &QRadioButton::clicked, this, &CNewScopeCursorDlg::ShowTimeCursors);
  connect(m_horizontal, &QRadioButton::clicked, this, &CNewScopeCursorDlg::ShowValueCursors);
  connect(m_lock, &QCheckBox::clicked, this, &CNewScopeCursorDlg::OnLockDistance);
  TranslateDialog(this, 185);
  m_vertical->setChecked(true);
  ShowTimeCursors();
}

CNewScopeCursorDlg::~CNewScopeCursorDlg() = default;

void CNewScopeCursorDlg::Columns(const QStringList& titles, int firstWidth) {
  m_list->clear();
  m_list->setRowCount(0);
  m_list->setColumnCount(int(titles.size()));
  m_list->setHorizontalHeaderLabels(titles);
  // The name column keeps its width; the readouts share the rest of the table.
  QHeaderView* header = m_list->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Stretch);
  header->setSectionResizeMode(0, QHeaderView::Interactive);
  m_list->setColumnWidth(0, firstWidth);
}

void CNewScopeCursorDlg::ShowTimeCursors() {
  Columns({"", "A", "B", "B-A", QString::fromUtf8("有效值"), QString::fromUtf8("最小值"), QString::fromUtf8("最大值")},
          120);
  m_plot->m_cursorMode = 1;
  m_plot->ResetCursors();
  m_plot->update();
  FillTimeReadout();
}

void CNewScopeCursorDlg::ShowValueCursors() {
  Columns({"", "A", "B", "B-A"}, 160);
  m_plot->m_cursorMode = 2;
  m_plot->ResetCursors();
  m_plot->update();
  FillValueReadout();
}

void CNewScopeCursorDlg::OnRefresh() {
  if (m_vertical->isChecked() && !m_horizontal->isChecked())
    FillTimeReadout();
  else if (m_horizontal->isChecked() && !m_vertical->isChecked())
    FillValueReadout();
}

void CNewScopeCursorDlg::OnLockDistance() { m_plot->m_cursorLock = m_lock->isChecked() ? 1 : 0; }

static void AddRow(QTableWidget* list, const QStringList& cells) {
  const int r = list->rowCount();
  list->insertRow(r);
  for (int c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    list->setItem(r, c, item);
  }
}

void CNewScopeCursorDlg::FillTimeReadout() {
  m_list->setRowCount(0);
  int a, b;
  m_plot->GetCursorIndices(a, b);
  if (a < 0 || b < 0) return;
  const double dt = m_plot->m_samplePeriod;
  AddRow(m_list, {QString::fromStdString(GetLangString("IDS_NewScopeCursorDlg_1")), Number(dt * a), Number(dt * b),
                  Number(dt * (b - a)), "--", "--", "--"});
  const int lo = std::min(a, b), hi = std::max(a, b);
  for (const CChannel& ch : m_plot->m_ch) {
    if (ch.m_count <= 0) continue;
    const double va = ch.m_samples[size_t(a)], vb = ch.m_samples[size_t(b)];
    AddRow(m_list, {QString::fromStdString(ch.GetName()), Number(va), Number(vb), Number(vb - va),
                    Number(ch.GetRms(lo, hi)), Number(ch.GetMinValue(lo, hi)), Number(ch.GetMaxValue(lo, hi))});
  }
}

void CNewScopeCursorDlg::FillValueReadout() {
  m_list->setRowCount(0);
  for (const CChannel& ch : m_plot->m_ch) {
    if (ch.m_count <= 0) continue;
    double vb, va;
    m_plot->GetCursorValues(ch, vb, va);
    AddRow(m_list, {QString::fromStdString(ch.GetName()), Number(va), Number(vb), Number(vb - va)});
  }
}

// Cancel, the close box and the view's second press all end here: the
// cursors go off, the panel hides; the object stays for the next opening.
void CNewScopeCursorDlg::reject() {
  m_plot->m_cursorMode = 0;
  m_plot->ResetCursors();
  Finish();
  QDialog::reject();
}

void CNewScopeCursorDlg::closeEvent(QCloseEvent* event) {
  m_plot->m_cursorMode = 0;
  m_plot->ResetCursors();
  Finish();
  QDialog::closeEvent(event);
}

void CNewScopeCursorDlg::Finish() {
  m_plot->m_cursorLock = 0;
  m_lock->setChecked(false);
  m_plot->update();
  emit Closed();
}
