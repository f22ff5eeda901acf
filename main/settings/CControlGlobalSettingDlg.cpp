#include "CControlGlobalSettingDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CPositionControlSettingDlg.h"
#include "CSpeedControlSettingDlg.h"
#include "CTorqueControlSettingDlg.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CControlGlobalSettingDlg::CControlGlobalSettingDlg(QWidget* parent) : TCard(parent) {
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(U("控制模式"), this));
  row->addWidget(new QComboBox(this));  // never filled or read
  row->addStretch(1);
  top->addLayout(row);
  m_tabs = new QTabWidget(this);
  m_pages = {new CPositionControlSettingDlg, new CSpeedControlSettingDlg, new CTorqueControlSettingDlg};
  m_tabs->addTab(m_pages[0], U("位置模式"));
  m_tabs->addTab(m_pages[1], U("速度模式"));
  m_tabs->addTab(m_pages[2], U("转矩模式"));
  m_tabs->setCurrentIndex(0);
  m_tabs->setTabVisible(1, false);
  top->addWidget(m_tabs, 1);
  resize(1000, 560);
}
