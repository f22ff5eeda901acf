#include "CMotorParamDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QStyle>
#include <algorithm>
#include <memory>

#include "AppIcons.h"
#include "CMotorListCtrl.h"
#include "CMotorSetupWizardDialog.h"
#include "CThread.h"
#include "EmergencyStopReach.h"
#include "MotorFile.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

const char* const kStopState = "操作失败，可能原因：需停机状态设定；设备通信失败。";
const char* const kRestart = "电机参数写入成功，重新上电后生效，点击“是”重新上电，否则点击“否”";

}  // namespace

CMotorParamDlg::CMotorParamDlg(const MotorWindowContext& context, QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_c(context) {
  setWindowTitle(U("电机参数设置"));
  setObjectName(m_c.form.kind == MotorDialogKind::kLinear ? "6803" : "6802");
  auto* top = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto button = [&](int id, const char* text, const char* icon) {
    auto* b = new QPushButton(appicons::Icon(U(icon)), U(text), this);
    b->setIconSize(QSize(24, 24));
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    m_buttons[id] = b;
    bar->addWidget(b);
    return b;
  };
  if (m_c.form.kind == MotorDialogKind::kLinear)
    connect(button(kWizardId, "电机安装", "motor-setup"), &QPushButton::clicked, this, &CMotorParamDlg::OnMotorSetup);
  connect(button(kOpenId, "打开文件", "open-recipe"), &QPushButton::clicked, this, &CMotorParamDlg::OnOpen);
  connect(button(kSaveId, "保存文件", "save-recipe"), &QPushButton::clicked, this, &CMotorParamDlg::OnSave);
  connect(button(kUploadId, "上传勾选项", "read"), &QPushButton::clicked, this, &CMotorParamDlg::OnUpload);
  connect(button(kDownloadId, "下载勾选项", "write"), &QPushButton::clicked, this, &CMotorParamDlg::OnDownload);
  bar->addStretch(1);
  top->addLayout(bar);
  m_selectAll = new QCheckBox(U("全选"), this);
  m_selectAll->setObjectName(QString::number(kSelectAllId));
  connect(m_selectAll, &QCheckBox::clicked, this, &CMotorParamDlg::OnSelectAll);
  top->addWidget(m_selectAll);
  m_list = new CMotorListCtrl(this);
  m_list->setObjectName(QString::number(kListId));
  top->addWidget(m_list, 1);
  OnInitDialog();
  // The window is as wide as the table's columns with its frame and
  // vertical scroll bar, so no column hides behind a horizontal scroll.
  int columns = 0;
  for (int c = 0; c < m_list->columnCount(); ++c) columns += m_list->columnWidth(c);
  const QMargins margins = top->contentsMargins();
  const int table = columns + 2 * m_list->frameWidth() + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
  resize(std::max(880, table + margins.left() + margins.right()), 470);
}

CMotorParamDlg::~CMotorParamDlg() {
  // A transfer still running ends at its next row.
  Commands().Interrupt();
}

std::string CMotorParamDlg::Lang(const std::string& key) const { return m_c.lang ? m_c.lang(key) : key; }

QPushButton* CMotorParamDlg::Button(int id) const {
  auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

void CMotorParamDlg::OnInitDialog() {
  m_rows = m_c.link.catalogue ? motor::BuildMotorRows(*m_c.link.catalogue, m_c.form) : MotorParamRows{};
  m_list->setColumnCount(7);
  m_list->setHorizontalHeaderLabels({"", U("通信地址"), Q(Lang("IDS_ParaView_3")), U("设定值"),
                                     Q(Lang("IDS_ParaView_5")), Q(Lang("IDS_ParaView_6")), U("取值范围")});
  const int widths[] = {30, 90, 200, 150, 135, 60, 200};
  for (int c = 0; c < 7; ++c) m_list->setColumnWidth(c, widths[c]);
  m_list->horizontalHeader()->setStretchLastSection(true);
  m_list->verticalHeader()->hide();
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->setStyleSheet("QTableWidget { background: white; }");
  m_list->SetOwner(this);
  connect(m_list, &QTableWidget::cellClicked, this, &CMotorParamDlg::OnListClick);
  const bool connected = m_c.link.Connected();
  Button(kUploadId)->setEnabled(connected);
  Button(kDownloadId)->setEnabled(connected);
  Refresh();
}

void CMotorParamDlg::Refresh() {
  m_list->setRowCount(static_cast<int>(m_rows.size()));
  for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
    const MotorParamRow& row = m_rows[static_cast<size_t>(r)];
    CDBPARAMETER p;
    const bool known = m_c.link.Find(row.code, p);
    // A value not read yet shows as none rather than as a zero.
    const QString value = !known ? QString() : row.held ? Q(p.RawToDisplayText(row.value)) : QStringLiteral("--");
    const QString def = known ? Q(p.RawToDisplayText(p.DefaultValue)) : QString();
    const QString texts[7] = {QString(),
                              Q(row.code),
                              known ? Q(p.Name) : QString(),
                              value,
                              def,
                              known ? Q(p.GetUnitName()) : QString(),
                              known ? Q("[" + p.FormatValue(p.RawToValue(p.Min)) + ", " +
                                        p.FormatValue(p.RawToValue(p.Max)) + "]")
                                    : QString()};
    for (int c = 0; c < 7; ++c) {
      QTableWidgetItem* item = m_list->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_list->setItem(r, c, item);
      }
      item->setText(texts[c]);
      item->setTextAlignment(c == 2 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
      item->setForeground(Qt::black);
      item->setBackground(c == 3 && value != def ? QColor(168, 168, 168) : QColor(Qt::white));
    }
    m_list->item(r, 0)->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
  }
  m_list->viewport()->update();
}

void CMotorParamDlg::RowsChanged() {
  if (m_c.form.rowsInCatalogue && m_c.link.catalogue) motor::StoreMotorRows(*m_c.link.catalogue, m_rows);
  // The select-all box shows whether every row is ticked (a file that
  // replaced the rows leaves them all unticked).
  const bool all = !m_rows.empty() && std::all_of(m_rows.begin(), m_rows.end(), [](const MotorParamRow& r) { return r.checked; });
  if (m_selectAll && m_selectAll->isChecked() != all) m_selectAll->setChecked(all);
  Refresh();
}

void CMotorParamDlg::SetParamValue(unsigned row, int64_t raw) {
  if (row >= m_rows.size()) return;
  m_rows[row].value = raw;
  m_rows[row].checked = true;
  m_rows[row].held = true;
  RowsChanged();
}

void CMotorParamDlg::OnListClick(int row, int column) {
  if (column != 0 || row < 0 || row >= static_cast<int>(m_rows.size())) return;
  m_rows[static_cast<size_t>(row)].checked = !m_rows[static_cast<size_t>(row)].checked;
  RowsChanged();
}

void CMotorParamDlg::OnSelectAll() {
  for (MotorParamRow& r : m_rows) r.checked = m_selectAll->isChecked();
  RowsChanged();
}

void CMotorParamDlg::OnOpen() {
  const QString path = MotorFileChooser::Instance().open(this, U("打开电机配方"), Q(m_c.folder),
                                                          motorqt::QtFilter(m_c.form.filter));
  if (path.isEmpty()) return;
  std::string text, why;
  if (!motor::LoadTextFile(path.toStdString(), text, 1 << 20, &why)) {
    Tell(Q(why));
    return;
  }
  // A refused file (it may be cut short, or gives a code twice) changes nothing.
  const motor::MotorFileContent content = motor::ParseMotorFile(text, path.toStdString());
  if (!content.refused.empty()) {
    Tell(Q(content.refused));
    return;
  }
  std::vector<std::string> notNumbers, unknown;
  motor::ApplyMotorFile(m_c.link, content, m_c.form.openRule, m_rows, &notNumbers, &unknown);
  RowsChanged();
  // The rest of the file is taken; every row that changed nothing is named,
  // in one message.
  std::string refused;
  auto list = [&](const char* why, const std::vector<std::string>& codes) {
    if (codes.empty()) return;
    refused += (refused.empty() ? "" : "\n\n") + std::string(why);
    for (const std::string& c : codes) refused += "\n" + c;
  };
  list("以下参数的代码或数值过长，已跳过：", content.overlong);
  list("以下参数的数值不是数字，已跳过：", notNumbers);
  list("以下参数代码不在列表中，已跳过：", unknown);
  if (!content.withoutValue.empty()) list("文件末尾的参数没有数值，已跳过：", {content.withoutValue});
  if (!refused.empty()) Tell(refused);
}

void CMotorParamDlg::OnSave() {
  const QString path = MotorFileChooser::Instance().save(this, U("电机配方保存"), Q(m_c.folder), QString(),
                                                          Q(m_c.form.defaultExtension),
                                                          motorqt::QtFilter(m_c.form.filter));
  if (path.isEmpty()) return;
  if (!motor::SaveTextFile(path.toStdString(), motor::FormatMotorFile(m_c.link, m_rows)))
    Tell(U("保存文件失败：") + path);
}

void CMotorParamDlg::Run(std::function<void(CThread*)> work, std::function<void()> then) {
  m_busy = true;
  setEnabled(false);
  RunDrive([work = std::move(work)](const Context& ctx) { work(ctx.Thread()); },
           [this, then = std::move(then)] {
             m_busy = false;
             setEnabled(true);
             if (then) then();
           });
}

void CMotorParamDlg::OnUpload() {
  if (m_busy) return;
  if (!m_c.link.Connected()) {
    Tell(Q(Lang("IDS_MtDlg_36")), Q(Lang("IDS_MtDlg_37")));
    return;
  }
  auto rows = std::make_shared<MotorParamRows>(m_rows);
  auto r = std::make_shared<motor::TransferResult>();
  const MotorLink link = m_c.link;
  const bool prepares = m_c.form.uploadPrepares;
  Run([rows, r, link, prepares](CThread* w) { *r = motor::UploadMotorRows(link, *rows, prepares, w); },
      [this, rows, r] {
        m_rows = *rows;  // rows read before a failure keep their new values
        if (m_c.form.rowsInCatalogue && m_c.link.catalogue) motor::StoreMotorRows(*m_c.link.catalogue, m_rows);
        ShowUploadResult(*r);
      });
}

void CMotorParamDlg::ShowUploadResult(const motor::TransferResult& r) {
  using motor::TransferCode;
  switch (r.code) {
    case TransferCode::kNotConnected: Tell(Q(Lang("IDS_MtDlg_36")), Q(Lang("IDS_MtDlg_37"))); return;
    case TransferCode::kUnlockFailed: Tell(Lang("IDS_MtDlg_66")); return;
    case TransferCode::kPrepareFailed: Tell(U(kStopState)); return;
    case TransferCode::kRowFailed: Tell(Q(Lang("IDS_MtDlg_40")), Q(Lang("IDS_MtDlg_41"))); return;
    case TransferCode::kNothing: Tell(Q(Lang("IDS_MtDlg_42")), Q(Lang("IDS_MtDlg_43"))); return;
    default: break;
  }
  Refresh();
  if (m_c.form.kind == MotorDialogKind::kRotary)
    Tell(Q(Lang("IDS_MtDlg_44")), Q(Lang("IDS_MtDlg_45")));
  else
    Tell(U("上传成功"));
}

void CMotorParamDlg::ShowRefused(const std::vector<std::string>& refused) {
  std::string text = "以下参数的值超出设定范围，未下载任何参数：";
  for (const std::string& line : refused) text += "\n" + line;
  Tell(text);
}

void CMotorParamDlg::ShowNotHeld(const std::vector<std::string>& codes) {
  std::string text = "以下参数尚无数值（未能从驱动器读取），请先上传或打开电机文件，未下载任何参数：";
  for (const std::string& code : codes) text += "\n" + code;
  Tell(text);
}

void CMotorParamDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_openRead || !m_c.form.readOnOpen) return;
  m_openRead = true;
  // Once the window is up, so the user sees it read.
  QTimer::singleShot(0, this, &CMotorParamDlg::ReadMissingValues);
}

void CMotorParamDlg::ReadMissingValues() {
  if (m_busy || !m_c.link.Connected()) return;
  // On the queue, answered in the completion: the window's own commands
  // wait for it as for any drive work of theirs (busy).
  auto rows = std::make_shared<MotorParamRows>(m_rows);
  const MotorLink link = m_c.link;
  const bool prepare = m_c.form.uploadPrepares;
  Run([rows, link, prepare](CThread* w) { motor::ReadMissingMotorRows(link, *rows, prepare, w); },
      [this, rows] { OnMissingValuesRead(*rows); });
}

void CMotorParamDlg::OnMissingValuesRead(const MotorParamRows& rows) {
  // Rows read before a failure keep their values; the others show none and
  // a download refuses them.
  for (size_t i = 0; i < rows.size() && i < m_rows.size(); ++i) {
    if (rows[i].held && !m_rows[i].held && rows[i].code == m_rows[i].code) {
      m_rows[i].value = rows[i].value;
      m_rows[i].held = true;
    }
  }
  RowsChanged();
}

void CMotorParamDlg::OnDownload() {
  if (m_busy) return;
  if (!m_c.link.Connected()) {
    Tell(Q(Lang("IDS_MtDlg_46")), Q(Lang("IDS_MtDlg_47")));
    return;
  }
  auto r = std::make_shared<motor::TransferResult>();
  const MotorLink link = m_c.link;
  Run([r, link, rows = m_rows](CThread* w) { *r = motor::DownloadMotorRows(link, rows, w); },
      [this, r] { ShowDownloadResult(*r); });
}

void CMotorParamDlg::ShowDownloadResult(const motor::TransferResult& r) {
  using motor::TransferCode;
  switch (r.code) {
    case TransferCode::kNotConnected: Tell(Q(Lang("IDS_MtDlg_46")), Q(Lang("IDS_MtDlg_47"))); return;
    case TransferCode::kUnlockFailed: Tell(Lang("IDS_MtDlg_66")); return;
    case TransferCode::kRefused: ShowRefused(r.refused); return;
    case TransferCode::kNotHeld: ShowNotHeld(r.refused); return;
    case TransferCode::kRowFailed: Tell(Q(Lang("IDS_MtDlg_48")), Q(Lang("IDS_MtDlg_49"))); return;
    case TransferCode::kNothing: Tell(Q(Lang("IDS_MtDlg_50")), Q(Lang("IDS_MtDlg_51"))); return;
    case TransferCode::kStopped: return;
    default: break;
  }
  if (m_c.form.downloadStores) {
    if (!m_c.storeMotorParameters) return;
    // The dialog stays disabled until the store is over.
    m_busy = true;
    setEnabled(false);
    m_c.storeMotorParameters(
        this,
        [this](std::function<void(const Context&)> work, std::function<void()> then) {
          RunDrive(std::move(work), std::move(then));
        },
        [this] {
          m_busy = false;
          setEnabled(true);
        });
    return;
  }
  ReadyAndRestart();
}

