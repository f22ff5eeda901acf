#include "CParamCompareDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CMachineParamManageDlg.h"
#include "CParamCompareAllSlaveChildDlg.h"
#include "CParamCompareCurrentChildDlg.h"
#include "CSalveParamCopyDlg.h"
#include "CMachinePage.h"
#include "TranslateDialog.h"

namespace ecat {

CParamCompareDlg::CParamCompareDlg(CSysParam& sys, QWidget* parent) : QDialog(parent) {
  SetControlId(this, 135);
  setWindowTitle(QString::fromUtf8("整机参数管理"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  m_tabs = new QTabWidget(this);
  SetControlId(m_tabs, 17404);
  m_tabs->setTabPosition(QTabWidget::North);
  m_tabs->setTabsClosable(false);
  m_recipe = new CMachineParamManageDlg(sys, m_tabs);
  m_copy = new CSalveParamCopyDlg(sys, m_tabs);
  m_slaves = new CParamCompareCurrentChildDlg(sys, m_tabs);
  m_recipeCompare = new CParamCompareAllSlaveChildDlg(sys, m_tabs);
  m_tabs->addTab(m_copy, QString::fromUtf8("轴间参数复制"));
  m_tabs->addTab(m_slaves, QString::fromUtf8("轴间参数比较"));
  m_tabs->addTab(m_recipeCompare, QString::fromUtf8("整机配方比较"));
  m_tabs->addTab(m_recipe, QString::fromUtf8("整机配方管理"));
  m_tabs->setCurrentIndex(0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_tabs);
  resize(720, 520);
}

void CParamCompareDlg::keyPressEvent(QKeyEvent* event) {
  if (IsDialogKey(event)) return;
  QDialog::keyPressEvent(event);
}

void CParamCompareDlg::closeEvent(QCloseEvent* event) {
  event->accept();
  hide();
}

}  // namespace ecat
