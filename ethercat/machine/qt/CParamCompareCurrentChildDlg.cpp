#include "CParamCompareCurrentChildDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "CPrompt.h"
#include "CSalveParamCopyDlg.h"
#include "EcatSysParam.h"
#include "MachineReportList.h"
#include "MachineWindowRunner.h"
#include "TranslateDialog.h"

namespace ecat {

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

CParamCompareCurrentChildDlg::CParamCompareCurrentChildDlg(CSysParam& sys, QWidget* parent)
    : CMachinePage(parent), m_sys(sys) {
  SetControlId(this, 1022);
  m_first = new QComboBox(this);
  SetControlId(m_first, 1049);
  m_second = new QComboBox(this);
  SetControlId(m_second, 1050);
  auto* compare = new QPushButton(U("比较"), this);
  SetControlId(compare, 1008);
  compare->setAutoDefault(false);
  m_model = new CMachineReportModel({{U("行号"), 80},
                                     {U("通信地址"), 100},
                                     {U("参数名称"), 150},
                                     {U("驱动器1"), 150},
                                     {U("驱动器2"), 150}},
                                    [this](int row, int column) { return CellText(row, column); }, this);
  m_list = MakeReportList(m_model, this, 1048);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(U("驱动器"), this), 0, 0);
  layout->addWidget(m_first, 0, 1);
  layout->addWidget(new QLabel(U("与"), this), 0, 2);
  layout->addWidget(m_second, 0, 3);
  layout->addWidget(compare, 0, 4);
  layout->setColumnStretch(1, 1);
  layout->setColumnStretch(3, 1);
  layout->addWidget(m_list, 1, 0, 1, 5);

  std::vector<QString> texts;
  m_modules = SlaveEntries(m_sys, &texts);
  for (const QString& t : texts) {
    m_first->addItem(t);
    m_second->addItem(t);
  }
  connect(compare, &QPushButton::clicked, this, &CParamCompareCurrentChildDlg::OnCompare);
}


QString CParamCompareCurrentChildDlg::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount()) return {};
  const CCompareItem& r = m_rows[static_cast<size_t>(row)];
  switch (column) {
    case 0: return QString::asprintf("%03d", row + 1);
    case 1: return QString::fromStdString(r.m_strCode);
    case 2: return QString::fromStdString(r.m_strName);
    case 3: return QString::fromStdString(r.m_strValue1);
    case 4: return QString::fromStdString(r.m_strValue2);
    default: return {};
  }
}

void CParamCompareCurrentChildDlg::RefreshSlave(const std::shared_ptr<CProjectModule>& module,
                                                std::set<std::pair<int, std::string>>& failed) {
  CParamTransferEngine engine(m_sys);
  engine.AddSlaveJob(ModuleStation(*module), CompareVariables(*module));
  m_run(engine, CParamTransferEngine::kRead);
  for (const auto& f : FailedSet(engine)) failed.insert(f);
}

void CParamCompareCurrentChildDlg::OnCompare() {
  m_rows.clear();
  m_model->SetItemCount(0);
  const int a = m_first->currentIndex(), b = m_second->currentIndex();
  if (a < 0 || b < 0 || a >= static_cast<int>(m_modules.size()) || b >= static_cast<int>(m_modules.size())) return;
  if (a == b) {
    CPrompt::Instance()->Show(this, U("对比从站为同一从站！"), QString(), CPrompt::kOk, CPrompt::kNoIcon);
    return;
  }
  const auto first = m_modules[static_cast<size_t>(a)], second = m_modules[static_cast<size_t>(b)];
  std::set<std::pair<int, std::string>> failed;
  RefreshSlave(first, failed);
  RefreshSlave(second, failed);
  m_rows = CompareSlaves(*first, *second, failed);
  m_model->SetItemCount(RowCount());
}

}  // namespace ecat
