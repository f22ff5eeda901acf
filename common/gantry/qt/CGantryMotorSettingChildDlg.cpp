#include "CGantryMotorSettingChildDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>

#include "CParamTarget.h"
#include "GantryLink.h"
#include "GantryParamRows.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
constexpr uint16_t kSoftReset = 0x2004;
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
  if (cat)
    for (const CDBPARAMETER& p : cat->GetParameterList())
      if (p.IsMotorParam) m_rows.push_back({p.NUM, p.DefaultValue, p.DefaultValue, 1});
  ControlAs<QCheckBox>(IDC_ALL)->setChecked(true);
  ShowRows();
}

void CGantryMotorSettingChildDlg::ShowRows() {
  m_list->setRowCount(static_cast<int>(m_rows.size()));
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const GantryMotorParam& r = m_rows[i];
    gantryrows::ShowRow(m_list, static_cast<int>(i), r.code, r.masterValue, r.slaveValue, r.checked, m_link.Catalogue(),
                        m_linear, true);
  }
}

void CGantryMotorSettingChildDlg::OnSelectAll() {
  const bool on = ControlAs<QCheckBox>(IDC_ALL)->isChecked();
  for (GantryMotorParam& r : m_rows) r.checked = on ? 1 : 0;
  ShowRows();
}

void CGantryMotorSettingChildDlg::OnUpload() {
  std::vector<GantryMotorParam> rows = m_rows;
  QString failure;
  CParamTarget* cat = m_link.Catalogue();
  if (!RunDrive([&] {
        m_link.Unlock(GantryLink::kMaster);
        m_link.Unlock(GantryLink::kSlave);
        for (GantryMotorParam& r : rows) {
          double master = 0, slave = 0;
          if (!m_link.ReadParamValue(r.code, master, 10)) {
            failure = U("主轴通信异常");
            return;
          }
          if (!m_link.ReadSlaveParamValue(r.code, slave, 10)) {
            failure = U("从轴通信异常");
            return;
          }
          CDBPARAMETER p;
          if (cat && cat->FindParameter(r.code, p)) {
            r.masterValue = p.ValueToRaw(master);
            r.slaveValue = p.ValueToRaw(slave);
          }
        }
      }))
    return;
  m_rows = rows;  // rows read before a failure keep their new values
  ShowRows();
  if (!failure.isEmpty()) Tell(failure);
}

void CGantryMotorSettingChildDlg::OnCopy() {
  bool written = true;
  GantryLink::ReadyWait ready = GantryLink::kReady;
  CParamTarget* cat = m_link.Catalogue();
  const std::vector<GantryMotorParam> rows = m_rows;
  if (!RunDrive([&] {
        m_link.Unlock(GantryLink::kSlave);
        for (const GantryMotorParam& r : rows) {
          CDBPARAMETER p;
          if (!cat || !cat->FindParameter(r.code, p) || !m_link.WriteSlaveParamValue(r.code, p.RawToValue(r.masterValue))) {
            written = false;
            return;
          }
        }
        ready = m_link.WaitStoreReady(GantryLink::kSlave);
      }))
    return;
  if (!written) {
    Tell(U("从站通信异常"));
    return;
  }
  if (ready == GantryLink::kTimedOut) {
    Tell(U("从轴未就绪（0x303D），请检查从轴状态后再重新上电。"));
    return;
  }
  if (!Ask(U("电机参数拷贝完成，从轴重新上电后生效，点击“是”重新上电，否则点击“否”"))) return;
  RunDrive([&] { m_link.WriteSlaveRegister(10, kSoftReset, 1); });
}
