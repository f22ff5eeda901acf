#include "CEcatMainFrame.h"
#include "CDriveCommands.h"
#include "CEmergencyStop.h"
#include "EcatEmergencyStop.h"
#include "EmergencyStopReach.h"

#include "CDIDOStatusPDlg.h"
#include "CDlgParamUserLogin.h"
#include "CFileChooser.h"
#include "CNewScopeFrame.h"
#include "WindowPlacement.h"
#include "CMotorParamDlg.h"
#include "EcatMotorContext.h"
#include "CPrecisionManageDlg.h"
#include "EcatPrecision.h"
#include "EcatScope.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "CDlgParamRealData.h"
#include "CECATMaster.h"
#include "CErrorDictionary.h"
#include "CErrorManagerDlg.h"
#include "CInertiaIdentifyDlg.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CDDLAllIndentifyDlg.h"
#include "CDDRIdentifyDlg.h"
#include "EcatIdentify.h"
#include "CPositionJog.h"
#include "CSpeedJogDlg.h"
#include "CTuneDlg.h"
#include "CZeroDlg.h"
#include "EcatMotion.h"
#include "EcatTuning.h"
#include "AppIcons.h"
#include "CEtherCATDeviceScanDlg.h"
#include "CPaneStatusBar.h"
#include "CParamCompareDlg.h"
#include "CParaFrame.h"
#include "CParaView.h"
#include "CPrompt.h"
#include "CEcatStationDrive.h"
#include "HelpWindow.h"
#include "DriveServices.h"
#include "EcatSysParam.h"
#include "LanguageTexts.h"
#include "QuillfenCommands.h"
#include "StatusPanes.h"

namespace ecat {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QString L(const char* key) { return QString::fromStdString(GetLangString(key)); }

// The commands of the toolbar, in order (0 is a separator), with the texts
// their tips show and their pictures.
struct ToolButton {
  int id;
  const char* text;
  const char* icon;
};
const ToolButton kToolButtons[] = {
    {qcmd::kNewDevice, "添加设备", "new-device"},
    {0, nullptr, nullptr},
    {qcmd::kConnect, "连接", "connect"},
    {qcmd::kDisconnect, "断开连接", "disconnect"},
    {0, nullptr, nullptr},
    {qcmd::kParameterView, "参数编辑", "parameter-view"},
    {qcmd::kParamUserLogin, "参数用户登录", "param-user-login"},
    {0, nullptr, nullptr},
    {qcmd::kMotorSetup, "电机参数设定", "motor-setup"},
    {qcmd::kPoleIdentify, "磁极辨识", "pole-identify"},
    {0, nullptr, nullptr},
    {qcmd::kSpeedJog, "速度JOG", "speed-jog"},
    {qcmd::kPositionJog, "位置JOG", "position-jog"},
    {qcmd::kPresetTasks, "预设位置任务", "preset-tasks"},
    {qcmd::kHoming, "回零", "homing"},
    {qcmd::kPrecision, "精度补偿", "precision"},
    {0, nullptr, nullptr},
    {qcmd::kInertia, "惯量辨识", "inertia"},
    {qcmd::kTune, "增益调整", "tune"},
    {0, nullptr, nullptr},
    {qcmd::kDiDoStatus, "DI/DO监控", "dido-status"},
    {qcmd::kRealTimeMonitor, "实时数据显示", "realtime-monitor"},
    {qcmd::kScope, "示波器", "scope"},
    {0, nullptr, nullptr},
    {qcmd::kSoftReset, "设备重新上电", "soft-reset"},
    {qcmd::kFaultReset, "故障复位", "fault-reset"},
    {qcmd::kEmergencyStop, "急停", "emergency-stop"},
    {qcmd::kCancelEmergencyStop, "取消急停", "cancel-emergency-stop"},
    {0, nullptr, nullptr},
    {qcmd::kFaultManagerKey, "故障说明", "fault-diagnosis"},
    {qcmd::kHelp, "使用说明", "help"},
    {0, nullptr, nullptr},
    {qcmd::kMachineParams, "多轴参数管理", "network"},
};

}  // namespace

void CEcatBackground::paintEvent(QPaintEvent* event) {
  QMdiArea::paintEvent(event);
  QPainter p(viewport());
  const QRect client = viewport()->rect();
  p.fillRect(client, QColor(0, 128, 128));
  p.setPen(QColor(192, 192, 192));
  const int cx = client.center().x();
  QFont title(QStringLiteral("Arial"));
  title.setPointSize(35);
  p.setFont(title);
  const QRect titleRect(cx - 400, client.top() + 50, 800, 60);
  p.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine, U("EtherCAT 组网参数管理工具"));
  QFont notice(QStringLiteral("Arial"));
  notice.setPointSize(10);
  p.setFont(notice);
  p.drawText(QRect(cx - 275, titleRect.bottom() + 10, 550, 30), Qt::AlignCenter | Qt::TextSingleLine,
             U("从工具栏的从站列表选择一个从站，编辑它的参数。"));
}

