#include "CTuneDlg.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CAutoTuneDlg.h"
#include "CManualTuneDlg.h"

CTuneDlg::CTuneDlg(const TuneWindowContext& c, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("增益调整"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* top = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_auto = new CAutoTuneDlg(c, m_tabs);
  m_manual = new CManualTuneDlg(c, m_tabs);
  m_tabs->addTab(m_auto, QString::fromUtf8("自动增益调整"));
  m_tabs->addTab(m_manual, QString::fromUtf8("手动增益调整"));
  m_tabs->setCurrentIndex(0);
  top->addWidget(m_tabs);
}

CTuneDlg::~CTuneDlg() {
  m_tabs->clear();
  delete m_auto;
  delete m_manual;
}

void CTuneDlg::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }
