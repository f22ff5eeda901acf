#include "CNewScopeContiPathDlg.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CDirTreeCtrl.h"
#include "IniProfile.h"
#include "LanguageTexts.h"
#include "ScopeSettingsFile.h"
#include "TranslateDialog.h"
#include "CPrompt.h"

namespace {
QString L(const char* key) { return QString::fromStdString(GetLangString(key)); }
}

CNewScopeContiPathDlg::CNewScopeContiPathDlg(std::string iniPath, QWidget* parent)
    : QDialog(parent), m_iniPath(std::move(iniPath)) {
  setObjectName("IDD_187");
  setWindowTitle(QString::fromUtf8("连续采样文件路径设置"));
  m_edit = new QLineEdit;
  m_tree = new CDirTreeCtrl;
  auto* set = new QPushButton(QString::fromUtf8("设 定"));
  auto* close = new QPushButton(QString::fromUtf8("关 闭"));
  set->setDefault(true);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(set, QDialogButtonBox::ActionRole);
  buttons->addButton(close, QDialogButtonBox::RejectRole);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_edit);
  layout->addWidget(m_tree, 1);
  layout->addWidget(buttons);
  resize(460, 420);
  connect(set, &QPushButton::clicked, this, &CNewScopeContiPathDlg::OnOK);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  TranslateDialog(this, 187);

  m_folder = QString::fromStdString(tw::GetPrivateProfileString("NewScopeFilePath", "path", "/", m_iniPath));
  m_edit->setText(m_folder);
  m_tree->DisplayTree();
  m_tree->SetSelPath(m_folder);
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    m_folder = m_tree->GetFullPath(item);
    m_edit->setText(m_folder);
  });
}

// A folder that could not be stored is reported, never confirmed.
void CNewScopeContiPathDlg::OnOK() {
  m_folder = m_edit->text();
  if (SaveScopeFolder(m_iniPath, m_folder.toStdString())) {
    m_stored = m_folder;
    CPrompt::Instance()->Show(this, L("IDS_NewScopeContiPathDlg_1"), L("IDS_NewScopeContiPathDlg_2"), CPrompt::kOk,
                              CPrompt::kInformation);
  } else {
    CPrompt::Instance()->Show(this, L("IDS_NewScopeContiPathDlg_3"), L("IDS_NewScopeContiPathDlg_2"), CPrompt::kOk,
                              CPrompt::kInformation);
  }
}
