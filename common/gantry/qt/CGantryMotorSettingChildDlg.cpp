#include "CGantryMotorSettingChildDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>

#include "CParamTarget.h"
#include "GantryLink.h"
#include "CGantrySlaveDrive.h"
#include "CThread.h"
#include "GantryParamRows.h"
#include "MotorLink.h"
#include "MotorParamList.h"
#include "MotorParamTransfer.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
constexpr uint16_t kSoftReset = 0x2004;

// The motor transfers' link to one axis (the master, or the slave through
// the pass-through).
MotorLink AxisLink(GantryLink& link, CInterfaceModbusRtu* access) {
  MotorLink l;
  l.access = access;
  l.catalogue = link.Catalogue();
  l.unlockValue = link.unlockValue;
  l.sleep = [](int ms) { CThread::Pause(static_cast<uint32_t>(ms)); };
  return l;
}
}  // namespace

CGantryMotorSettingChildDlg::CGantryMotorSettingChildDlg(std::shared_ptr<GantryLink> link,
                                                         const GantryContext& context, QWidget* parent)
    : CGantryPage(std::move(link), parent), m_context(context) {
  CParamTarget* cat = m_link.Catalogue();
  m_linear = cat && cat->LinearDirectDrive() != 0;
  auto* top = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Add(IDC_ALL, new QCheckBox(U("全选"), this)));
  buttons->addStretch();
  const struct {
    int id;
    const char* text;
  } defs[] = {{IDC_UPLOAD, "上传参数(主从)"}, {IDC_COPY, "复制至从轴"}, {IDC_MOTOR, "电机参数设定(主)"}};
  for (const auto& d : defs) buttons->addWidget(Add(d.id, new QPushButton(U(d.text), this)));
  top->addLayout(buttons);
  m_list = Add(IDC_LIST, new QTableWidget(this));
  gantryrows::SetupList(m_list, 50, false);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  top->addWidget(m_list, 1);
  connect(ControlAs<QPushButton>(IDC_UPLOAD), &QPushButton::clicked, this, &CGantryMotorSettingChildDlg::OnUpload);
  connect(ControlAs<QPushButton>(IDC_COPY), &QPushButton::clicked, this, &CGantryMotorSettingChildDlg::OnCopy);
  connect(ControlAs<QCheckBox>(IDC_ALL), &QCheckBox::clicked, this, &CGantryMotorSettingChildDlg::OnSelectAll);
  connect(ControlAs<QPushButton>(IDC_MOTOR), &QPushButton::clicked, this, [this] {
    if (m_context.openMotorDialog) m_context.openMotorDialog();
  });
  // Every motor parameter of the catalogue, at its default value.
  if (cat)
    for (const MotorParamRow& r : motor::BuildMotorRows(*cat, motor::TarnwickMotorForm(false, false)))
      m_rows.push_back({r.code, r.value, r.value, 1});
  ControlAs<QCheckBox>(IDC_ALL)->setChecked(true);
  ShowRows();
}

void CGantryMotorSettingChildDlg::ShowRows() {
  m_list->setRowCount(static_cast<int>(m_rows.size()));
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const GantryMotorParam& r = m_rows[i];
    gantryrows::ShowRow(m_list, static_cast<int>(i), r.code, r.masterValue, r.slaveValue, r.checked, m_link.Catalogue(),
                        m_linear, true, false);
  }
}

void CGantryMotorSettingChildDlg::OnSelectAll() {
  const bool on = ControlAs<QCheckBox>(IDC_ALL)->isChecked();
  for (GantryMotorParam& r : m_rows) r.checked = on ? 1 : 0;
  ShowRows();
}

void CGantryMotorSettingChildDlg::OnUpload() {
  // Both axes read every row (the ticks only show), row by row: the master's
  // value, then the slave's.
  struct Upload {
    std::vector<std::string> codes;
    std::vector<int64_t> master, slave;
    std::vector<char> known;  // the catalogue has the row's code
    size_t read = 0;          // rows read on both axes
    QString failure;
  };
  auto u = std::make_shared<Upload>();
  for (const GantryMotorParam& r : m_rows) u->codes.push_back(r.code);
  u->master.resize(u->codes.size());
  u->slave.resize(u->codes.size());
  u->known.resize(u->codes.size(), 0);
  RunDriveFrom(
      IDC_UPLOAD,
      [link = m_linkHold, u] {
        CGantrySlaveDrive slaveDrive(*link);
        link->Unlock(GantryLink::kMaster);
        link->Unlock(GantryLink::kSlave);
        const MotorLink ml = AxisLink(*link, link->Master()), sl = AxisLink(*link, &slaveDrive);
        CThread* worker = CThread::Current();
        for (size_t i = 0; i < u->codes.size(); ++i, u->read = i) {
          if (worker && worker->IsQuit()) return;
          CDBPARAMETER p;
          // A code the catalogue lacks keeps its values.
          if (!ml.Find(u->codes[i], p)) continue;
          u->known[i] = 1;
          if (!ml.ReadRaw(p, u->master[i], 10)) {
            u->failure = U("主轴通信异常");
            return;
          }
          if (!sl.ReadRaw(p, u->slave[i], 10)) {
            u->failure = U("从轴通信异常");
            return;
          }
        }
      },
      [this, u] {
        // Rows read before a failure keep their new values.
        for (size_t i = 0; i < m_rows.size() && i < u->read; ++i) {
          if (!u->known[i]) continue;
          m_rows[i].masterValue = u->master[i];
          m_rows[i].slaveValue = u->slave[i];
        }
        ShowRows();
        if (!u->failure.isEmpty()) Tell(u->failure);
      });
}

void CGantryMotorSettingChildDlg::OnCopy() {
  struct Copy {
    MotorParamRows rows;
    motor::TransferResult written;
    int ready = 1;
  };
  auto c = std::make_shared<Copy>();
  for (const GantryMotorParam& r : m_rows) c->rows.push_back({r.code, r.masterValue, true});
  RunDriveFrom(
      IDC_COPY,
      [link = m_linkHold, c] {
        CGantrySlaveDrive slaveDrive(*link);
        const MotorLink sl = AxisLink(*link, &slaveDrive);
        c->written = motor::DownloadMotorRows(sl, c->rows, CThread::Current());
        if (c->written.code != motor::TransferCode::kDone && c->written.code != motor::TransferCode::kNothing) return;
        if (!CThread::Pause(500)) return;
        c->ready = motor::WaitDriveReady(sl, CThread::Current());
      },
      [this, c] { OnCopied(c->written, c->ready); });
}

void CGantryMotorSettingChildDlg::OnCopied(const motor::TransferResult& written, int ready) {
  if (written.code == motor::TransferCode::kRefused) {
    Tell(QString::fromStdString(written.refused.empty() ? std::string() : written.refused.front()));
    return;
  }
  if (written.code != motor::TransferCode::kDone && written.code != motor::TransferCode::kNothing) {
    Tell(U("从站通信异常"));
    return;
  }
  if (ready == -1) {
    Tell(U("从轴未就绪（0x303D），请检查从轴状态后再重新上电。"));
    return;
  }
  if (!Ask(U("电机参数拷贝完成，从轴重新上电后生效，点击“是”重新上电，否则点击“否”"))) return;
  RunDriveFrom(IDC_COPY, [link = m_linkHold] { link->WriteSlaveRegister(10, kSoftReset, 1); });
}
