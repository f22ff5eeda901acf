#include "CMachineParamManageDlg.h"

#include <map>
#include <set>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CPrompt.h"
#include "EcatSysParam.h"
#include "MachineWindowRunner.h"
#include "TranslateDialog.h"

namespace ecat {

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(U(text), parent);
  SetControlId(b, id);
  b->setAutoDefault(false);
  b->setMinimumWidth(110);
  return b;
}

QCheckBox* Check(QWidget* parent, int id, const char* text, bool checked) {
  auto* c = new QCheckBox(U(text), parent);
  SetControlId(c, id);
  c->setChecked(checked);
  return c;
}
}  // namespace

CMachineParamManageDlg::CMachineParamManageDlg(CSysParam& sys, QWidget* parent)
    : CMachinePage(parent), m_sys(sys), m_pEngine(std::make_unique<CParamTransferEngine>(sys)) {
  SetControlId(this, 6182);
  auto* layout = new QVBoxLayout(this);

  auto* exportBox = new QGroupBox(U("整机配方导出"), this);
  auto* exportLayout = new QHBoxLayout(exportBox);
  QPushButton* exportButton = Button(exportBox, 1024, "导出配方");
  m_update = Check(exportBox, 6811, "导出前从驱动器更新最新值", true);
  exportLayout->addWidget(exportButton);
  exportLayout->addWidget(m_update);
  exportLayout->addStretch();
  layout->addWidget(exportBox);

  auto* importBox = new QGroupBox(U("整机配方导入"), this);
  auto* importLayout = new QHBoxLayout(importBox);
  QPushButton* importButton = Button(importBox, 6812, "导入配方");
  m_download = Check(importBox, 6813, "同时下载至驱动器", false);
  m_restart = Check(importBox, 6272, "下载驱动器完成后，重启驱动器", false);
  importLayout->addWidget(importButton);
  importLayout->addWidget(m_download);
  importLayout->addWidget(m_restart);
  importLayout->addStretch();
  layout->addWidget(importBox);

  auto* resetBox = new QGroupBox(U("软件复位"), this);
  auto* resetLayout = new QHBoxLayout(resetBox);
  QPushButton* resetButton = Button(resetBox, 6706, "软件复位");
  resetLayout->addWidget(resetButton);
  resetLayout->addWidget(new QLabel(U("只复位我司设备从站。"), resetBox));
  resetLayout->addStretch();
  layout->addWidget(resetBox);
  layout->addStretch();

  connect(exportButton, &QPushButton::clicked, this, &CMachineParamManageDlg::OnExportRecipe);
  connect(importButton, &QPushButton::clicked, this, &CMachineParamManageDlg::ImportRecipe);
  connect(resetButton, &QPushButton::clicked, this, &CMachineParamManageDlg::OnResetAllSlaves);
}

CMachineParamManageDlg::~CMachineParamManageDlg() = default;

int CMachineParamManageDlg::Message(const QString& text) {
  return CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}


void CMachineParamManageDlg::OnExportRecipe() {
  const ModuleList modules = ProjectModules(m_sys);
  if (modules.empty()) return;
  // The file always holds what the drives hold now: they are read first.
  m_pEngine->ClearJobs();
  AddMachineJobs(*m_pEngine, modules);
  m_run(*m_pEngine, CParamTransferEngine::kRead);
  if (m_pEngine->WasNetworkLost() || m_pEngine->WasStopped()) {
    // Most values would be the project's, not the drives'.
    Message(m_pEngine->WasNetworkLost() ? U("读取中断：网络已断开，未导出配方。") : U("读取已停止，未导出配方。"));
    return;
  }
  ExportRecipe(modules, m_pEngine->GetFailures());
}

void CMachineParamManageDlg::ExportRecipe(const ModuleList& modules, const std::vector<CRWDataItem*>& failures) {
  const QString path = AskRecipeSavePath(this);
  if (path.isEmpty()) return;
  // A value that was not read is not written: its row is left out, and an
  // import of the file leaves that parameter as it is.
  const std::set<const CProjectVariable*> unread = UnreadVariables(modules, failures);
  if (!WriteRecipeFile(path.toStdString(), BuildRecipeText(modules, unread))) {
    Message(U("无法写入配方文件：%1").arg(path));
    return;
  }
  if (unread.empty()) {
    Message(U("导出配方成功"));
    return;
  }
  // Which slaves, how many rows each, and why (the first reason of each).
  std::map<int, std::pair<int, std::string>> bySlave;
  for (const CRWDataItem* f : failures) {
    auto& [rows, reason] = bySlave[f->m_nStation];
    ++rows;
    if (reason.empty()) reason = f->m_strReason;
  }
  QString lines;
  for (const auto& [station, what] : bySlave) {
    lines += U("\n站号[%1]：%2行").arg(station).arg(what.first);
    if (!what.second.empty()) lines += U("（%1）").arg(QString::fromStdString(what.second));
  }
  Message(U("配方已导出，但以下从站有参数未能从驱动器读出，这些行未写入文件：%1").arg(lines));
}

void CMachineParamManageDlg::ImportRecipe() {
  const QString path = AskRecipeOpenPath(this);
  const ModuleList modules = ProjectModules(m_sys);
  if (path.isEmpty() || modules.empty()) return;
  CMachineRecipeFile file;
  if (!file.Load(path.toStdString())) {
    Message(U("无法读取配方文件：%1").arg(path));
    return;
  }
  const RecipeImportPlan plan = PlanRecipeImport(file, modules);
  if (!plan.problems.empty()) {
    ShowFailures(this, plan.problems);
    Message(U("配方中有%1个参数值无效，未导入任何参数。").arg(plan.problems.size()));
    return;
  }
  ApplyRecipeImport(plan);
  if (!m_download->isChecked()) return;
  const WriteOutcome written = WriteSelectedToSlaves(m_sys, modules, m_run, m_restart->isChecked());
  if (!written.complete) {
    Message(written.networkLost ? U("下载中断：网络已断开，驱动器未重启。")
                                : U("下载未全部完成，失败的参数已列出，驱动器未重启。"));
    return;
  }
}

void CMachineParamManageDlg::OnResetAllSlaves() { RestartAllSlaves(m_sys, ProjectModules(m_sys), m_run); }

}  // namespace ecat
