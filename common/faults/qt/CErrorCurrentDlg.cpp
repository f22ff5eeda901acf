#include "CErrorCurrentDlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "CErrorDetailChildDlg.h"
#include "FaultHistory.h"
#include "TranslateDialog.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CErrorCurrentDlg::CErrorCurrentDlg(const FaultScreenContext& context, QWidget* parent)
    : TCard(parent), CDriveWindow(this), m_context(context) {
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
  m_offline = new QLabel(this);
  m_offline->setWordWrap(true);
  m_offline->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_offline);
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
  // Offline: why, whole (the status bar has room for its start only).
  const std::string offline = m_context.IsConnected() ? std::string() : m_context.OfflineReason();
  m_offline->setText(U("离线：") + QString::fromStdString(offline));
  m_offline->setVisible(!offline.empty());
}

CErrorCurrentDlg::~CErrorCurrentDlg() = default;

void CErrorCurrentDlg::OnRefresh() { ShowCurrent(); }

void CErrorCurrentDlg::OnReset() {
  if (!m_context.IsConnected()) {
    Tell(U("设备通信已断开"));
    return;
  }
  CInterfaceModbusRtu* drive = m_context.drive;
  auto outcome = std::make_shared<faulthistory::ResetOutcome>(faulthistory::ResetOutcome::NoCommunication);
  m_reset->setEnabled(false);
  RunDrive([drive, outcome] { *outcome = faulthistory::ResetFault(drive); },
           [this, outcome] {
             m_reset->setEnabled(true);
             switch (*outcome) {
               case faulthistory::ResetOutcome::Done: ShowCurrent(); break;
               case faulthistory::ResetOutcome::ServoEnabled: Tell(U("伺服使能状态，无法进行故障复位！")); break;
               case faulthistory::ResetOutcome::Refused: Tell(U("伺服使能时，无法进行故障复位！")); break;
               case faulthistory::ResetOutcome::NoCommunication: Tell(U("通信失败，请检查连接是否正常")); break;
             }
           });
}
