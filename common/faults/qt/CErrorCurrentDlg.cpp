#include "CErrorCurrentDlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CDriveWork.h"
#include "CErrorDetailChildDlg.h"
#include "CPrompt.h"
#include "CThread.h"
#include "FaultHistory.h"
#include "TranslateDialog.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CErrorCurrentDlg::CErrorCurrentDlg(const FaultScreenContext& context, QWidget* parent)
    : TCard(parent), m_context(context) {
  // A page inside its owner, not a window of its own.
  setWindowFlags(Qt::Widget);
  SetControlId(this, kTemplateId);
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  m_refresh = new QPushButton(U("刷新"), this);
  SetControlId(m_refresh, 6740);
  m_reset = new QPushButton(U("故障复位"), this);
  SetControlId(m_reset, 6706);
  buttons->addWidget(m_refresh);
  buttons->addWidget(m_reset);
  buttons->addStretch();
  layout->addLayout(buttons);
  m_emergency = new QLabel(this);
  m_emergency->setWordWrap(true);
  layout->addWidget(m_emergency);
  m_panel = new CErrorDetailChildDlg(*m_context.dictionary, this);
  layout->addWidget(m_panel, 1);
  m_panel->show();
  connect(m_refresh, &QPushButton::clicked, this, &CErrorCurrentDlg::OnRefresh);
  connect(m_reset, &QPushButton::clicked, this, &CErrorCurrentDlg::OnReset);
  ShowCurrent();
}

void CErrorCurrentDlg::ShowCurrent() {
  m_panel->ShowFault(m_context.CurrentFaultKey());
  const std::string emergency = m_context.LastEmergency();
  m_emergency->setText(U("最近紧急报文：") + QString::fromStdString(emergency));
  m_emergency->setVisible(!emergency.empty());
}

CErrorCurrentDlg::~CErrorCurrentDlg() { drivework::Stop(m_worker); }

int CErrorCurrentDlg::Message(const QString& text) {
  return CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kNoIcon);
}

void CErrorCurrentDlg::OnRefresh() { ShowCurrent(); }

void CErrorCurrentDlg::OnReset() {
  if (!m_context.IsConnected()) {
    Message(U("设备通信已断开"));
    return;
  }
  auto outcome = faulthistory::ResetOutcome::NoCommunication;
  CInterfaceModbusRtu* drive = m_context.drive;
  m_reset->setEnabled(false);
  if (!drivework::RunAndWait(this, m_worker, [&](CThread*) { outcome = faulthistory::ResetFault(drive); })) return;
  m_reset->setEnabled(true);
  switch (outcome) {
    case faulthistory::ResetOutcome::Done: ShowCurrent(); break;
    case faulthistory::ResetOutcome::ServoEnabled: Message(U("伺服使能状态，无法进行故障复位！")); break;
    case faulthistory::ResetOutcome::Refused: Message(U("伺服使能时，无法进行故障复位！")); break;
    case faulthistory::ResetOutcome::NoCommunication: Message(U("通信失败，请检查连接是否正常")); break;
  }
}

