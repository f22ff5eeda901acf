#include "CNewScopeParDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "LanguageTexts.h"
#include "ScopeParamList.h"
#include "ScopeTexts.h"

namespace {
QString L(const char* key) { return QString::fromStdString(GetLangString(key)); }
QString Low32(int64_t v) { return QString::number(static_cast<int32_t>(v & 0xFFFFFFFF)); }
}  // namespace

CNewScopeParDlg::CNewScopeParDlg(ScopeDrive drive, std::vector<CDBPARAMETER> list, QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_drive(std::move(drive)), m_list(std::move(list)) {
  setWindowTitle(QString::fromUtf8("参数设置"));
  auto* outer = new QVBoxLayout(this);
  m_table = new QTableWidget(this);
  outer->addWidget(m_table);
  auto* buttons = new QHBoxLayout;
  m_all = new QCheckBox(QString::fromUtf8("全选"), this);
  auto* read = m_read = new QPushButton(QString::fromUtf8("读取参数"), this);
  auto* write = m_write = new QPushButton(QString::fromUtf8("写入参数"), this);
  auto* cancel = new QPushButton("Cancel", this);
  for (auto* b : {read, write, cancel}) b->setAutoDefault(false);
  buttons->addWidget(m_all);
  buttons->addStretch();
  buttons->addWidget(read);
  buttons->addWidget(write);
  buttons->addWidget(cancel);
  outer->addLayout(buttons);
  connect(read, &QPushButton::clicked, this, &CNewScopeParDlg::OnReadParams);
  connect(write, &QPushButton::clicked, this, &CNewScopeParDlg::OnWriteParams);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  connect(m_all, &QCheckBox::clicked, this, &CNewScopeParDlg::OnSelectAll);
  FillList();
  resize(640, 400);
}

CNewScopeParDlg::~CNewScopeParDlg() = default;

void CNewScopeParDlg::EnableButtons(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(m_read), static_cast<QWidget*>(m_write), static_cast<QWidget*>(m_all)})
    w->setEnabled(on);
}

void CNewScopeParDlg::RunExchange(std::function<ScopeParamOutcome(std::vector<CDBPARAMETER>&)> exchange,
                                  std::function<void(const ScopeParamOutcome&)> then) {
  struct Exchange {
    std::vector<CDBPARAMETER> list;
    ScopeParamOutcome out;
  };
  auto x = std::make_shared<Exchange>();
  x->list = m_list;
  m_busy = true;
  EnableButtons(false);
  RunDrive([x, exchange = std::move(exchange)] { x->out = exchange(x->list); },
           [this, x, then = std::move(then)] {
             m_busy = false;
             EnableButtons(true);
             m_list = std::move(x->list);
             then(x->out);
           });
}

