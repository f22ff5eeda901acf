#include "CDeviceAddDlg.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>
#include <mutex>

#include "CModbusRTU2.h"
#include "CPortTable.h"
#include "CPrompt.h"
#include "CSysParam.h"
#include "DatabaseVersion.h"
#include "LinkOperations.h"
#include "TranslateDialog.h"
#include "TypedNumber.h"

namespace {

// Items of the database folder, in name order.
std::vector<std::string> DatabaseFiles(const std::string& folder) {
  std::vector<std::string> out;
  const QStringList files =
      QDir(QString::fromStdString(folder)).entryList({"*.mdb"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  for (const QString& f : files) out.push_back(f.toStdString());
  return out;
}

QComboBox* MakeList(QWidget* parent, int id) {
  auto* box = new QComboBox(parent);
  SetControlId(box, id);
  box->setMinimumWidth(150);
  return box;
}

// The whole number a list of the dialog's own numbers shows (baud rates,
// stations). Nothing chosen, or a text that is no whole number: false, and
// the setting keeps its value rather than becoming 0.
bool ListNumber(const QComboBox* list, int& value) {
  int v = 0;
  if (list->currentIndex() < 0 || !typednum::Int32(list->currentText(), &v)) return false;
  value = v;
  return true;
}

void TakeStation(const QComboBox* list, uint8_t& station) {
  int v = 0;
  if (ListNumber(list, v) && v >= 1 && v <= 247) station = static_cast<uint8_t>(v);
}

void Message(QWidget* owner, const QString& text) {
  CPrompt::Instance()->Show(owner, text, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}

}  // namespace

CDeviceAddDlg::CDeviceAddDlg(CSysParam& sys, QWidget* parent) : QDialog(parent), CDriveWindow(this), m_sys(sys) {
  setWindowTitle(QString::fromUtf8("设备添加"));
  m_series = MakeList(this, kSeriesList);
  m_model = MakeList(this, kModelList);
  m_version = MakeList(this, kVersionList);
  m_port = MakeList(this, kPortList);
  m_baud = MakeList(this, kBaudList);
  m_format = MakeList(this, kFormatList);
  m_station = MakeList(this, kStationList);
  m_ddl = new QRadioButton("DDL", this);
  SetControlId(m_ddl, kDdlRadio);
  m_ddr = new QRadioButton("DDR", this);
  SetControlId(m_ddr, kDdrRadio);
  m_identify = new QPushButton(QString::fromUtf8("在线识别"), this);
  SetControlId(m_identify, kIdentifyButton);
  m_confirm = new QPushButton(QString::fromUtf8("确认"), this);
  SetControlId(m_confirm, kConfirmButton);
  m_confirm->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  SetControlId(cancel, kCancelButton);

  auto* device = new QGroupBox(QString::fromUtf8("设备选择"), this);
  auto* dg = new QGridLayout(device);
  dg->addWidget(new QLabel(QString::fromUtf8("产品系列"), device), 0, 0);
  dg->addWidget(m_series, 0, 1, 1, 2);
  dg->addWidget(new QLabel(QString::fromUtf8("产品型号:"), device), 1, 0);
  dg->addWidget(m_model, 1, 1, 1, 2);
  dg->addWidget(new QLabel(QString::fromUtf8("直驱类型:"), device), 2, 0);
  dg->addWidget(m_ddl, 2, 1);
  dg->addWidget(m_ddr, 2, 2);
  dg->addWidget(new QLabel(QString::fromUtf8("产品版本号:"), device), 3, 0);
  dg->addWidget(m_version, 3, 1, 1, 2);
  dg->addWidget(m_identify, 4, 2);
  // Busy while the identification opens the port and asks the drive.
  m_progress = new QProgressBar(device);
  m_progress->setRange(0, 0);
  m_progress->setTextVisible(false);
  m_progress->setMaximumHeight(m_identify->sizeHint().height() / 2);
  m_progress->hide();
  dg->addWidget(m_progress, 4, 0, 1, 2);

  auto* link = new QGroupBox(QString::fromUtf8("通信设置"), this);
  auto* lg = new QGridLayout(link);
  lg->addWidget(new QLabel(QString::fromUtf8("串口号:"), link), 0, 0);
  lg->addWidget(m_port, 0, 1);
  lg->addWidget(new QLabel(QString::fromUtf8("波 特 率:"), link), 1, 0);
  lg->addWidget(m_baud, 1, 1);
  lg->addWidget(new QLabel(QString::fromUtf8("通信协议:"), link), 2, 0);
  lg->addWidget(m_format, 2, 1);
  lg->addWidget(new QLabel(QString::fromUtf8("站    号:"), link), 3, 0);
  lg->addWidget(m_station, 3, 1);

  auto* groups = new QHBoxLayout;
  groups->addWidget(device);
  groups->addWidget(link);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_confirm);
  buttons->addWidget(cancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(groups);
  top->addLayout(buttons);

  // Initialisation, in this order.
  FillSerialPorts();
  for (const char* baud : {"19200", "38400", "57600", "115200"}) m_baud->addItem(baud);
  m_baud->setCurrentIndex(m_baud->findText(QString::number(m_sys.ComBaud)));
  for (int i = 1; i <= 247; ++i) m_station->addItem(QString::number(i));
  m_station->setCurrentIndex(static_cast<int>(m_sys.ModAddr) - 1);
  for (const char* format : {"8-N-2", "8-E-1", "8-O-1", "8-N-1"}) m_format->addItem(format);
  m_format->setCurrentIndex(m_format->findText(QString::fromStdString(m_sys.Protocol)));
  for (const QString& series : QString::fromStdString(m_sys.m_branding.SeriesName).split(';', Qt::SkipEmptyParts))
    m_series->addItem(series);
  if (m_series->count() > 0) m_series->setCurrentIndex(0);
  OnSeriesChanged();
  ListDatabases();
  int version = 0;
  if (VersionNumberOf(m_sys.m_strDSN, &version)) {
    int model = version / 1000;
    if (model == 3 || model == 8) model = (version - 1000) / 1000;
    else if (model == 35 || model == 36) model = (version - 2000) / 1000;
    SelectModel(model, version);
  }
  m_ddl->setChecked(true);

  connect(m_series, &QComboBox::activated, this, &CDeviceAddDlg::OnSeriesChanged);
  connect(m_model, &QComboBox::activated, this, &CDeviceAddDlg::OnModelChanged);
  connect(m_ddl, &QRadioButton::clicked, this, &CDeviceAddDlg::OnModelChanged);
  connect(m_ddr, &QRadioButton::clicked, this, &CDeviceAddDlg::OnModelChanged);
  connect(m_identify, &QPushButton::clicked, this, &CDeviceAddDlg::OnIdentify);
  connect(m_confirm, &QPushButton::clicked, this, &CDeviceAddDlg::OnConfirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CDeviceAddDlg::~CDeviceAddDlg() {
  // Deleted while identifying (the main frame's end): no further try.
  if (m_identifying) Commands().Interrupt();
}

void CDeviceAddDlg::FillSerialPorts() {
  m_port->clear();
  for (int number : CPortTable::ListPorts()) m_port->addItem(QString::fromStdString(CPortTable::PortLabel(number)), number);
  if (m_port->count() == 0) return;
  const int i = m_port->findData(m_sys.ComNum);
  m_port->setCurrentIndex(i >= 0 ? i : 0);
}

bool CDeviceAddDlg::VersionNumberOf(const std::string& fileName, int* version) {
  return dbversion::VersionOf(fileName, dbversion::SerialReading(), version);
}

void CDeviceAddDlg::ListDatabases() {
  m_databases.clear();
  for (const std::string& file : DatabaseFiles(m_sys.m_strDevicesFolder)) m_databases.push_back(dbversion::WithoutExtension(file));
}

void CDeviceAddDlg::OnSeriesChanged() {
  m_model->clear();
  const int index = m_series->currentIndex();
  if (index == 0) {
    m_model->addItem(QString::fromUtf8("ECAT型"), 33);
    m_model->addItem(QString::fromUtf8("脉冲型"), 34);
  } else if (index == 1) {
    m_model->addItem(QString::fromUtf8("ECAT型"), 2);
    m_model->addItem(QString::fromUtf8("脉冲型"), 7);
  }
  if (m_model->count() > 0) m_model->setCurrentIndex(0);
  OnModelChanged();
}

void CDeviceAddDlg::OnModelChanged() {
  m_version->clear();
  const int d = m_model->currentIndex() >= 0 ? m_model->currentData().toInt() : 0;
  const bool rotary = m_ddr->isChecked();
  for (auto it = m_databases.rbegin(); it != m_databases.rend(); ++it) {
    int version = 0;
    if (!VersionNumberOf(*it, &version)) continue;
    const int group = version / 1000;
    bool match;
    if (rotary)
      match = ((d == 2 || d == 7) && group == d + 1) || ((d == 33 || d == 34) && group == d + 2);
    else
      match = group == d;
    if (match) m_version->addItem(QString::fromStdString(*it), group);
  }
  if (m_version->count() > 0) m_version->setCurrentIndex(0);
}

std::string CDeviceAddDlg::FindDatabaseForVersion(int version) const {
  std::string best;
  int bestDistance = -1;
  for (const std::string& file : DatabaseFiles(m_sys.m_strDevicesFolder)) {
    int v = 0;
    if (!VersionNumberOf(file, &v) || v / 1000 != version / 1000 || v > version) continue;
    const int distance = version - v;
    if (distance >= 255) continue;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = file;
    }
  }
  return best;
}

int CDeviceAddDlg::FindVersionItem(const std::string& fileName) {
  if (!fileName.empty()) {
    for (int i = 0; i < m_version->count(); ++i) {
      if (fileName.find(m_version->itemText(i).toStdString()) != std::string::npos) {
        m_version->setCurrentIndex(i);
        return 1;
      }
    }
  }
  if (m_version->count() > 0) m_version->setCurrentIndex(0);
  return 0;
}

int CDeviceAddDlg::SelectModel(int modelCode, int version) {
  const bool second = modelCode == 2 || modelCode == 3 || modelCode == 7 || modelCode == 8;
  m_series->setCurrentIndex(second ? 1 : 0);
  OnSeriesChanged();
  for (int i = 0; i < m_model->count(); ++i) {
    if (m_model->itemData(i).toInt() == modelCode) {
      m_model->setCurrentIndex(i);
      break;
    }
  }
  OnModelChanged();
  return FindVersionItem(FindDatabaseForVersion(version));
}

void CDeviceAddDlg::OnIdentify() {
  if (m_identifying) return;
  if (m_port->currentIndex() < 0) {
    Message(this, QString::fromUtf8("未检测到串口设备！"));
    return;
  }
  m_sys.ComNum = m_port->currentData().toInt();
  ListNumber(m_baud, m_sys.ComBaud);
  TakeStation(m_station, m_sys.ModAddr);
  m_sys.Protocol = m_format->currentText().toStdString();
  int parity = 0, stopBits = 2;
  CSysParam::ParseLineFormat(m_sys.Protocol, parity, stopBits);

  // What the drive answered, carried from the queue to the completion.
  struct Answer {
    bool opened = false;
    bool cut = false;  // the dialog was cancelled or closed meanwhile
    bool haveVersion = false;
    uint32_t version = 0;
    bool haveType = false;
    uint32_t type = 0;
  };
  auto answer = std::make_shared<Answer>();
  CSysParam* sys = &m_sys;
  const int com = m_sys.ComNum, baud = m_sys.ComBaud;
  m_identifying = true;
  m_identify->setEnabled(false);
  m_confirm->setEnabled(false);
  m_progress->show();
  RunDrive(
      [sys, com, baud, parity, stopBits, answer](const Context& ctx) {
        CInterfaceModbusRtu* drive = sys->GetDriveAccess();
        if (IsPortOpen(drive)) ClosePort(drive);
        // The port chosen may hold any device: until it has answered the
        // device query as a drive nothing is written to it, not even an
        // emergency stop clicked meanwhile. It is asked with the version
        // read's tries, the port closed between two of them. One that never
        // answers is left closed and read no further, as a drive whose
        // version register does not answer.
        const CSysParam::PortFound found = sys->OpenWhereADriveAnswers(com, baud, parity, stopBits, kIdentifyTries);
        answer->opened = found != CSysParam::PortFound::kNotOpened;
        answer->cut = ctx.Interrupted();
        if (found != CSysParam::PortFound::kDrive) return;
        // Cut short, the reads below end at once.
        answer->haveVersion = drive->ReadRegister16(0x0200, answer->version, kIdentifyTries) != 0;
        const int model = static_cast<int>(answer->version) / 1000;
        if (answer->haveVersion && model != 3 && model != 8 && model != 35 && model != 36)
          answer->haveType = drive->ReadRegister16(0x0100, answer->type, kIdentifyTries) != 0;
        answer->cut = ctx.Interrupted();
        // The drive stays disconnected until the dialog is confirmed.
        std::lock_guard<std::recursive_mutex> port(sys->GetMaster()->PortLock());
        sys->GetMaster()->GetAgent()->Close();
      },
      [this, answer, com] {
        m_identifying = false;
        m_progress->hide();
        m_identify->setEnabled(true);
        m_confirm->setEnabled(true);
        // Cancelled or closed meanwhile: nothing is chosen or said.
        if (answer->cut) return;
        if (!answer->opened) {
          const std::string denied = CPortTable::AccessProblem(CPortTable::DevicePath(com));
          Message(this, denied.empty() ? QString::fromUtf8("打开串口失败，请检查:\n 1 串口连接是否正常；\n 2 串口是否被占用；")
                                       : QString::fromStdString(denied));
          return;
        }
        // A version register that does not answer changes nothing.
        if (!answer->haveVersion) return;
        int version = static_cast<int>(answer->version);
        const int model = version / 1000;
        if (model != 3 && model != 8 && model != 35 && model != 36) {
          const int t = answer->haveType ? static_cast<int>(answer->type / 10000) : 0;
          if (t == 2) {
            m_ddr->setChecked(true);
            m_ddl->setChecked(false);
            if (model == 2 || model == 7) version += 1000;
            else if (model == 33 || model == 34) version += 2000;
          } else if (t == 3) {
            m_ddl->setChecked(true);
            m_ddr->setChecked(false);
          }
        }
        if (!SelectModel(model, version))
          Message(this, QString::asprintf("%s%0.1f", "软件未集成当前版本：", version / 10.0));
      });
}

void CDeviceAddDlg::reject() {
  // Cancel, Esc or the window's close: an identification under way makes no
  // further try (the port is left closed) rather than asking on behind the
  // closed dialog for up to its close bound.
  if (m_identifying) Commands().Interrupt();
  QDialog::reject();
}

void CDeviceAddDlg::OnConfirm() {
  // The identification's port is still in use until its completion.
  if (m_identifying) return;
  m_sys.m_nLinearDirectDrive = 0;
  m_sys.m_nDirectDriveRotary = 0;
  if (m_version->currentIndex() >= 0) {
    m_strDatabaseFileName = m_version->currentText().toStdString() + ".mdb";
    if (m_model->currentIndex() >= 0) {
      m_sys.m_nModelCode = m_model->currentData().toInt();
      m_sys.m_nLinearDirectDrive = m_ddl->isChecked() ? 1 : 0;
      m_sys.m_nDirectDriveRotary = m_ddr->isChecked() ? 1 : 0;
    }
  }
  if (m_port->currentIndex() >= 0) m_sys.ComNum = m_port->currentData().toInt();
  ListNumber(m_baud, m_sys.ComBaud);
  TakeStation(m_station, m_sys.ModAddr);
  if (m_format->currentIndex() >= 0) m_sys.Protocol = m_format->currentText().toStdString();
  m_sys.m_strDeviceName = m_model->currentIndex() >= 0 ? m_model->currentText().toStdString() : std::string();
  accept();
}
