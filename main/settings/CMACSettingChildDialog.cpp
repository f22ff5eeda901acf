#include "CMACSettingChildDialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "CControlServices.h"
#include "CPrompt.h"
#include "CSegmentListModel.h"
#include "LinkOperations.h"
#include "MacAddress.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CMACSettingChildDialog::CMACSettingChildDialog(QWidget* parent) : TCard(parent), CDriveWindow(this) {
  auto label = [this](const char* text, int x, int y) { (new QLabel(U(text), this))->move(x, y); };
  auto edit = [this](int id, const QString& text, int x, int y, int w) {
    auto* e = new QLineEdit(text, this);
    e->setObjectName(QString::number(id));
    e->setGeometry(x, y, w, 24);
  };
  auto button = [this](int id, const char* text, int x, int y) {
    auto* b = new QPushButton(U(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    b->setGeometry(x, y, 75, 26);
  };
  label("MAC起始：", 20, 14);
  edit(IDC_START, "00:00:00:00:00:00", 88, 10, 152);
  label("数量：", 20, 50);
  edit(IDC_COUNT, "0", 68, 46, 60);
  label("步长：", 140, 50);
  edit(IDC_STEP, "3", 186, 46, 60);
  button(IDC_GENERATE, "生成", 298, 45);
  label("MAC地址", 412, 50);
  edit(IDC_ADDRESS, QString(), 480, 46, 194);
  button(IDC_READ, "读取", 502, 80);
  button(IDC_WRITE, "写入", 598, 80);
  m_model = new CSegmentListModel({QString(), U("MAC地址"), U("状态"), U("使用时间")}, this);
  m_model->highlight = QColor(255, 151, 128);
  m_model->text = [this](int row, int column) -> QString {
    const MacItem& item = m_items[static_cast<size_t>(row)];
    switch (column) {
      case 0: return QString::asprintf("%03d", row + 1);
      case 1: return item.address;
      case 2: return U(item.used ? "已使用" : "未使用");
      default: return item.usedAt;
    }
  };
  m_model->inRange = [this](int row) { return m_items[static_cast<size_t>(row)].used; };
  m_list = new QTableView(this);
  m_list->setObjectName(QString::number(IDC_POOL));
  m_list->setModel(m_model);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->verticalHeader()->hide();
  m_list->setGeometry(20, 80, 400, 400);
  m_list->setColumnWidth(0, 50);
  m_list->setColumnWidth(1, 150);
  m_list->setColumnWidth(2, 70);
  m_list->setColumnWidth(3, 126);
  connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
    if (i.isValid() && i.row() < static_cast<int>(m_items.size()))
      Edit(IDC_ADDRESS)->setText(m_items[static_cast<size_t>(i.row())].address);
  });
  connect(Button(IDC_GENERATE), &QPushButton::clicked, this, &CMACSettingChildDialog::OnGenerate);
  connect(Button(IDC_READ), &QPushButton::clicked, this, &CMACSettingChildDialog::OnRead);
  connect(Button(IDC_WRITE), &QPushButton::clicked, this, &CMACSettingChildDialog::OnWrite);
  resize(790, 500);
}

QLineEdit* CMACSettingChildDialog::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }
QPushButton* CMACSettingChildDialog::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void CMACSettingChildDialog::Tell(const QString& text) {
  CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}

void CMACSettingChildDialog::OnGenerate() {
  int count = 0, step = 0;
  if (!typednum::Int32(Edit(IDC_COUNT)->text(), &count) || !typednum::Int32(Edit(IDC_STEP)->text(), &step)) {
    Tell(NotAnInteger());
    return;
  }
  std::vector<std::string> pool;
  std::string error;
  if (!macaddress::Generate(Edit(IDC_START)->text().trimmed().toStdString(), count, step, pool, &error)) {
    Tell(QString::fromStdString(error));
    return;
  }
  m_items.clear();
  for (const std::string& a : pool) m_items.push_back({QString::fromStdString(a), false, QString()});
  m_model->SetRowCount(static_cast<int>(m_items.size()));
}

void CMACSettingChildDialog::Hold(bool busy) {
  for (int id : {IDC_READ, IDC_WRITE}) Button(id)->setEnabled(!busy);
  Edit(IDC_ADDRESS)->setEnabled(!busy);
}

namespace {
// The address block the drive keeps; false when the read fails.
bool ReadBlock(CInterfaceModbusRtu* drive, std::vector<uint8_t>* block) {
  uint8_t data[16] = {};
  int bytes = 0;
  if (!ReadHoldingRegisters(data, bytes, drive, macaddress::kRegister, macaddress::kRegisterCount)) return false;
  block->assign(data, data + std::min(bytes, 16));
  return true;
}
}  // namespace

void CMACSettingChildDialog::OnRead() {
  Edit(IDC_ADDRESS)->clear();
  Hold(true);
  struct Read {
    bool ok = false;
    std::vector<uint8_t> block;
  };
  auto r = std::make_shared<Read>();
  RunDrive([r, drive = CControlServices::Instance().Drive()] { r->ok = ReadBlock(drive, &r->block); },
           [this, r] {
             Hold(false);
             // A failed read leaves the field empty, without a message.
             if (r->ok) Edit(IDC_ADDRESS)->setText(QString::fromStdString(macaddress::TextOfBlock(r->block)));
           });
}

void CMACSettingChildDialog::OnWrite() {
  const QString text = Edit(IDC_ADDRESS)->text();
  if (text.isEmpty()) return;
  // A text that is not six groups of one or two hexadecimal digits would
  // write an address nobody typed: it is refused before the drive is asked.
  macaddress::Bytes address{};
  if (!macaddress::Parse(text.toStdString(), address)) {
    Tell(U("MAC地址格式错误，应为六组以“:”分隔的十六进制数，如00:1b:2c:3d:4e:5f"));
    return;
  }
  // Whether the drive already holds an address, then (asked when it does)
  // the write.
  Hold(true);
  auto blank = std::make_shared<bool>(false);
  RunDrive(
      [blank, drive = CControlServices::Instance().Drive()] {
        std::vector<uint8_t> block;
        *blank = ReadBlock(drive, &block) && macaddress::BlankAddress(block);
      },
      [this, blank, text] {
        if (!*blank && CPrompt::Instance()->Show(this, U("当前设备已经烧录过MAC地址，是否继续烧录？"), QString(),
                                                 CPrompt::kYesNo, CPrompt::kQuestion) != CPrompt::kIdYes) {
          Hold(false);
          return;
        }
        WriteAddress(text);
      });
}

void CMACSettingChildDialog::WriteAddress(const QString& text) {
  macaddress::Bytes address{};
  macaddress::Parse(text.toStdString(), address);
  auto ok = std::make_shared<bool>(false);
  RunDrive(
      [ok, block = macaddress::Block(address), drive = CControlServices::Instance().Drive()] {
        *ok = WriteDataBlock(block.data(), drive, static_cast<int>(block.size())) != 0;
      },
      [this, ok, text] {
        Hold(false);
        if (!*ok) {
          Tell(U("写入MAC地址失败"));
          return;
        }
        Tell(U("写入MAC地址成功"));
        for (MacItem& item : m_items)
          if (item.address == text) {
            item.used = true;
            item.usedAt = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
          }
        m_model->Redraw();
      });
}