void CNewScopeParDlg::FillList() {
  const char* heads[7] = {"IDS_NewScopeParDlg_1", "IDS_NewScopeParDlg_2", "IDS_NewScopeParDlg_3", "IDS_NewScopeParDlg_4",
                          "IDS_NewScopeParDlg_5", "IDS_NewScopeParDlg_6", "IDS_NewScopeParDlg_7"};
  const int widths[7] = {70, 160, 60, 60, 70, 62, 65};
  m_table->setColumnCount(7);
  QStringList labels;
  for (const char* h : heads) labels << L(h);
  m_table->setHorizontalHeaderLabels(labels);
  for (int c = 0; c < 7; ++c) m_table->setColumnWidth(c, widths[c]);
  m_table->setRowCount(static_cast<int>(m_list.size()));
  m_table->verticalHeader()->hide();
  for (size_t i = 0; i < m_list.size(); ++i) {
    const CDBPARAMETER& p = m_list[i];
    const int r = static_cast<int>(i);
    auto* code = new QTableWidgetItem(QString::fromStdString(p.NUM));
    code->setFlags((code->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    code->setCheckState(Qt::Unchecked);
    m_table->setItem(r, 0, code);
    const QString cells[7] = {{}, QString::fromStdString(p.Name), QString::fromStdString(ScopeParamValueText(p)),
                              Low32(p.DefaultValue), QString::fromStdString(p.Unit), Low32(p.Min), Low32(p.Max)};
    for (int c = 1; c < 7; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setTextAlignment(c == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
      // Only the value column is edited, and not for read-only parameters.
      if (c != 2 || p.RW == 2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      m_table->setItem(r, c, item);
    }
  }
}

std::vector<bool> CNewScopeParDlg::Ticked() const {
  std::vector<bool> t;
  for (int r = 0; r < m_table->rowCount(); ++r) t.push_back(m_table->item(r, 0)->checkState() == Qt::Checked);
  return t;
}

void CNewScopeParDlg::TellKey(const char* textKey, const char* captionKey, const QString& arg) {
  QString text = L(textKey);
  if (!arg.isEmpty()) text = QString::fromStdString(FormatLangText(GetLangString(textKey), {arg.toStdString()}));
  Tell(text, L(captionKey));
}

void CNewScopeParDlg::OnReadParams() {
  if (m_busy) return;
  if (!m_drive.connected()) return TellKey("IDS_NewScopeParDlg_8", "IDS_NewScopeParDlg_9");
  const std::vector<bool> ticked = Ticked();
  const ScopeDrive drive = m_drive;
  RunExchange([drive, ticked](std::vector<CDBPARAMETER>& list) { return ReadScopeParams(drive, list, ticked); },
              [this, ticked](const ScopeParamOutcome& out) {
                for (size_t g = 0; g < m_list.size() && g < ticked.size(); ++g)
                  if (ticked[g] && (out.failedRow < 0 || static_cast<int>(g) < out.failedRow))
                    m_table->item(static_cast<int>(g), 2)->setText(Low32(m_list[g].CurValue));
                if (ClosePending()) return;
                if (out.failedRow >= 0) return TellKey("IDS_NewScopeParDlg_10", "IDS_NewScopeParDlg_11");
                if (out.done > 0) TellKey("IDS_NewScopeParDlg_14", "IDS_NewScopeParDlg_15");
                else TellKey("IDS_NewScopeParDlg_12", "IDS_NewScopeParDlg_13");
              });
}

void CNewScopeParDlg::OnWriteParams() {
  if (m_busy) return;
  if (!m_drive.connected()) return TellKey("IDS_NewScopeParDlg_16", "IDS_NewScopeParDlg_17");
  std::vector<std::string> cells;
  for (int r = 0; r < m_table->rowCount(); ++r) cells.push_back(m_table->item(r, 2)->text().toStdString());
  const std::vector<bool> ticked = Ticked();
  const ScopeDrive drive = m_drive;
  RunExchange(
      [drive, ticked, cells](std::vector<CDBPARAMETER>& list) { return WriteScopeParams(drive, list, ticked, cells); },
      [this](const ScopeParamOutcome& out) {
        if (ClosePending()) return;
        if (out.refusedRow >= 0)
          return TellKey("IDS_NewScopeParDlg_24", "IDS_NewScopeParDlg_19", m_table->item(out.refusedRow, 2)->text());
        if (out.failedRow >= 0) return TellKey("IDS_NewScopeParDlg_18", "IDS_NewScopeParDlg_19");
        if (out.done > 0) TellKey("IDS_NewScopeParDlg_22", "IDS_NewScopeParDlg_23");
        else TellKey("IDS_NewScopeParDlg_20", "IDS_NewScopeParDlg_21");
      });
}

void CNewScopeParDlg::OnSelectAll(bool ticked) {
  for (int r = 0; r < m_table->rowCount(); ++r) m_table->item(r, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool CNewScopeParDlg::ClosePending() {
  if (!m_closeAfterWork) return false;
  m_closeAfterWork = false;
  close();
  return true;
}

void CNewScopeParDlg::closeEvent(QCloseEvent* event) {
  if (m_busy) {
    // A read or write is under way: the panel closes when it has returned.
    m_closeAfterWork = true;
    event->ignore();
    return;
  }
  emit ScopeParamsClosed(m_list);
  QDialog::closeEvent(event);
}

void CNewScopeParDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}
