#include "CSalveParamCopyDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "CPrompt.h"
#include "CTreeComboBox.h"
#include "EcatSysParam.h"
#include "MachineWindowRunner.h"
#include "SlaveParamCopy.h"
#include "TranslateDialog.h"
#include "LanguageTexts.h"

namespace ecat {

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kGroupRole = Qt::UserRole + 1;

void AddGroupItems(QTreeWidgetItem* parent, const std::vector<GroupNode>& nodes) {
  for (const GroupNode& node : nodes) {
    auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(node.group->m_strName)));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, kGroupRole, QVariant::fromValue(static_cast<void*>(node.group)));
    AddGroupItems(item, node.children);
    item->setExpanded(true);
  }
}
}  // namespace

ModuleList SlaveEntries(CSysParam& sys, std::vector<QString>* texts) {
  ModuleList out;
  for (const auto& module : ProjectModules(sys)) {
    if (!module || module->GetDictionary() == nullptr) continue;
    out.push_back(module);
    if (texts)
      texts->push_back(QString::asprintf("Slave_%s: %s", module->GetName().c_str(),
                                         module->GetDictionary()->GetName().c_str()));
  }
  return out;
}

CSalveParamCopyDlg::CSalveParamCopyDlg(CSysParam& sys, QWidget* parent)
    : CMachinePage(parent), m_sys(sys) {
  SetControlId(this, 6810);
  auto* layout = new QGridLayout(this);

  auto* sourceBox = new QGroupBox(U("源驱动器"), this);
  auto* sourceLayout = new QHBoxLayout(sourceBox);
  m_source = new QComboBox(sourceBox);
  SetControlId(m_source, 1027);
  m_groups = new CTreeComboBox(sourceBox);
  SetControlId(m_groups, 1028);
  sourceLayout->addWidget(m_source, 1);
  sourceLayout->addSpacing(12);
  sourceLayout->addWidget(new QLabel(U("参数组"), sourceBox));
  sourceLayout->addWidget(m_groups, 1);

  auto* targetBox = new QGroupBox(U("目标驱动器"), this);
  auto* targetLayout = new QVBoxLayout(targetBox);
  m_targets = new QListWidget(targetBox);
  SetControlId(m_targets, 1088);
  m_targets->setSelectionMode(QAbstractItemView::SingleSelection);
  m_selectAll = new QCheckBox(U("全选"), targetBox);
  SetControlId(m_selectAll, 6270);
  targetLayout->addWidget(m_targets);
  targetLayout->addWidget(m_selectAll);

  auto* optionBox = new QGroupBox(U("选项"), this);
  auto* optionLayout = new QHBoxLayout(optionBox);
  m_write = new QCheckBox(U("同时写入目标驱动器"), optionBox);
  SetControlId(m_write, 6813);
  m_write->setChecked(true);
  m_restart = new QCheckBox(U("重启目标驱动器"), optionBox);
  SetControlId(m_restart, 6272);
  m_copy = new QPushButton(U("执行"), optionBox);
  SetControlId(m_copy, 1025);
  m_copy->setAutoDefault(false);
  optionLayout->addWidget(m_write);
  optionLayout->addWidget(m_restart);
  optionLayout->addStretch();
  optionLayout->addWidget(m_copy);

  layout->addWidget(sourceBox, 0, 0);
  layout->addWidget(targetBox, 1, 0);
  layout->addWidget(optionBox, 2, 0);
  layout->setRowStretch(1, 1);

  // Initialisation: the slave rows, the prompt, the source's groups.
  std::vector<QString> texts;
  m_modules = SlaveEntries(m_sys, &texts);
  for (const QString& text : texts) {
    m_source->addItem(text);
    auto* row = new QListWidgetItem(text, m_targets);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Unchecked);
  }
  if (!m_modules.empty()) m_source->setCurrentIndex(0);
  // The prompt in the chosen language; the program's own English text
  // where the language file has none.
  const std::string prompt = GetLangString("IDS_SalveParamCopyDlg_Prompt");
  m_groups->SetShownText(prompt == "Not found" ? QStringLiteral("Click here for options") : QString::fromStdString(prompt));
  OnSourceChanged();

  connect(m_source, qOverload<int>(&QComboBox::activated), this, [this](int) { OnSourceChanged(); });
  connect(m_selectAll, &QCheckBox::clicked, this, &CSalveParamCopyDlg::OnSelectAll);
  connect(m_copy, &QPushButton::clicked, this, &CSalveParamCopyDlg::OnCopy);
}

