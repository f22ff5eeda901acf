#include "CDlgParamUploadList.h"

#include <QListWidget>
#include <QPushButton>

#include "CNumberText.h"
#include "LanguageTexts.h"
#include "ParamLang.h"
#include "TranslateDialog.h"

CDlgParamUploadList::CDlgParamUploadList(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("写入参数列表"));
  resize(279, 201);
  m_list = new QListWidget(this);
  m_list->setSortingEnabled(true);
  m_list->setGeometry(4, 6, 270, 160);
  SetControlId(m_list, 1088);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setGeometry(60, 172, 75, 23);
  ok->setDefault(true);
  SetControlId(ok, 1);
  auto* back = new QPushButton(QStringLiteral("返回"), this);
  back->setGeometry(141, 172, 75, 23);
  SetControlId(back, 2);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

int CDlgParamUploadList::exec() {
  m_list->clear();
  // Each line names the parameter and the value that is to be written.
  for (size_t i = 0; i < m_records.size(); ++i) {
    const CDBPARAMETER& p = m_records[i];
    m_list->addItem(QString::fromStdString(numtext::Format("【%03d】【%s】【%s】", static_cast<int>(i + 1), p.Name.c_str(),
                                                           p.RawToDisplayText(p.CurValue).c_str())));
  }
  // Rows left out are named too, so nothing is dropped without a word.
  for (const CDBPARAMETER& p : m_notWritten)
    m_list->addItem(QString::fromStdString("【---】【" + p.Name + "】") + LangText(GetLangString("IDS_DlgParamUploadList_3")));
  if (m_records.empty()) setWindowTitle(windowTitle() + LangText(GetLangString("IDS_DlgParamUploadList_2")));
  return QDialog::exec();
}
