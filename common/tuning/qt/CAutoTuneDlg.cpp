#include "CAutoTuneDlg.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "CETuneDlg.h"
#include "CSTuneDlg.h"

CAutoTuneDlg::CAutoTuneDlg(const TuneWindowContext& c, QWidget* parent) : QWidget(parent) {
  auto* top = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_stune = new CSTuneDlg(c, m_tabs);
  m_etune = new CETuneDlg(c, m_tabs);
  m_tabs->addTab(m_stune, QString::fromUtf8("单参数"));
  m_tabs->addTab(m_etune, QString::fromUtf8("自调整"));
  m_tabs->setCurrentIndex(0);
  top->addWidget(m_tabs);
}

CAutoTuneDlg::~CAutoTuneDlg() {
  // The pages go in order: response level, then automatic tuning.
  m_tabs->clear();
  delete m_stune;
  delete m_etune;
}