void CMotorParamDlg::ReadyAndRestart() {
  auto ready = std::make_shared<int>(0);
  const MotorLink link = m_c.link;
  Run(
      [ready, link](CThread* w) {
        if (!w->WaitQuit(500)) {
          *ready = -2;
          return;
        }
        *ready = motor::WaitDriveReady(link, w);
      },
      [this, ready, link] {
        if (*ready == -1) {
          Tell(U("等待驱动器就绪超时，参数已写入，请检查驱动器后重新上电。"));
          return;
        }
        if (*ready == -2) return;
        if (Ask(U(kRestart))) Run([link](CThread*) { link.Write16(0x2004, 1, 10); });
      });
}

void CMotorParamDlg::OnMotorSetup() {
  if (m_busy) return;
  ParameterValueMap values;
  bool ok = false;
  if (m_c.runWizard) {
    ok = m_c.runWizard(this, values);
  } else {
    CMotorSetupWizardDialog wizard(m_c, this);
    ok = estopreach::Exec(wizard) == QDialog::Accepted;
    if (ok) values = wizard.Values();
  }
  if (!ok) return;
  const bool write =
      Ask(U("是否将参数直接写入驱动器！\n点击‘是’直接写入驱动器；\n点击‘否’设置参数只更新至参数列表。"));
  auto rows = std::make_shared<MotorParamRows>(m_rows);
  auto r = std::make_shared<motor::TransferResult>();
  const MotorLink link = m_c.link;
  Run([link, values, write, rows, r](CThread* w) { *r = motor::ApplyWizardValues(link, values, write, *rows, w); },
      [this, write, rows, r] {
        if (r->code == motor::TransferCode::kRefused) {
          ShowRefused(r->refused);
          return;
        }
        m_rows = *rows;
        if (r->code == motor::TransferCode::kRowFailed) {
          Tell(U("功能码[") + Q(r->failedCode) + U("]下载失败"));
          return;
        }
        RowsChanged();
        if (write && r->code == motor::TransferCode::kDone) ReadyAndRestart();
      });
}

void CMotorParamDlg::keyPressEvent(QKeyEvent* event) {
  // No OK button: Return does not close the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CMotorParamDlg::closeEvent(QCloseEvent* event) {
  if (m_busy) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
