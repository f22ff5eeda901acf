#include "CEtherCATDeviceScanDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "EtherCATAdapters.h"

namespace ecat {

int CScannedSlaveModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_nCount; }
int CScannedSlaveModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CScannedSlaveModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_nCount || index.row() >= static_cast<int>(m_pRows->size()))
    return {};
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  const ScannedSlave& r = (*m_pRows)[static_cast<size_t>(index.row())];
  // A reason longer than the column shows whole as the cell's tip.
  if (role == Qt::ToolTipRole && index.column() == 2)
    return QString::fromStdString(CEtherCATDeviceScan::GetSlaveDescription(r));
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 1: return QString::number(r.station);
    case 2: return QString::fromStdString(CEtherCATDeviceScan::GetSlaveDescription(r));
    default: return QString();
  }
}

QVariant CScannedSlaveModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[] = {"", "从站地址", "从站信息"};
  return section >= 0 && section < 3 ? QString::fromUtf8(kTitles[section]) : QVariant();
}

void CScannedSlaveModel::SetItemCount(int count) {
  beginResetModel();
  m_nCount = count;
  endResetModel();
}

CEtherCATDeviceScanDlg::CEtherCATDeviceScanDlg(CSysParam* settings, QWidget* parent, AdapterSource adapters)
    : QDialog(parent), CDriveWindow(this), m_pSettings(settings), m_Scan(settings) {
  setWindowTitle(QString::fromUtf8("EtherCAT 扫描"));
  auto* top = new QVBoxLayout(this);

  auto* step1 = new QGroupBox(QString::fromUtf8("Step1 网卡选择"), this);
  auto* l1 = new QVBoxLayout(step1);
  m_pAdapters = new QComboBox(step1);
  m_pAdapters->setObjectName("6350");
  l1->addWidget(m_pAdapters);
  top->addWidget(step1);

  auto* step2 = new QGroupBox(QString::fromUtf8("Step2 从站扫描"), this);
  auto* l2 = new QVBoxLayout(step2);
  m_pScan = new QPushButton(QString::fromUtf8("扫描"), step2);
  m_pScan->setObjectName("6753");
  auto* row = new QHBoxLayout();
  row->addWidget(m_pScan);
  row->addStretch();
  l2->addLayout(row);
  m_pList = new QTableView(step2);
  m_pList->setObjectName("1088");
  l2->addWidget(m_pList);
  m_pReason = new QLabel(step2);
  m_pReason->setObjectName("reason");
  m_pReason->setWordWrap(true);
  m_pReason->setStyleSheet("QLabel { color: #b00000; }");
  m_pReason->hide();
  l2->addWidget(m_pReason);
  top->addWidget(step2);

  top->addWidget(new QLabel(QString::fromUtf8("电脑通过网线与第一台从站伺服的EtherCAT IN口连接。"), this));
  top->addWidget(new QLabel(QString::fromUtf8("无法扫描到设备可能原因：\n"
                                              "1、电脑与伺服网口未连接；\n"
                                              "2、程序没有抓包权限（请以root运行，或授予抓包助手quillfen-rawsock CAP_NET_RAW能力），"
                                              "或系统未安装libpcap;"),
                            this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  top->addWidget(buttons);
  m_pOk = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_pScan, &QPushButton::clicked, this, &CEtherCATDeviceScanDlg::OnScan);

  OnInitDialog(adapters ? adapters : AdapterSource([] {
    std::vector<std::string> all;
    ListAdapterDescriptions(all);
    return all;
  }));
}

void CEtherCATDeviceScanDlg::OnInitDialog(const AdapterSource& adapters) {
  // Each adapter is opened by a probe master and asked for slaves: on the
  // queue, the list of adapters filled in when it is over.
  const std::vector<std::string> descriptions = adapters();
  auto offered = std::make_shared<std::vector<std::string>>();
  auto failures = std::make_shared<std::vector<std::string>>();
  m_bProbing = true;
  EnableCommands(false);
  RunDrive([descriptions, offered, failures] { *offered = CEtherCATDeviceScan::ProbeAdapters(descriptions, failures.get()); },
           [this, offered, failures] {
             m_bProbing = false;
             ShowAdapters(*offered, *failures);
             EnableCommands(true);
             if (m_bScanAsked) {
               m_bScanAsked = false;
               OnScan();
             }
           });

  m_pModel = new CScannedSlaveModel(&m_Scan.GetResults(), this);
  m_pList->setModel(m_pModel);
  m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pList->setShowGrid(true);
  m_pList->verticalHeader()->hide();
  m_pList->setColumnWidth(0, 30);
  // The address and the slave's text share the table's width.
  m_pList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  m_pList->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  m_pList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  m_pList->setStyleSheet("QTableView { background: white; }");
  m_pList->setFont(font());
}

void CEtherCATDeviceScanDlg::ShowAdapters(const std::vector<std::string>& offered,
                                          const std::vector<std::string>& failures) {
  for (const std::string& d : offered) m_pAdapters->addItem(QString::fromStdString(d));
  if (m_pAdapters->count() > 0) m_pAdapters->setCurrentIndex(0);
  if (m_pAdapters->count() == 0 && !failures.empty()) {
    std::string text;
    for (const std::string& f : failures) text += (text.empty() ? "" : "\n") + f;
    m_pReason->setText(QString::fromStdString(text));
    m_pReason->show();
  }
  PreselectAdapter(failures);
}

void CEtherCATDeviceScanDlg::EnableCommands(bool on) {
  m_pScan->setEnabled(on);
  if (m_pOk) m_pOk->setEnabled(on);
}

void CEtherCATDeviceScanDlg::PreselectAdapter(const std::vector<std::string>& failures) {
  const std::string wanted = qEnvironmentVariable(kAdapterVariable).trimmed().toStdString();
  if (wanted.empty()) return;
  for (int i = 0; i < m_pAdapters->count(); ++i) {
    const std::string description = m_pAdapters->itemText(i).toStdString();
    if (description == wanted || AdapterNameFromDescription(description) == wanted) {
      m_pAdapters->setCurrentIndex(i);
      return;
    }
  }
  // Not offered: why, when its probe said so.
  for (const std::string& f : failures) {
    if (f.rfind(wanted + ": ", 0) != 0 && f.rfind(wanted + " ", 0) != 0) continue;
    QString text = m_pReason->isHidden() ? QString() : m_pReason->text();
    if (!text.contains(QString::fromStdString(f)))
      text += (text.isEmpty() ? "" : "\n") + QString::fromStdString(f);
    m_pReason->setText(text);
    m_pReason->show();
    return;
  }
}

void CEtherCATDeviceScanDlg::OnScan() {
  if (m_bScanning) return;
  if (m_bProbing) {
    m_bScanAsked = true;
    return;
  }
  const std::string selected =
      m_pAdapters->currentIndex() >= 0 ? m_pAdapters->currentText().toStdString() : std::string();
  // The scan works on a scan of its own; the list shows the last scan's
  // rows until it is over.
  auto scan = std::make_shared<CEtherCATDeviceScan>(m_pSettings);
  auto rows = std::make_shared<int>(0);
  m_bScanning = true;
  EnableCommands(false);
  RunDrive([scan, selected, rows] { *rows = scan->OnScan(selected); },
           [this, scan, rows] {
             m_pModel->SetItemCount(0);
             m_Scan = *scan;
             m_pModel->SetItemCount(*rows);
             const std::string& why = m_Scan.GetLastErrorText();
             m_pReason->setText(QString::fromStdString(why));
             m_pReason->setVisible(!why.empty());
             m_bScanning = false;
             EnableCommands(true);
           });
}

}  // namespace ecat
