#include "CErrorManagerDlg.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "CErrorCurrentDlg.h"
#include "CErrorHistoryDlg.h"
#include "TranslateDialog.h"

CErrorManagerDlg::CErrorManagerDlg(const FaultScreenContext& context, QWidget* parent) : QDialog(parent) {
  SetControlId(this, kTemplateId);
  setWindowTitle(QString::fromUtf8("故障&警告"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  m_tabs = new QTabWidget(this);
  SetControlId(m_tabs, 17404);
  m_tabs->setDocumentMode(false);
  layout->addWidget(m_tabs);
  m_current = new CErrorCurrentDlg(context, m_tabs);
  m_history = new CErrorHistoryDlg(context, m_tabs);
  m_tabs->addTab(m_current, QString::fromUtf8("当前故障"));
  m_tabs->addTab(m_history, QString::fromUtf8("故障历史"));
  m_tabs->setCurrentIndex(0);
  resize(900, 620);
}