std::shared_ptr<CProjectModule> CSalveParamCopyDlg::ModuleAt(int row) const {
  return row >= 0 && row < static_cast<int>(m_modules.size()) ? m_modules[static_cast<size_t>(row)] : nullptr;
}


void CSalveParamCopyDlg::OnSourceChanged() {
  // The source is never its own target.
  const int source = m_source->currentIndex();
  for (int i = 0; i < m_targets->count(); ++i) {
    QListWidgetItem* row = m_targets->item(i);
    row->setFlags(i == source ? row->flags() & ~Qt::ItemIsEnabled : row->flags() | Qt::ItemIsEnabled);
  }
  FillGroupTree();
}

void CSalveParamCopyDlg::FillGroupTree() {
  QTreeWidget* tree = m_groups->Tree();
  tree->clear();
  std::shared_ptr<CProjectModule> source = ModuleAt(m_source->currentIndex());
  if (!source || source->GetDictionary() == nullptr) return;
  auto* root = new QTreeWidgetItem(tree, QStringList(U("所有参数")));
  root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
  root->setCheckState(0, Qt::Unchecked);
  AddGroupItems(root, BuildGroupTree(*source->GetDictionary()));
  root->setExpanded(true);
}

void CSalveParamCopyDlg::OnSelectAll() {
  const Qt::CheckState state = m_selectAll->isChecked() ? Qt::Checked : Qt::Unchecked;
  for (int i = 0; i < m_targets->count(); ++i) m_targets->item(i)->setCheckState(state);
}

void CSalveParamCopyDlg::CollectFrom(QTreeWidgetItem* item) {
  if (item->childCount() > 0) {
    for (int i = 0; i < item->childCount(); ++i) CollectFrom(item->child(i));
    return;
  }
  auto* group = static_cast<CVariableGroup*>(item->data(0, kGroupRole).value<void*>());
  if (item->checkState(0) == Qt::Checked && group != nullptr) m_selectedGroups.emplace(group->m_strNumber, group);
}

void CSalveParamCopyDlg::CollectCheckedGroups() {
  m_selectedGroups.clear();
  QTreeWidget* tree = m_groups->Tree();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) CollectFrom(tree->topLevelItem(i));
}

void CSalveParamCopyDlg::OnCopy() {
  SlaveCopyRequest request;
  request.source = ModuleAt(m_source->currentIndex());
  if (!request.source) return;
  CollectCheckedGroups();
  for (const auto& entry : m_selectedGroups) request.groupNumbers.insert(entry.first);
  for (int i = 0; i < m_targets->count(); ++i) {
    QListWidgetItem* row = m_targets->item(i);
    if ((row->flags() & Qt::ItemIsEnabled) && row->checkState() == Qt::Checked) request.targets.push_back(ModuleAt(i));
  }
  request.writeToDrives = m_write->isChecked();
  request.restartSlaves = m_write->isChecked() && m_restart->isChecked();
  m_copy->setEnabled(false);
  const SlaveCopyOutcome out = CopySlaveParameters(m_sys, request, m_run);
  m_copy->setEnabled(true);
  // The engines' failure windows have listed what was not read or written;
  // the values the targets cannot hold are listed here. The end is said
  // the same way whatever was listed.
  ShowFailures(this, out.refused);
  CPrompt::Instance()->Show(this, U("拷贝完成"), QString(), CPrompt::kOk, CPrompt::kNoIcon);
}

}  // namespace ecat