CMainFrame::CMainFrame(CSysParam& sys, AdapterSource adapters, QWidget* parent)
    : QMainWindow(parent),
      CDriveFrame(this),
      m_sys(sys),
      m_target(sys),
      m_poll(sys),
      m_controls(m_target),
      m_adapters(std::move(adapters)),
      m_estop(std::make_unique<CEmergencyStop>(this, CEmergencyStop::Write())) {
  // The parameter-bound controls reach the selected slave.
  CControlServices::SetInstance(&m_controls);
  setProperty(kInstanceProperty, 2);
  QSettings().setValue("ApplicationLook", 213);
  m_pMdiArea = new CEcatBackground(this);
  setCentralWidget(m_pMdiArea);
  BuildCommands();
  BuildToolBar();
  m_pStatusBar = new CPaneStatusBar({2500, 2506, 2563, 2501, 13107, 13108, 13109}, {100, 100, 100, 400, 180, 180, 180},
                                    this);
  setStatusBar(m_pStatusBar);
  connect(m_pStatusBar, &CPaneStatusBar::paneCommand, this, [this](int id) { ExecuteCommand(id); });
  BuildShortcuts();
  QMetaObject::invokeMethod(this, "OnStatusUpdate", Qt::QueuedConnection);

  m_commandTimer = new QTimer(this);
  m_commandTimer->setInterval(200);
  connect(m_commandTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
  m_commandTimer->start();
  UpdateCommandStates();
  m_runScanDialog = [](CEtherCATDeviceScanDlg& dialog) { return estopreach::Exec(dialog); };
}

CMainFrame::~CMainFrame() {
  OnDestroy();
  // The windows inside go while the drive access still exists: their close
  // writes, on their queues, are done (or their bound is over) before it goes.
  delete takeCentralWidget();
  m_pMdiArea = nullptr;
  CDriveCommands::DrainReleased(kCloseWritesMs);
  CControlServices::SetInstance(nullptr);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  OnDestroy();
  QMainWindow::closeEvent(event);
}

void CMainFrame::OnDestroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  StopStatusThread();
  if (m_pParaFrame) delete m_pParaFrame.data();
  delete m_pRealData.data();
  for (auto& entry : m_modeless) delete entry.second.data();
  m_modeless.clear();
  // The close writes of the windows gone go out before the network closes,
  // and the frame's own commands end (a poll pass running is told to quit
  // and waited for: it reads the frame's members).
  Commands().Queue().Release(kCloseWritesMs);
  // The frame's status pass reads into the frame's members: it must have
  // ended before they go. Told to quit, it ends after its request in flight;
  // the second, longer bound is for a line that gives nothing back.
  if (!CDriveCommands::DrainReleased(kCloseWritesMs)) CDriveCommands::DrainReleased(kPassEndMs);
  m_estop->WaitIdle(kCloseWritesMs);
  if (auto master = m_sys.GetMaster()) master->ClosePort();
  setProperty(kInstanceProperty, QVariant());
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  const QSize client = m_pMdiArea->size();
  if (m_pParaFrame && !m_pParaFrame->isMaximized()) m_pParaFrame->setGeometry(0, 0, client.width() - 3, client.height() - 48);
}

// ---------------------------------------------------------------- commands

