#include "CParamCompareAllSlaveChildDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CPrompt.h"
#include "EcatSysParam.h"
#include "MachineReportList.h"
#include "MachineWindowRunner.h"
#include "TranslateDialog.h"

namespace ecat {

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

CParamCompareAllSlaveChildDlg::CParamCompareAllSlaveChildDlg(CSysParam& sys, QWidget* parent)
    : CMachinePage(parent), m_sys(sys) {
  SetControlId(this, 1023);
  m_pathEdit = new QLineEdit(this);
  SetControlId(m_pathEdit, 1052);
  m_pathEdit->setEnabled(false);
  auto* browse = new QPushButton(U("浏览"), this);
  SetControlId(browse, 1054);
  auto* compare = new QPushButton(U("比较"), this);
  SetControlId(compare, 1008);
  browse->setAutoDefault(false);
  compare->setAutoDefault(false);
  m_model = new CMachineReportModel({{U("行号"), 50},
                                     {U("站号"), 80},
                                     {U("通信地址"), 80},
                                     {U("参数名称"), 150},
                                     {U("当前值"), 100},
                                     {U("配方值"), 100}},
                                    [this](int row, int column) { return CellText(row, column); }, this);
  m_list = MakeReportList(m_model, this, 1048);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(U("配方路径"), this), 0, 0);
  layout->addWidget(m_pathEdit, 0, 1);
  layout->addWidget(browse, 0, 2);
  layout->addWidget(compare, 0, 3);
  layout->setColumnStretch(1, 1);
  layout->addWidget(m_list, 1, 0, 1, 4);
  connect(browse, &QPushButton::clicked, this, &CParamCompareAllSlaveChildDlg::OnBrowse);
  connect(compare, &QPushButton::clicked, this, &CParamCompareAllSlaveChildDlg::OnCompare);
}


QString CParamCompareAllSlaveChildDlg::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount()) return {};
  const CCompareRecipeItem& r = m_rows[static_cast<size_t>(row)];
  switch (column) {
    case 0: return QString::asprintf("%03d", row + 1);
    case 1: return QString::fromStdString(r.m_strStation);
    case 2: return QString::fromStdString(r.m_pDefinition->GetCode());
    case 3: return QString::fromStdString(r.m_pDefinition->GetName());
    case 4: return QString::fromStdString(r.m_strCurrent);
    case 5: return QString::fromStdString(r.m_strRecipe);
    default: return {};
  }
}

void CParamCompareAllSlaveChildDlg::OnBrowse() {
  m_strRecipePath = AskRecipeOpenPath(this);
  m_pathEdit->setText(m_strRecipePath);
}

void CParamCompareAllSlaveChildDlg::OnCompare() {
  m_rows.clear();
  m_model->SetItemCount(0);
  const ModuleList modules = ProjectModules(m_sys);
  if (m_strRecipePath.isEmpty() || modules.empty()) return;
  CMachineRecipeFile file;
  if (!file.Load(m_strRecipePath.toStdString())) {
    CPrompt::Instance()->Show(this, U("无法读取配方文件：%1").arg(m_strRecipePath), QString(), CPrompt::kOk,
                              CPrompt::kNoIcon);
    return;
  }
  CParamTransferEngine engine(m_sys);
  AddMachineJobs(engine, modules);
  m_run(engine, CParamTransferEngine::kRead);
  m_compared = modules;
  m_rows = CompareRecipe(file, modules, FailedSet(engine));
  m_model->SetItemCount(RowCount());
}

}  // namespace ecat
