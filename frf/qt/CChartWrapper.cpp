#include "CChartWrapper.h"

#include "CMechanicalBodeChart.h"
#include "EmergencyStopReach.h"

CChartWrapper::~CChartWrapper() { Destroy(); }

CChartWrapper& CChartWrapper::operator=(const CChartWrapper& other) {
  m_pDlg = other.m_pDlg;
  return *this;
}

QWidget* CChartWrapper::Create(CInterfaceModbusRtu* drive, QWidget* parent,
                               std::function<void()> openPoleIdentification) {
  if (m_pDlg && m_pDlg->IsDestroyed()) Destroy();
  if (!m_pDlg) {
    m_pDlg = new CMechanicalBodeChart(parent);
    m_pDlg->SetModbusRtu(drive);
    m_pDlg->SetPoleIdentification(std::move(openPoleIdentification));
    m_pDlg->OnInitDialog();
  }
  return m_pDlg;
}

void CChartWrapper::Destroy() {
  delete m_pDlg;
  m_pDlg = nullptr;
}

void CChartWrapper::ShowDlg(CInterfaceModbusRtu* drive) {
  CMechanicalBodeChart dlg(nullptr);
  dlg.SetModbusRtu(drive);
  dlg.OnInitDialog();
  estopreach::Exec(dlg);
}