void CMainFrame::BuildToolBar() {
  // One row of commands in their order, on two toolbars: the second begins
  // with the 急停. A toolbar short of room hides its tail behind its
  // extension button but always shows its first command, and a row gives its
  // room to its toolbars from the left: in a narrow window the tail of each
  // goes, the 急停 stays a button one click away.
  const auto makeBar = [this] {
    QToolBar* bar = addToolBar(QStringLiteral("EtherCAT"));
    bar->setMovable(false);
    // Pictures only, as the buttons' images: every command fits one row at
    // 1280 pixels; the tip names the command, the status bar gives its prompt.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(kToolIconSize, kToolIconSize));
    return bar;
  };
  m_pToolBar = makeBar();
  m_pToolBar->setObjectName(QStringLiteral("32823"));
  QToolBar* bar = m_pToolBar;
  for (const ToolButton& b : kToolButtons) {
    if (b.id == 0) {
      bar->addSeparator();
      continue;
    }
    if (b.id == qcmd::kEmergencyStop) {
      m_pStopBar = makeBar();
      m_pStopBar->setObjectName(QStringLiteral("emergency-stop-bar"));
      // The user shows and hides the row as one toolbar.
      m_pStopBar->toggleViewAction()->setVisible(false);
      connect(m_pToolBar->toggleViewAction(), &QAction::toggled, m_pStopBar, &QWidget::setVisible);
      bar = m_pStopBar;
    }
    auto* a = new QAction(appicons::Icon(QString::fromLatin1(b.icon)), U(b.text), this);
    a->setData(b.id);
    const QString prompt = CommandPromptText(b.id);
    a->setToolTip(U(b.text));
    a->setStatusTip(prompt.isEmpty() ? U(b.text) : prompt);
    const int id = b.id;
    connect(a, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    bar->addAction(a);
    m_actions[id] = a;
  }
  m_actions[qcmd::kEmergencyStop]->setCheckable(true);
  estopreach::Mark(m_actions[qcmd::kEmergencyStop]);  // one click away whatever popup is open
  m_actions[qcmd::kCancelEmergencyStop]->setCheckable(true);
  m_pSelector = new QComboBox(bar);
  m_pSelector->setObjectName(QString::number(qcmd::kSlaveSelector));
  m_pSelector->setFixedWidth(150);
  m_pSelector->setMaxVisibleItems(12);
  m_pSelector->setToolTip(U("从站"));
  m_pSelector->setStatusTip(U("选择要调试的从站"));
  bar->addWidget(m_pSelector);
  connect(m_pSelector, qOverload<int>(&QComboBox::activated), this, [this](int index) { SelectSlave(index); });
}

QWidget* CMainFrame::ToolWidget(int id) const {
  if (id == qcmd::kSlaveSelector) return m_pSelector;
  const auto it = m_actions.find(id);
  if (it == m_actions.end()) return nullptr;
  for (QToolBar* bar : ToolBars())
    if (QWidget* w = bar->widgetForAction(it->second)) return w;
  return nullptr;
}

void CMainFrame::BuildShortcuts() {
  // The frame's own keys; those of the parameter commands belong to the
  // parameter window.
  const std::pair<QKeySequence, int> keys[] = {
      {QKeySequence(Qt::Key_Escape), qcmd::kEmergencyStop},
      {QKeySequence(Qt::Key_F1), qcmd::kHelp},
      {QKeySequence(Qt::Key_F5), qcmd::kFaultManagerKey},
      {QKeySequence(Qt::CTRL | Qt::Key_R), qcmd::kSoftReset},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), qcmd::kParameterView},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), qcmd::kRealTimeMonitor},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), qcmd::kPoleIdentify},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), qcmd::kInertia},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), qcmd::kDiDoStatus},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), qcmd::kMotorSetup},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T), qcmd::kPresetTasks},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J), qcmd::kSpeedJog},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L), qcmd::kPositionJog},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), qcmd::kHoming},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), qcmd::kScope},
  };
  for (const auto& [key, id] : keys) {
    auto* shortcut = new QAction(this);
    shortcut->setShortcut(key);
    shortcut->setShortcutContext(Qt::WindowShortcut);
    const int command = id;
    connect(shortcut, &QAction::triggered, this, [this, command] { ExecuteCommand(command); });
    addAction(shortcut);
  }
}

QAction* CMainFrame::Action(int id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

QString CMainFrame::CommandPromptText(int id) const {
  switch (id) {
    case qcmd::kConnect: return L("IDS_MainFrm_57");
    case qcmd::kDisconnect: return L("IDS_MainFrm_58");
    case qcmd::kParameterView: return L("IDS_MainFrm_59");
    case qcmd::kOpenDatabase: return U("打开数据库文件");
    case qcmd::kSoftReset: return U("设备重新上电");
    case qcmd::kScope: return L("IDS_MainFrm_61");
    case qcmd::kMotorSetup: return U("电机参数设置");
    case qcmd::kSpeedJog: return U("速度JOG");
    case qcmd::kEmergencyStop: return U("急停");
    case qcmd::kPositionJog: return U("位置JOG");
    case qcmd::kPoleIdentify: return U("磁极辨识");
    case qcmd::kCancelEmergencyStop: return U("取消急停");
    default: return {};
  }
}

bool CMainFrame::IsCommandEnabled(int id) const {
  auto it = m_commands.find(id);
  if (it == m_commands.end() || m_destroyed || CommandQueued(id)) return false;
  // A new master or slave being set up: the commands wait for it, but for
  // the emergency stop and its cancel, the help and the exit.
  if ((CommandQueued(qcmd::kNewDevice) || CommandQueued(qcmd::kSlaveSelector)) && id != qcmd::kEmergencyStop &&
      id != qcmd::kCancelEmergencyStop && id != qcmd::kHelp && id != qcmd::kAppExit)
    return false;
  // A connect or disconnect queued: neither of them again meanwhile.
  if ((id == qcmd::kConnect || id == qcmd::kPaneConnection || id == qcmd::kDisconnect) &&
      (CommandQueued(qcmd::kConnect) || CommandQueued(qcmd::kDisconnect)))
    return false;
  const bool connected = m_sys.m_bConnected != 0;
  switch (it->second.rule) {
    case Rule::Always: return true;
    case Rule::Never: return false;
    case Rule::Connected: return connected;
    case Rule::Offline: return !connected;
    case Rule::ConnectedLinear: return connected && m_sys.m_bDirectDriveLinear;
  }
  return false;
}

bool CMainFrame::IsCommandChecked(int id) const {
  // The two emergency-stop commands show which of them was given last.
  return (id == qcmd::kEmergencyStop && m_nEmergencyStopCommand == 1) ||
         (id == qcmd::kCancelEmergencyStop && m_nEmergencyStopCommand == 0);
}

void CMainFrame::UpdateCommandStates() {
  for (auto& entry : m_actions) {
    QAction* action = entry.second;
    action->setEnabled(IsCommandEnabled(entry.first));
    action->setChecked(action->isCheckable() && IsCommandChecked(entry.first));
  }
  if (m_restoreAction) m_restoreAction->setEnabled(IsCommandEnabled(qcmd::kFactoryRestore));
  if (m_pSelector)
    m_pSelector->setEnabled(!m_destroyed && !CommandQueued(qcmd::kNewDevice) && !CommandQueued(qcmd::kSlaveSelector));
}

bool CMainFrame::ExecuteCommand(int id) {
  if (!IsCommandEnabled(id)) return false;
  m_commands.at(id).run();
  UpdateCommandStates();
  return true;
}

void CMainFrame::BuildCommands() {
  m_commands = {
      {qcmd::kNewDevice, {Rule::Always, [this] { RebuildProject(); }}},
      {qcmd::kConnect, {Rule::Offline, [this] { OnConnect(); }}},
      {qcmd::kPaneConnection, {Rule::Always, [this] { OnConnect(); }}},
      {qcmd::kDisconnect, {Rule::Connected, [this] { OnDisconnect(); }}},
      {qcmd::kParameterView, {Rule::Always, [this] { OpenParameterFrame(); }}},
      {qcmd::kOpenDatabase, {Rule::Always, [this] { OnOpenDatabase(); }}},
      {qcmd::kSoftReset, {Rule::Connected, [this] { SoftReset(qcmd::kSoftReset); }}},
      {qcmd::kFaultReset, {Rule::Connected, [this] { FaultReset(qcmd::kFaultReset); }}},
      {qcmd::kFactoryRestore, {Rule::Always, [this] { FactoryRestore(qcmd::kFactoryRestore); }}},
      {qcmd::kEmergencyStop, {Rule::Connected, [this] { OnEmergencyStop(1); }}},
      {qcmd::kCancelEmergencyStop, {Rule::Connected, [this] { OnEmergencyStop(0); }}},
      {qcmd::kRealTimeMonitor, {Rule::Connected, [this] { OnRealTimeMonitor(); }}},
      {qcmd::kHelp, {Rule::Always, [this] { OpenHelpWindow(QString::fromStdString(m_sys.GetExePath()), QuillfenHelpBook(), this); }}},
      {qcmd::kParamUserLogin, {Rule::Connected, [this] { OnParamUserLogin(); }}},
      {qcmd::kFaultManagerKey, {Rule::Always, [this] { OnFaultManager(); }}},
      {qcmd::kFaultManagerState, {Rule::Always, [this] { OnFaultManager(); }}},
      {qcmd::kFaultManager, {Rule::Always, [this] { OnFaultManager(); }}},
      // The language takes effect at the next start (setting.ini).
      {qcmd::kChinese, {Rule::Always, [] {}}},
      {qcmd::kChineseT, {Rule::Always, [] {}}},
      {qcmd::kEnglish, {Rule::Always, [] {}}},
      {qcmd::kMotorSetup, {Rule::Always, [this] { OnMotorParameters(); }}},
      {qcmd::kSpeedJog, {Rule::Connected, [this] { OpenModeless(qcmd::kSpeedJog, [this]() -> QDialog* { return new CSpeedJogDlg(ecatmotion::SelectedSlaveTarget(m_sys), MotionForm::kEtherCAT, this); }); }}},
      {qcmd::kPositionJog, {Rule::Connected, [this] { OpenModeless(qcmd::kPositionJog, [this]() -> QDialog* { return new CPositionJog(ecatmotion::SelectedSlaveTarget(m_sys), MotionForm::kEtherCAT, this); }); }}},
      {qcmd::kPoleIdentify, {Rule::Connected, [this] { OnPoleIdentify(); }}},
      {qcmd::kDiDoStatus, {Rule::Connected, [this] { OpenModeless(qcmd::kDiDoStatus, [this]() -> QDialog* { return new CDIDOStatusPDlg(this, CDIDOStatusPDlg::HasThreeOutputs(m_sys.m_nDriveSeries) ? CDIDOStatusPDlg::Outputs::kThree : CDIDOStatusPDlg::Outputs::kFive); }); }}},
      {qcmd::kPresetTasks, {Rule::Connected, [this] { OpenModeless(qcmd::kPresetTasks, [this]() -> QDialog* { return new CMultiMotionTaskSettingDlg(ecatmotion::SelectedSlaveTarget(m_sys), MotionForm::kEtherCAT, this); }); }}},
      {qcmd::kTune, {Rule::Connected, [this] { OpenModeless(qcmd::kTune, [this]() -> QDialog* { return new CTuneDlg(ecattuning::SelectedSlaveTuneContext(m_sys), this); }); }}},
      {qcmd::kInertia, {Rule::Connected, [this] { OpenModeless(qcmd::kInertia, [this]() -> QDialog* { return new CInertiaIdentifyDlg(ecattuning::SelectedSlaveTuneContext(m_sys), this); }); }}},
      {qcmd::kHoming, {Rule::Connected, [this] { OpenModeless(qcmd::kHoming, [this]() -> QDialog* { return new CZeroDlg(ecatmotion::SelectedSlaveTarget(m_sys), MotionForm::kEtherCAT, this); }); }}},
      {qcmd::kPrecision, {Rule::ConnectedLinear, [this] { OpenModeless(qcmd::kPrecision, [this]() -> QDialog* { return new CPrecisionManageDlg(ecatprecision::SelectedSlavePrecisionTarget(m_sys), this); }); }}},
      {qcmd::kMachineParams, {Rule::Always, [this] { OpenModeless(qcmd::kMachineParams, [this]() -> QDialog* { return new CParamCompareDlg(m_sys, this); }); }}},
      {qcmd::kScope, {Rule::Always, [this] { OpenScopeFrame(); }}},
      {qcmd::kAppExit, {Rule::Always, [this] { close(); }}},
  };
}

// The control commands go to the slave selected when they are given.
std::shared_ptr<::CInterfaceModbusRtu> CMainFrame::CommandDrive() {
  return std::make_shared<::CEcatStationDrive>(m_sys, m_sys.m_nStation);
}

bool CMainFrame::CommandsConnected() const { return m_sys.m_bConnected != 0; }

// The motor parameter dialog of the selected slave, modal: the linear one
// with the linear direct-drive choice, the rotary one otherwise.
void CMainFrame::OnMotorParameters() {
  const MotorWindowContext context = SelectedSlaveMotorContext(m_sys, m_target);
  if (context.form.kind == MotorDialogKind::kLinear) {
    CMotorLineDlg dlg(context, this);
    estopreach::Exec(dlg);
  } else {
    CMtDlg dlg(context, this);
    estopreach::Exec(dlg);
  }
}


// The network is reopened on the frame's queue; the connect commands are
// disabled until it has been tried.
void CMainFrame::OnConnect() {
  std::shared_ptr<CInterfaceModbusRtu> master = m_sys.GetMaster();
  CSysParam* sys = &m_sys;
  auto connected = std::make_shared<bool>(false);
  BeginCommand(qcmd::kConnect);
  setCursor(Qt::BusyCursor);
  RunDrive(
      [master, sys, connected] {
        *connected = master && master->Reconnect();
        sys->m_bConnected = *connected ? 1 : 0;
      },
      [this, connected] {
        unsetCursor();
        EndCommand(qcmd::kConnect);
        if (!*connected) {
          Message(U("连接失败，可能原因：\n 1 请检查串口被其他程序占用；\n 2 请确认站号是否正确；\n 3 请检查串口波特率是否正确；"));
          return;
        }
        m_poll.m_nReconnectAllowed = 1;
      });
}

void CMainFrame::OnDisconnect() {
  if (Message(L("IDS_MainFrm_14"), CPrompt::kYesNo) != CPrompt::kIdYes) return;
  // No poll pass reconnects from now on, unless no network was open to close.
  const int allowed = m_poll.m_nReconnectAllowed.exchange(0);
  std::shared_ptr<CInterfaceModbusRtu> master = m_sys.GetMaster();
  auto closed = std::make_shared<bool>(false);
  BeginCommand(qcmd::kDisconnect);
  RunDrive(
      [master, closed] {
        if (!master || !master->IsPortOpen()) return;
        master->ClosePort();
        *closed = true;
      },
      [this, closed, allowed] {
        EndCommand(qcmd::kDisconnect);
        if (!*closed) m_poll.m_nReconnectAllowed = allowed;
      });
}

// The write goes out on its own worker, waiting for no other window's work:
// up to 10 transfers to the slave selected now, within about a second. An
// emergency stop that did not reach the slave says so with its reason.
void CMainFrame::OnEmergencyStop(int value) {
  std::shared_ptr<CInterfaceModbusRtu> master = m_sys.GetMaster();
  const uint8_t station = static_cast<uint8_t>(m_sys.m_nStation);
  CEmergencyStop::Write write = [master, station](uint32_t v, QString& reason) {
    std::string why;
    const estop::Failure f = WriteEmergencyStop(master.get(), station, static_cast<uint16_t>(v), why);
    if (f == estop::Failure::kNone) return true;
    reason = CEmergencyStop::ReasonText(f);
    if (!why.empty()) reason += "\n" + QString::fromStdString(why);
    return false;
  };
  // Its turn at the master is taken now: no other window's transfer starts
  // before it, and the first try goes out from the thread that holds the
  // master then, without waiting for the worker.
  auto* ecatMaster = dynamic_cast<CECATMaster*>(master.get());
  m_estop->Post(
      std::move(write), static_cast<uint32_t>(value),
      [this, value](bool reached, const QString& reason) {
        if (reached) m_nEmergencyStopCommand = value;
        UpdateCommandStates();
        if (!reached && value == 1) Message(CEmergencyStop::NotSentText(reason));
      },
      ecatMaster ? &ecatMaster->Lock() : nullptr,
      [ecatMaster, station, value](CDriveAccessLock::Turn& turn) {
        ecat::HandFirstTry(turn, ecatMaster, station, static_cast<uint16_t>(value));
      });
}

bool CMainFrame::EmergencyStopIdle() const { return m_estop->Idle(); }

void CMainFrame::OnRealTimeMonitor() {
  if (!m_pRealData) m_pRealData = new CDlgParamRealData(m_target, this, realtimemonitor::EtherCatSet());
  placement::ShowCentred(m_pRealData, this);
}

// The three-step window for a linear motor, else the rotary window; the
// rotary window only hides when closed, so a run goes on and it comes back.
void CMainFrame::OnPoleIdentify() {
  if (m_sys.m_bDirectDriveLinear) {
    OpenModeless(qcmd::kPoleIdentify, [this]() -> QDialog* {
      return new CDDLAllIndentifyDlg(ecatidentify::SelectedSlaveIdentifyContext(m_sys), this);
    });
    return;
  }
  if (!m_rotaryPole) {
    m_rotaryPole = new CDDRIdentifyDlg(ecatidentify::SelectedSlaveIdentifyContext(m_sys), this);
    NameSlave(m_rotaryPole);
  }
  placement::ShowCentred(m_rotaryPole, this);
}

bool CMainFrame::IsMotionCommand(int id) {
  switch (id) {
    case qcmd::kSpeedJog:
    case qcmd::kPositionJog:
    case qcmd::kPresetTasks:
    case qcmd::kHoming:
    case qcmd::kPoleIdentify:
    case qcmd::kInertia:
    case qcmd::kTune:
    case qcmd::kPrecision: return true;
    default: return false;
  }
}

void CMainFrame::NameSlave(QDialog* dialog) {
  const int station = m_sys.m_nStation;
  dialog->setProperty(kStationProperty, station);
  dialog->setWindowTitle(QString("%1 - 从站[%2]").arg(dialog->windowTitle()).arg(station));
}

void CMainFrame::OpenModeless(int id, const std::function<QDialog*()>& make) {
  QPointer<QDialog>& slot = m_modeless[id];
  // A dialog whose window was closed is made anew.
  if (slot && !slot->isVisible()) delete slot.data();
  if (!slot) {
    slot = make();
    // A window that moves the axis works on the slave it was opened on.
    if (IsMotionCommand(id)) NameSlave(slot);
  }
  // The whole-machine window stays inside the document area, clear of the
  // toolbar and the status bar.
  placement::ShowCentred(slot, this, id == qcmd::kMachineParams ? m_pMdiArea : nullptr);
}

std::vector<QDialog*> CMainFrame::MotionWindows() const {
  std::vector<QDialog*> out;
  for (const auto& [id, dialog] : m_modeless)
    if (dialog && IsMotionCommand(id)) out.push_back(dialog.data());
  if (m_rotaryPole) out.push_back(m_rotaryPole.data());
  return out;
}

void CMainFrame::CloseMotionWindows(int keepStation) {
  const auto closeWindow = [](QDialog* dialog) {
    // The rotary identification only hides when closed: its run is stopped first.
    if (auto* pole = qobject_cast<CDDRIdentifyDlg*>(dialog); pole && pole->Session().Running()) pole->OnStop();
    // The window's own close stops what it runs; one busy with a command
    // closes when the command has ended. Either way it goes once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (dialog->isVisible())
      dialog->close();
    else
      dialog->deleteLater();
  };
  for (auto it = m_modeless.begin(); it != m_modeless.end();) {
    QDialog* dialog = it->second.data();
    if (dialog && IsMotionCommand(it->first) && dialog->property(kStationProperty).toInt() != keepStation) {
      it = m_modeless.erase(it);
      closeWindow(dialog);
    } else {
      ++it;
    }
  }
  if (m_rotaryPole && m_rotaryPole->property(kStationProperty).toInt() != keepStation) {
    QDialog* pole = m_rotaryPole.data();
    m_rotaryPole.clear();
    closeWindow(pole);
  }
}

void CMainFrame::OnFaultManager() {
  FaultScreenContext context;
  context.drive = m_target.GetDriveAccess();
  context.dictionary = &m_sys.m_ErrorDictionary;
  context.connected = [this] { return m_sys.m_bConnected != 0; };
  context.currentFaultKey = [this] { return m_sys.m_strCurrentFault; };
  context.lastEmergency = [this] {
    std::shared_ptr<CInterfaceModbusRtu> master = m_sys.GetMaster();
    return master ? master->GetEmergencyText(m_sys.m_nStation) : std::string();
  };
  context.offlineReason = [this] { return m_poll.OfflineReason(); };
  CErrorManagerDlg dialog(context, this);
  estopreach::Exec(dialog);
}

void CMainFrame::OnOpenDatabase() {
  // The chosen file is not used: the databases follow the scan.
  CFileChooser::Instance()->Open(this, QString(),
                                 QString::fromStdString(m_sys.m_strDictionaryFolder + m_sys.m_strDatabaseName),
                                 QStringLiteral("ACCESS Files (*.MDB)"));
}

void CMainFrame::OnParamUserLogin() {
  if (m_sys.m_bParamUserLogin) return;
  CDlgParamUserLogin dialog(m_sys.m_strLoginUser, m_sys.m_strLoginPassword, &m_sys.m_bParamUserLogin, this);
  estopreach::Exec(dialog);
}

void CMainFrame::ActivateFromSecondStart() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

// ---------------------------------------------------------------- connect sequence

void CMainFrame::RebuildProject() {
  StopStatusThread();
  CEtherCATDeviceScanDlg dialog(&m_sys, this, m_adapters);
  // At start-up the frame may still be on its way to being maximised.
  placement::PlaceCentred(&dialog, this);
  if (m_runScanDialog(dialog) != QDialog::Accepted) {
    // The master and project of before stay; the poll finds out whether
    // the link still stands.
    StartStatusThread();
    return;
  }
  if (m_pParaFrame) delete m_pParaFrame.data();
  // The motion windows work on the slaves of the project being replaced.
  CloseMotionWindows(0);
  // The whole-machine window lists the slaves of the project being replaced.
  if (QPointer<QDialog> machine = m_modeless[qcmd::kMachineParams]) delete machine.data();
  const std::vector<ScannedSlave> slaves = dialog.GetResults();
  BuildProjectFromScan(m_sys, slaves);
  m_pSelector->clear();
  for (const ScannedSlave& s : slaves) {
    if (s.kind != 0) continue;
    const QString text = QString("从站[%1] - %2").arg(s.station).arg(QString::fromStdString(s.text));
    m_pSelector->addItem(text, s.station);
  }
  if (m_pSelector->count() == 0) return;
  m_pSelector->setCurrentIndex(0);
  // The new master opens its network on the frame's queue; the old one
  // closes once its last user lets go of it. Meanwhile the frame's commands
  // and the selector wait.
  auto master = std::make_shared<CECATMaster>(dialog.GetAdapterDescription(), &m_sys);
  BeginCommand(qcmd::kNewDevice);
  setCursor(Qt::BusyCursor);
  RunDrive([master] { master->OpenNetwork(); },
           [this, master] {
             unsetCursor();
             m_sys.SetMaster(master);
             EndCommand(qcmd::kNewDevice);
             // A new project opens its whole-machine window, as its command does.
             SelectSlaveThen(0, [this] { ExecuteCommand(qcmd::kMachineParams); });
           });
}

void CMainFrame::SelectSlave(int index) { SelectSlaveThen(index, {}); }

void CMainFrame::SelectSlaveThen(int index, std::function<void()> then) {
  if (index < 0 || index >= m_pSelector->count()) return;
  m_pSelector->setCurrentIndex(index);
  const int station = m_pSelector->itemData(index).toInt();
  auto module = m_sys.m_pProjectModuleAgent->FindModule(std::to_string(station));
  if (module) {
    m_sys.SetSelectedModule(module);
    m_sys.m_nStation = static_cast<uint8_t>(station);
  }
  // The windows that move another slave's axis stop and close.
  CloseMotionWindows(m_sys.m_nStation);
  // The scope works on the slave it was opened for.
  if (m_pScopeFrame) delete m_pScopeFrame.data();
  if (m_pParaFrame) delete m_pParaFrame.data();
  // Units, identification and precision follow the slave's motor kind, read
  // on the frame's queue; the parameter window and the poll follow it.
  CSysParam* sys = &m_sys;
  auto linear = std::make_shared<int>(0);
  BeginCommand(qcmd::kSlaveSelector);
  RunDrive([sys, linear] { *linear = IsLinearDirectDriveModel(*sys); },
           [this, linear, then = std::move(then)] {
             m_sys.m_bDirectDriveLinear = *linear;
             EndCommand(qcmd::kSlaveSelector);
             OpenParameterFrame();
             StartStatusThread();
             if (then) then();
           });
}

CNewScopeFrame* CMainFrame::ScopeFrame() const { return m_pScopeFrame.data(); }

void CMainFrame::OpenScopeFrame() {
  if (m_pScopeFrame) {
    m_pMdiArea->setActiveSubWindow(m_pScopeFrame);
    return;
  }
  auto* frame = new CNewScopeFrame(ecatscope::SelectedSlaveScopeContext(m_sys), L("IDS_MainFrm_10"));
  m_pMdiArea->addSubWindow(frame);
  const QSize client = m_pMdiArea->size();
  frame->setGeometry(0, 0, client.width(), client.height());
  frame->showMaximized();
  m_pScopeFrame = frame;
}

CParaFrame* CMainFrame::ParameterFrame() const {
  return m_pParaFrame ? qobject_cast<CParaFrame*>(m_pParaFrame->widget()) : nullptr;
}

void CMainFrame::OpenParameterFrame() {
  if (m_pParaFrame) {
    m_pMdiArea->setActiveSubWindow(m_pParaFrame);
    m_pParaFrame->showNormal();
    return;
  }
  auto* frame = new CParaFrame(m_target);
  QToolBar* bar = frame->ToolBar();
  bar->addSeparator();
  auto* restore = new QAction(U("恢复出厂设置"), frame);
  restore->setData(qcmd::kFactoryRestore);
  restore->setToolTip(U("恢复出厂设置"));
  connect(restore, &QAction::triggered, this, [this] { ExecuteCommand(qcmd::kFactoryRestore); });
  bar->addAction(restore);
  m_restoreAction = restore;
  restore->setEnabled(IsCommandEnabled(qcmd::kFactoryRestore));
  QMdiSubWindow* child = m_pMdiArea->addSubWindow(frame);
  child->setAttribute(Qt::WA_DeleteOnClose);
  child->setWindowTitle(L("IDS_MainFrm_8"));
  connect(frame->View(), &CParaView::RecipeOpened, child, [child](const QString& path) {
    child->setWindowTitle(QString::fromStdString(GetLangString("IDS_ParaView_85")).replace("%s", path));
  });
  const QSize client = m_pMdiArea->size();
  child->setGeometry(0, 0, client.width() - 4, client.height() - 48);
  child->showNormal();
  m_pParaFrame = child;
}

// ---------------------------------------------------------------- status

int CMainFrame::StartStatusThread() {
  if (m_polling || m_destroyed) return 0;
  m_polling = true;
  // The pass runs on the frame's queue between its commands, about half a
  // second after the last; each pass posts its update. The frame's queue
  // ends a pass running before the frame's members go.
  StartWatch(
      [this](const Context& ctx) {
        m_poll.PollDeviceStatus();
        ctx.Report([this] { OnStatusUpdate(); });
        return 0;
      },
      {}, 510);
  return 1;
}

void CMainFrame::StopStatusThread() {
  if (!m_polling) return;
  m_polling = false;
  StopWatch();
}

void CMainFrame::OnStatusUpdate() {
  const bool connected = m_sys.m_bConnected != 0;
  const QColor white(255, 255, 255);
  const auto show = [this](int index, const statuspane::Pane& pane) {
    m_pStatusBar->SetPane(index, QString::fromStdString(pane.text), QColor(pane.r, pane.g, pane.b));
  };
  m_pStatusBar->SetPane(0, connected ? U("在线") : U("离线"), connected ? white : QColor(128, 128, 128));
  show(1, statuspane::DriveState(connected, m_poll.m_nDriveState.load()));
  static int blink = 0;
  QColor stop = white;
  if (connected && m_poll.m_nEmergencyStop.load()) {
    stop = blink ? QColor(233, 73, 27) : white;
    blink ^= 1;
  }
  m_pStatusBar->SetPane(2, U("急停"), stop);
  show(3, statuspane::Fault(m_sys.m_ErrorDictionary, connected, m_poll.m_nFaultCode.load(), m_sys.m_strCurrentFault));
  // Offline: why (a slave in INIT, a slave gone, no frames returning, ...).
  if (const std::string why = connected ? std::string() : m_poll.OfflineReason(); !why.empty())
    m_pStatusBar->SetPane(3, U("[双击查看详情>>]离线：") + QString::fromStdString(why), white);
  if (connected) {
    m_pStatusBar->SetPane(4, QString::asprintf("转矩：%11d 指令", static_cast<int>(m_poll.m_nTorque.load())), white);
    m_pStatusBar->SetPane(5, QString::asprintf(m_sys.m_bDirectDriveLinear ? "转速：%11d mm/s" : "转速：%11d rpm",
                                               static_cast<int>(m_poll.m_nSpeed.load())),
                          white);
    m_pStatusBar->SetPane(6, QString::asprintf("位置：%11d 指令", static_cast<int>(m_poll.m_nPosition.load())), white);
  } else {
    for (int i = 4; i <= 6; ++i)
      m_pStatusBar->SetPane(i, QString::asprintf(i == 4 ? "转矩：%s" : i == 5 ? "转速：%s" : "位置：%s", "--"), white);
  }
  m_nLastConnected = connected ? 1 : 0;
  if (CParaFrame* frame = ParameterFrame()) frame->View()->UpdateConnectedControls();
  UpdateCommandStates();
  emit statusUpdated();
}

}  // namespace ecat
