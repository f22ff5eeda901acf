#include "CMainFrame.h"

#include "common/ini/FileErrorText.h"

#include "CEmergencyStop.h"
#include "CDriveCommands.h"
#include "CMotorParamDlg.h"
#include "EmergencyStopReach.h"
#include "SerialMotorContext.h"
#include "CDIDOStatusDlg.h"
#include "CDriveCommands.h"
#include "CNewScopeFrame.h"
#include "CPortTable.h"
#include "WindowPlacement.h"
#include "ScopeSerialContext.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "AppCommands.h"
#include "AppIcons.h"
#include "CAboutDlg.h"
#include "CBrandingArea.h"
#include "CControlServices.h"
#include "CDeviceAddDlg.h"
#include "CDlgParamRealData.h"
#include "CErrorDictionaryDlg.h"
#include "CErrorManagerDlg.h"
#include "CFunctionDiagramView.h"
#include "CErrorDictionary.h"
#include "CHisVersionDialog.h"
#include "CFactoryParamLoginDlg.h"
#include "CFactoryPasswordLoginDlg.h"
#include "CHtmlViewEx.h"
#include "CGantrySettingWizardChildDlg.h"
#include "CInertiaIdentifyDlg.h"
#include "CDDLAllIndentifyDlg.h"
#include "CDDRIdentifyDlg.h"
#include "DataPrompts.h"
#include "HelpWindow.h"
#include "CModbusRTU2.h"
#include "CPaneStatusBar.h"
#include "CParaFrame.h"
#include "CPositionJog.h"
#include "CPrompt.h"
#include "CSpeedJogDlg.h"
#include "CPrecisionManageDlg.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CZeroDlg.h"
#include "MotionDrive.h"
#include "SerialDriveLink.h"
#include "ProtectedAccess.h"
#include "CRibbonBar.h"
#include "CSysParam.h"
#include "CTuneDlg.h"
#include "CWebWnd.h"
#include "DriveServices.h"
#include "TuneResult.h"
#include "LanguageTexts.h"
#include "LinkOperations.h"
#include "ParamOperations.h"
#include "ParamWindowServices.h"
#include "SiblingPrograms.h"
#include "StatusPanes.h"
#include "TranslateDialog.h"
#include "common/ini/DataFolder.h"
#include "common/ini/IniProfile.h"
#include "common/ini/ThreadLocale.h"

// The images compiled into the program (a static library keeps them only
// when asked for).
static void InitAppResources() { Q_INIT_RESOURCE(app); }

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QColor kWhite(255, 255, 255);

// Status word 0x2028, bits 13-12.

}  // namespace

CMainFrame::CMainFrame(CSysParam& sys, CErrorDictionary& faults, QWidget* parent)
    : QMainWindow(parent), CDriveFrame(this), m_sys(sys), m_faults(faults),
      m_estop(std::make_unique<CEmergencyStop>(this, CEmergencyStop::Serial(sys.GetDriveAccess()))) {
  InitAppResources();
  // OnCreate.
  setProperty(kInstanceProperty, 2);
  QSettings profile;
  profile.setValue("ApplicationLook", 213);
  m_pMdiArea = new CBrandingArea(m_sys.m_branding, this);
  m_pMdiArea->SetCopyright(QString::fromStdString(
      tw::GetPrivateProfileString("Setting", "Copyright", "", tw::DataFolder() + "setting.ini")));
  m_pMdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
  setCentralWidget(m_pMdiArea);
  CreateRibbonBar();
  CreateStatusBar();
  CreateAccelerators();
  ReadToolCommands();
  InstallParameterEditorServices();
  QMetaObject::invokeMethod(this, "OnStatusUpdate", Qt::QueuedConnection);

  const QString icon = QString::fromStdString(CSysParam::GetExePath()) + "default.ico";
  setWindowIcon(QIcon(QFileInfo::exists(icon) ? icon : QStringLiteral(":/png/128.png")));
  // Windows of their own (the tuning result, the help pages) carry the
  // program's picture too.
  QApplication::setWindowIcon(windowIcon());

  // Enabling follows the connection and the device chosen, as the framework's
  // idle update would.
  m_commandTimer = new QTimer(this);
  m_commandTimer->setInterval(200);
  connect(m_commandTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
  m_commandTimer->start();
  UpdateCommandStates();

  // The pole check may ask from a worker: the window opens on this thread.
  m_sys.m_onPoleIdentify = [this] { QMetaObject::invokeMethod(this, [this] { OnPoleIdentify(); }, Qt::QueuedConnection); };
  // The gantry wizard card of the function view.
  CFunctionDiagramView::RegisterCard(CGantrySettingWizardChildDlg::IDD, [this](CSysParam&, QWidget* parent, const FunctionLinks&) -> QDialog* {
    return new CGantrySettingWizardChildDlg(GantryContextOf(), parent);
  });
  // The cards' parameter controls open help pages in the function view's pane.
  CControlServices::Instance().m_navigateHelp = [this](const std::string& url) {
    if (CFunctionDiagramView* view = FunctionView()) view->HelpPane()->View()->Navigate(QString::fromStdString(url));
  };
}

CMainFrame::~CMainFrame() {
  OnDestroy();
  // The windows inside go while the drive access still exists: their close
  // writes, on their queues, are done (or their bound is over) before it goes.
  delete takeCentralWidget();
  m_pMdiArea = nullptr;
  CDriveCommands::DrainReleased(kCloseWritesMs);
  m_sys.m_onPoleIdentify = nullptr;
  // The gantry card's maker points at this frame: a later view makes none.
  CFunctionDiagramView::RegisterCard(CGantrySettingWizardChildDlg::IDD, nullptr);
  CControlServices::Instance().m_navigateHelp = nullptr;
  ParamWindowServices::Reset();
}

void CMainFrame::InstallParameterEditorServices() {
  // The parameter editor asks for the factory dialogs before factory
  // parameters and level 2, and takes the drive's factory permission from
  // the status poll.
  auto& services = ParamWindowServices::Instance();
  services.factoryPassword = &CFactoryPasswordLoginDlg::Ask;
  services.factoryPermission = &CFactoryParamLoginDlg::Ask;
  services.factoryPermissionReported = [this](CParamTarget&) { return m_nFactoryPermission.load() == 1; };
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  OnDestroy();
  QMainWindow::closeEvent(event);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  const QSize size = event->size();
  for (QMdiSubWindow* child : {m_pParaFrame.data(), m_pFunctionFrame.data(), m_pScopeFrame.data()})
    if (child && !child->isMaximized()) child->setGeometry(0, 0, size.width() - 3, size.height() - 48);
}

void CMainFrame::OnDestroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  StopStatusThread();
  m_chartWrapper.Destroy();  // stops a test while the port is still open
  // The open windows close while the port is still open, so that what they
  // leave the drive in on closing (forcing released, sampling stopped)
  // reaches it.
  for (auto& [id, dialog] : m_modeless)
    if (dialog && dialog->isVisible()) dialog->close();
  for (auto& [id, dialog] : m_modeless) delete dialog.data();
  m_modeless.clear();
  // Gone, their close writes run on their command queues after them, and
  // the frame's own commands end (a poll pass running is told to quit): the
  // port stays open until those have ended.
  Commands().Queue().Release(kCloseWritesMs);
  // The frame's status pass reads into the frame's members: it must have
  // ended before they go. Told to quit, it ends after its request in flight;
  // the second, longer bound is for a line that gives nothing back.
  if (!CDriveCommands::DrainReleased(kCloseWritesMs)) CDriveCommands::DrainReleased(kPassEndMs);
  m_estop->WaitIdle(kCloseWritesMs);
  {
    std::lock_guard<CDriveAccessLock> lock(m_sys.GetOper().Lock());
    if (CModbusRTU2* master = m_sys.GetMaster()) {
      std::lock_guard<std::recursive_mutex> port(master->PortLock());
      master->GetAgent()->Close();
    }
  }
  delete m_pRealData.data();
  if (m_helpWindow) m_helpWindow->close();
  delete m_helpWindow.data();
  setProperty(kInstanceProperty, QVariant());
}

// ---------------------------------------------------------------- ribbon

QAction* CMainFrame::MakeAction(int id, const QString& label) {
  auto* action = new QAction(label, this);
  action->setData(id);
  const QString prompt = CommandPromptText(id);
  if (!prompt.isEmpty()) {
    action->setToolTip(prompt);
    action->setStatusTip(prompt);
  }
  connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
  addAction(action);
  m_actions[id] = action;
  return action;
}

void CMainFrame::CreateRibbonBar() {
  m_pRibbon = new CRibbonBar(this);
  setMenuWidget(m_pRibbon);
  BuildRibbon();
}

void CMainFrame::BuildRibbon() {
  m_pRibbon->AddCategory(U("[--]Device[--]"));
  struct B {
    int id;
    const char* label;
    bool large;
    const char* icon;
    bool kept = false;  // a button of its own when the panel collapses
  };
  auto panel = [this](const char* title, std::initializer_list<B> buttons) {
    std::vector<CRibbonBar::Button> list;
    for (const B& b : buttons) {
      QAction* action = MakeAction(b.id, U(b.label));
      action->setIcon(appicons::Icon(b.icon));
      list.push_back({action, b.large, b.kept});
    }
    m_pRibbon->AddPanel(U(title), list);
  };
  panel("建立", {{cmd::kNewDevice, "新建", true, "new-device"},
                 {cmd::kConnect, "连接", true, "connect"},
                 {cmd::kDisconnect, "断开", true, "disconnect"}});
  panel("常用功能", {{cmd::kParameterView, "参数视图", false, "parameter-view"},
                     {cmd::kFunctionView, "功能视图", false, "function-view"},
                     {cmd::kScope, "示波器", true, "scope"}});
  panel("安装", {{cmd::kMotorSetup, "电机安装", false, "motor-setup"},
                 {cmd::kPoleIdentify, "磁极辨识", false, "pole-identify"}});
  panel("Motion", {{cmd::kSpeedJog, "速度JOG", false, "speed-jog"},
                   {cmd::kPositionJog, "位置JOG", false, "position-jog"},
                   {cmd::kPresetTasks, "预设位置任务", false, "preset-tasks"},
                   {cmd::kHoming, "回零", false, "homing"},
                   {cmd::kPrecision, "精度补偿", false, "precision"}});
  panel("调谐", {{cmd::kInertia, "惯量辨识", false, "inertia"},
                 {cmd::kTune, "调谐", false, "tune"},
                 {cmd::kFrf, "FRF", false, "frf"}});
  panel("监控", {{cmd::kDiDoStatus, "数字量IO", false, "dido-status"},
                 {cmd::kRealTimeMonitor, "参数监控", false, "realtime-monitor"}});
  panel("故障管理", {{cmd::kFaultManager, "故障诊断", false, "fault-diagnosis"},
                     {cmd::kFaultDictionary, "故障字典", false, "fault-dictionary"}});
  panel("控制", {{cmd::kSoftReset, "软件复位", true, "soft-reset"},
                 {cmd::kFaultReset, "故障复位", true, "fault-reset"},
                 {cmd::kEmergencyStop, "急停", true, "emergency-stop", true},
                 {cmd::kCancelEmergencyStop, "取消急停", true, "cancel-emergency-stop"},
                 {cmd::kFactoryRestore, "恢复出厂", true, "factory-restore"}});
  panel("系统工具", {{cmd::kCalculator, "计算器", false, "calculator"},
                     {cmd::kPaint, "画图", false, "paint"},
                     {cmd::kNotepad, "记事本", false, "notepad"}});
  panel("其他", {{cmd::kFirmwareLoader, "固件升级", false, "firmware-loader"},
                 {cmd::kVersionHistory, "历史版本", false, "version-history"}});
  m_actions[cmd::kRealTimeMonitor]->setText(QString::fromStdString(GetMenuText("ID_PARA_REALDATA_DISPLAY")));
  m_actions[cmd::kEmergencyStop]->setCheckable(true);
  estopreach::Mark(m_actions[cmd::kEmergencyStop]);  // one click away whatever popup is open
  m_actions[cmd::kCancelEmergencyStop]->setCheckable(true);

  // The application menu: the framework's standard commands.
  QMenu* menu = m_pRibbon->ApplicationMenu();
  QAction* about = new QAction(appicons::Icon("about"), QString::fromStdString(GetMenuText("ID_APP_ABOUT")), this);
  connect(about, &QAction::triggered, this, [this] { ExecuteCommand(cmd::kAppAbout); });
  m_actions[cmd::kAppAbout] = about;
  QAction* exitAction = new QAction(appicons::Icon("exit"), QString::fromStdString(GetMenuText("ID_APP_EXIT")), this);
  connect(exitAction, &QAction::triggered, this, [this] { ExecuteCommand(cmd::kAppExit); });
  m_actions[cmd::kAppExit] = exitAction;
  auto item = [this, menu](const char* key, const std::function<void()>& run, const char* icon = "") {
    QAction* a = menu->addAction(appicons::Icon(icon), QString::fromStdString(GetMenuText(key)));
    connect(a, &QAction::triggered, this, run);
    return a;
  };
  QAction* toolbar = item("ID_VIEW_TOOLBAR", [this] { m_pRibbon->setVisible(!m_pRibbon->isVisible()); });
  QAction* status = item("ID_VIEW_STATUS_BAR", [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
  toolbar->setCheckable(true);
  toolbar->setChecked(true);
  status->setCheckable(true);
  status->setChecked(true);
  menu->addSeparator();
  item("ID_WINDOW_CASCADE", [this] { m_pMdiArea->CascadeChildren(); }, "cascade");
  item("ID_WINDOW_TILE_HORZ", [this] { m_pMdiArea->tileSubWindows(); }, "tile");
  item("ID_WINDOW_ARRANGE", [this] { m_pMdiArea->ArrangeIcons(); }, "arrange");
  menu->addSeparator();
  item("ID_SERVOONLINEHELP", [this] { ExecuteCommand(cmd::kHelp); }, "help");
  item("ID_SERVO_ERRHELP", [this] { ExecuteCommand(cmd::kFaultManagerKey); }, "fault-help");
  menu->addSeparator();
  menu->addAction(about);
  menu->addAction(exitAction);
}

void CMainFrame::CreateAccelerators() {
  struct K {
    QKeySequence key;
    int id;
  };
  const K keys[] = {
      {QKeySequence(Qt::Key_Escape), cmd::kEmergencyStop},
      {QKeySequence(Qt::Key_F1), cmd::kHelp},
      {QKeySequence(Qt::Key_F5), cmd::kFaultManagerKey},
      {QKeySequence(Qt::CTRL | Qt::Key_R), cmd::kSoftReset},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), cmd::kParameterView},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W), cmd::kFunctionView},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), cmd::kScope},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), cmd::kMotorSetup},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), cmd::kPoleIdentify},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), cmd::kInertia},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J), cmd::kSpeedJog},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L), cmd::kPositionJog},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T), cmd::kPresetTasks},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), cmd::kHoming},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), cmd::kFrf},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), cmd::kDiDoStatus},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), cmd::kRealTimeMonitor},
  };
  for (const K& k : keys) {
    auto* shortcut = new QAction(this);
    shortcut->setShortcut(k.key);
    shortcut->setShortcutContext(Qt::WindowShortcut);
    const int id = k.id;
    connect(shortcut, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    addAction(shortcut);
  }
}

QAction* CMainFrame::Action(int id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

QString CMainFrame::CommandPromptText(int id) {
  switch (id) {
    case cmd::kConnect: return QString::fromStdString(GetLangString("IDS_MainFrm_57"));
    case cmd::kDisconnect: return QString::fromStdString(GetLangString("IDS_MainFrm_58"));
    case cmd::kParameterView: return QString::fromStdString(GetLangString("IDS_MainFrm_59"));
    case cmd::kSoftReset: return U("设备重新上电");
    case cmd::kScope: return QString::fromStdString(GetLangString("IDS_MainFrm_61"));
    case cmd::kMotorSetup: return U("电机参数设置");
    case cmd::kSpeedJog: return U("速度JOG");
    case cmd::kEmergencyStop: return U("急停");
    case cmd::kPositionJog: return U("位置JOG");
    case cmd::kPoleIdentify: return U("磁极辨识");
    case cmd::kCancelEmergencyStop: return U("取消急停");
    default: return {};
  }
}

bool CMainFrame::IsCommandEnabled(int id) const {
  if (CommandQueued(id)) return false;
  // The connect flow's connect is queued: no second one meanwhile.
  if ((id == cmd::kNewDevice || id == cmd::kConnect || id == cmd::kDisconnect) && CommandQueued(cmd::kNewDevice))
    return false;
  const bool connected = m_sys.m_nConnected.load() != 0;
  const bool motion = m_sys.m_nModelCode != kModelWithoutMotion;
  const bool device = !m_sys.m_strDeviceName.empty();
  switch (id) {
    case cmd::kConnect: return !connected;
    case cmd::kDisconnect: return connected;
    case cmd::kParameterView:
    case cmd::kFunctionView:
    case cmd::kScope:
    case cmd::kMotorSetup: return device;
    case cmd::kPoleIdentify:
    case cmd::kPositionJog:
    case cmd::kSpeedJog:
    case cmd::kPresetTasks:
    case cmd::kHoming:
    case cmd::kPrecision:
    case cmd::kInertia:
    case cmd::kTune: return connected && motion;
    case cmd::kFrf: return motion;
    case cmd::kDiDoStatus:
    case cmd::kFaultManager:
    case cmd::kSoftReset:
    case cmd::kFaultReset:
    case cmd::kEmergencyStop:
    case cmd::kCancelEmergencyStop:
    case cmd::kFactoryRestore: return connected;
    case cmd::kCalculator:
    case cmd::kPaint:
    case cmd::kNotepad: {
      auto it = m_toolCommands.find(id);
      return it != m_toolCommands.end() && !it->second.isEmpty();
    }
    default: return true;
  }
}

bool CMainFrame::IsCommandChecked(int id) const {
  if (id == cmd::kEmergencyStop) return m_nEmergencyStopCommand != 0;
  if (id == cmd::kCancelEmergencyStop) return m_nEmergencyStopCommand == 0;
  return false;
}

void CMainFrame::UpdateCommandStates() {
  for (auto& [id, action] : m_actions) {
    action->setEnabled(IsCommandEnabled(id));
    if (action->isCheckable()) action->setChecked(IsCommandChecked(id));
  }
}

bool CMainFrame::ExecuteCommand(int id) {
  if (!IsCommandEnabled(id)) return false;
  switch (id) {
    case cmd::kNewDevice: OnNewDevice(); break;
    case cmd::kConnect: OnConnect(); break;
    case cmd::kDisconnect: OnDisconnect(); break;
    case cmd::kParameterView: OpenParameterView(); break;
    case cmd::kFunctionView: OpenFunctionView(); break;
    case cmd::kScope: OpenScope(); break;
    case cmd::kMotorSetup: OnMotorSetup(); break;
    case cmd::kPoleIdentify: OnPoleIdentify(); break;
    case cmd::kPositionJog: OnPositionJog(); break;
    case cmd::kSpeedJog: OnSpeedJog(); break;
    case cmd::kHoming: OnZero(); break;
    case cmd::kTune: OnTune(); break;
    case cmd::kPresetTasks: OnMultiTask(); break;
    case cmd::kPrecision: OnPrecisionCompensation(); break;
    case cmd::kInertia: OnInertiaIdentify(); break;
    case cmd::kDiDoStatus:
      OpenModeless(id, U("数字量IO"),
                   [this] { return new CDIDOStatusDlg(m_sys.GetDiDefinitions(), m_sys.GetDoDefinitions(), this); });
      break;
    case cmd::kRealTimeMonitor: OnRealTimeMonitor(); break;
    case cmd::kFrf: OnFrequencyResponse(); break;
    case cmd::kFaultManager:
    case cmd::kFaultManagerState:
    case cmd::kFaultManagerKey: OnFaultManager(); break;
    case cmd::kFaultDictionary: OnFaultDictionary(); break;
    case cmd::kSoftReset: OnSoftReset(); break;
    case cmd::kFaultReset: OnFaultReset(); break;
    case cmd::kEmergencyStop: OnEmergencyStop(); break;
    case cmd::kCancelEmergencyStop: OnCancelEmergencyStop(); break;
    case cmd::kFactoryRestore: OnFactoryRestore(); break;
    case cmd::kCalculator:
    case cmd::kPaint:
    case cmd::kNotepad: OnSystemTool(id); break;
    case cmd::kFirmwareLoader: OnFirmwareLoader(); break;
    case cmd::kVersionHistory: OnVersionHistory(); break;
    case cmd::kHelp: OnHelp(); break;
    case cmd::kAppAbout: OnAppAbout(); break;
    case cmd::kAppExit: close(); break;
    default: return false;
  }
  UpdateCommandStates();
  return true;
}

QString CMainFrame::DeviceCategoryCaption(const QString& caption, int comNumber) {
  const QString port = comNumber == -1 ? QStringLiteral("--") : QString("COM%1").arg(comNumber);
  return QString("[%1]_%2").arg(port, caption.isEmpty() ? QStringLiteral("--") : caption);
}

void CMainFrame::RenameDeviceCategory(const QString& caption, int comNumber) {
  if (m_pRibbon && m_pRibbon->HasCategory()) m_pRibbon->SetCategoryCaption(DeviceCategoryCaption(caption, comNumber));
}

// ---------------------------------------------------------------- status bar

bool CMainFrame::CreateStatusBar() {
  m_pStatusBar = new CPaneStatusBar(std::vector<int>(std::begin(kPaneIds), std::end(kPaneIds)),
                                    std::vector<int>(std::begin(kPaneWidths), std::end(kPaneWidths)), this);
  setStatusBar(m_pStatusBar);
  connect(m_pStatusBar, &CPaneStatusBar::paneCommand, this, [this](int id) { ExecuteCommand(id); });
  return true;
}

void CMainFrame::SetPane(int index, const QString& text, const QColor& background) {
  m_pStatusBar->SetPane(index, text, background);
}

QString CMainFrame::PaneText(int index) const { return m_pStatusBar->PaneText(index); }
QColor CMainFrame::PaneColor(int index) const { return m_pStatusBar->PaneColor(index); }
QLabel* CMainFrame::Pane(int index) const { return m_pStatusBar->Pane(index); }

void CMainFrame::OnStatusUpdate() {
  const bool connected = m_sys.m_nConnected.load() != 0;
  std::string firmware;
  {
    std::lock_guard<std::mutex> lock(m_firmwareLock);
    firmware = m_strFirmware;
  }
  SetPane(0, connected ? "MCU: " + QString::fromStdString(firmware) : QStringLiteral("MCU: --"), kWhite);

  const auto show = [this](int index, const statuspane::Pane& pane) {
    SetPane(index, QString::fromStdString(pane.text), QColor(pane.r, pane.g, pane.b));
  };
  show(1, statuspane::DriveState(connected, m_nDriveState.load()));

  QColor stopColour = kWhite;
  if (connected && m_nEmergencyStop.load()) {
    stopColour = m_nBlinkToggle ? QColor(233, 73, 27) : kWhite;
    m_nBlinkToggle ^= 1;
  }
  SetPane(2, U("急停"), stopColour);

  show(3, statuspane::Fault(m_faults, connected, m_nFaultCode.load(), m_strCurrentFaultKey));

  if (connected) {
    SetPane(4, QString::asprintf("%s%11d %s", "转矩：", m_nTorque.load(), "指令"), kWhite);
    SetPane(5, QString::asprintf("%s%11d %s", "速度：", m_nSpeed.load(), m_sys.m_nLinearDirectDrive ? "mm/s" : "rpm"),
            kWhite);
    SetPane(6, QString::asprintf("%s%11d %s", "位置：", m_nPosition.load(), "指令"), kWhite);
  } else {
    SetPane(4, U("转矩：--"), kWhite);
    SetPane(5, U("速度：--"), kWhite);
    SetPane(6, U("位置：--"), kWhite);
  }
  UpdateCommandStates();
  emit statusUpdated();
}

// ---------------------------------------------------------------- status poll

int CMainFrame::StartStatusThread() {
  if (m_polling) return 0;
  m_polling = true;
  // The pass runs on the frame's queue between its commands; the frame's
  // queue ends its pass before the frame's members go.
  StartWatch(
      [this](const Context& ctx) {
        PollDeviceStatus();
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

void CMainFrame::PollDeviceStatus() {
  CInterfaceModbusRtu* drive = m_sys.GetDriveAccess();
  if (!IsPortOpen(drive)) {
    m_sys.m_nConnected = 0;
    if (m_nReconnectAllowed.load() && m_sys.EnableReconnect) m_sys.Connect();
  }
  m_sys.ReadDeviceType();
  if (!m_sys.m_nConnected.load()) {
    std::lock_guard<CDriveAccessLock> lock(m_sys.GetOper().Lock());
    if (IsPortOpen(drive)) ClosePort(drive);
    return;
  }
  const int wordOrder = m_sys.m_nWordOrder.load();
  uint32_t v = 0;
  if (drive->ReadRegister32(0x303F, v, wordOrder, 1)) m_nFaultCode = v;
  const int state = GetDriveState(drive, 10);
  m_nDriveState = state;
  m_nDriveStateCopy = state;
  uint32_t stop = 2;
  drive->ReadRegister16(0x2002, stop, 10);
  m_nEmergencyStop = stop != 0 ? 1 : 0;
  if (drive->ReadRegister16(0x0902, v, 1)) m_nTorque = static_cast<int16_t>(v);
  if (drive->ReadRegister16(0x0904, v, 1)) m_nSpeed = static_cast<int16_t>(v);
  if (drive->ReadRegister32(0x0922, v, wordOrder, 1)) m_nPosition = static_cast<int32_t>(v);
  std::string text;
  if (ReadParamText("P0200", drive, text, 3)) {
    std::lock_guard<std::mutex> lock(m_firmwareLock);
    m_strFirmware = text;
  }
  if (drive->ReadRegister16(0x0500, v, 3)) m_nFactoryPermission = v == 1 ? 1 : 0;
}

// ---------------------------------------------------------------- connect flow

void CMainFrame::OnNewDevice() {
  // The dialog changes the serial settings and opens and closes the port for
  // the identification; the poll reads those settings and reconnects, so it
  // rests while the dialog is open and goes on unchanged after a cancel.
  const bool polling = HasStatusThread();
  StopStatusThread();
  CDeviceAddDlg dialog(m_sys, this);
  // At start-up the frame may still be on its way to being maximised.
  placement::PlaceCentred(&dialog, this);
  if (estopreach::Exec(dialog) != QDialog::Accepted) {
    if (polling) StartStatusThread();
    return;
  }
  CloseChildren();
  m_sys.m_strDSN = dialog.GetDatabaseFileName();
  if (!m_sys.SaveSettings())
    Message(QString::fromStdString(tw::SettingsWriteFailure(m_sys.m_strConfigPath, m_sys.SaveError())));
  const int loaded = m_sys.LoadTables();
  // The connect opens the port and asks the drive: on the queue, the busy
  // cursor shown, the connect commands disabled until it has ended.
  BeginCommand(cmd::kNewDevice);
  setCursor(Qt::BusyCursor);
  auto failed = std::make_shared<bool>(false);
  CSysParam* sys = &m_sys;
  RunDrive(
      [sys, loaded, failed] {
        if (loaded < 0) return;
        // A drive that does not answer (another station, another rate) is
        // said at once; the status bar alone would only show "--". A port
        // that was still open is kept by the connect, so the drive is asked
        // on it.
        *failed = sys->Connect() == 0 && (!IsPortOpen(sys->GetDriveAccess()) || !sys->ReadDeviceType());
        // The status bar no longer shows the drive that was there before.
        if (*failed) sys->m_nConnected = 0;
      },
      [this, failed] {
        unsetCursor();
        EndCommand(cmd::kNewDevice);
        if (*failed) {
          OnStatusUpdate();
          ReportConnectFailure();
        }
        RenameDeviceCategory(QString("[%1_%2]").arg(QString::fromStdString(m_sys.m_strDeviceName),
                                                    QString::fromStdString(RemoveFileExtension(m_sys.m_strDSN))),
                             m_sys.ComNum);
        OpenParameterView();
        OpenFunctionView();
        StartStatusThread();
        UpdateCommandStates();
      });
}

void CMainFrame::CloseChildren() {
  for (QPointer<QMdiSubWindow>* slot : {&m_pParaFrame, &m_pScopeFrame, &m_pFunctionFrame}) {
    if (*slot) {
      (*slot)->close();
      delete slot->data();
    }
  }
}

void CMainFrame::OpenParameterView() {
  CParaFrame* frame = OpenParameterFrame(m_pMdiArea, m_sys);
  m_pParaFrame = frame ? qobject_cast<QMdiSubWindow*>(frame->parentWidget()) : nullptr;
}
void CMainFrame::OpenFunctionView() {
  if (m_pFunctionFrame) {
    m_pMdiArea->setActiveSubWindow(m_pFunctionFrame);
    m_pFunctionFrame->showMaximized();
    return;
  }
  auto* view = new CFunctionDiagramView(m_sys);
  view->m_startNetworkProgram = [this] { OpenEtherCATProgram(); };
  QMdiSubWindow* child = m_pMdiArea->addSubWindow(view);
  child->setAttribute(Qt::WA_DeleteOnClose);
  child->setWindowTitle(U("功能视图"));
  const QSize client = m_pMdiArea->size();
  child->setGeometry(0, 0, client.width() - 4, client.height() - 48);
  child->showMaximized();
  m_pFunctionFrame = child;
}

CFunctionDiagramView* CMainFrame::FunctionView() const {
  return m_pFunctionFrame ? qobject_cast<CFunctionDiagramView*>(m_pFunctionFrame->widget()) : nullptr;
}

void CMainFrame::OnRealTimeMonitor() {
  // Made on the first command; afterwards only shown and centred again.
  if (!m_pRealData) m_pRealData = new CDlgParamRealData(m_sys, this);
  placement::ShowCentred(m_pRealData, this);
}

FaultScreenContext CMainFrame::FaultContext() {
  FaultScreenContext context;
  context.drive = m_sys.GetDriveAccess();
  context.dictionary = &m_faults;
  context.connected = [this] { return m_sys.m_nConnected.load() != 0; };
  context.currentFaultKey = [this] { return m_strCurrentFaultKey; };
  context.modelCode = m_sys.m_nModelCode;
  return context;
}

void CMainFrame::OnFaultManager() {
  CErrorManagerDlg dialog(FaultContext(), this);
  estopreach::Exec(dialog);
}

void CMainFrame::OnFaultDictionary() {
  CErrorDictionaryDlg dialog(m_faults, this);
  estopreach::Exec(dialog);
}
void CMainFrame::OpenScope() {
  if (m_pScopeFrame) {
    m_pMdiArea->setActiveSubWindow(m_pScopeFrame);
    m_pScopeFrame->showMaximized();
    return;
  }
  auto* frame = new CNewScopeFrame(MakeSerialScopeContext(m_sys), QString::fromStdString(GetLangString("IDS_MainFrm_10")));
  m_pMdiArea->addSubWindow(frame);
  const QSize client = m_pMdiArea->size();
  frame->setGeometry(0, 0, client.width() - 4, client.height() - 48);
  frame->showMaximized();
  m_pScopeFrame = frame;
}

// ---------------------------------------------------------------- commands

std::shared_ptr<CInterfaceModbusRtu> CMainFrame::CommandDrive() {
  // The serial drive lives as long as the settings: not owned here.
  return std::shared_ptr<CInterfaceModbusRtu>(std::shared_ptr<void>(), m_sys.GetDriveAccess());
}

bool CMainFrame::CommandsConnected() const { return m_sys.m_nConnected.load() != 0; }

void CMainFrame::OnConnect() {
  BeginCommand(cmd::kConnect);
  setCursor(Qt::BusyCursor);
  auto result = std::make_shared<int>(0);
  CSysParam* sys = &m_sys;
  RunDrive(
      [sys, result] {
        *result = sys->Connect();
        sys->m_nConnected = *result;
      },
      [this, result] {
        unsetCursor();
        EndCommand(cmd::kConnect);
        if (!*result) {
          ReportConnectFailure();
          return;
        }
        m_nReconnectAllowed = 1;
      });
}

void CMainFrame::ReportConnectFailure() {
  const std::string denied = CPortTable::AccessProblem(CPortTable::DevicePath(m_sys.ComNum));
  if (!denied.empty()) {
    Message(QString::fromStdString(denied));
    return;
  }
  Message(U("连接失败，可能原因：\n 1 请检查串口被其他程序占用；\n 2 请确认站号是否正确；\n 3 请检查串口波特率是否正确；"));
}

void CMainFrame::OnDisconnect() {
  if (Message(QString::fromStdString(GetLangString("IDS_MainFrm_14")), CPrompt::kYesNo) != CPrompt::kIdYes) return;
  // No poll pass reconnects from now on, unless no port was open to close.
  const int allowed = m_nReconnectAllowed.exchange(0);
  auto closed = std::make_shared<bool>(false);
  CInterfaceModbusRtu* drive = m_sys.GetDriveAccess();
  BeginCommand(cmd::kDisconnect);
  RunDrive(
      [drive, closed] {
        if (!IsPortOpen(drive)) return;
        ClosePort(drive);
        *closed = true;
      },
      [this, closed, allowed] {
        EndCommand(cmd::kDisconnect);
        if (!*closed) m_nReconnectAllowed = allowed;
      });
}

void CMainFrame::OnSoftReset() { SoftReset(cmd::kSoftReset); }

void CMainFrame::OnFaultReset() { FaultReset(cmd::kFaultReset); }

// Both return at once; their writes go out before the other windows' work.
// An emergency stop that did not reach the drive says so with its reason.
void CMainFrame::OnEmergencyStop() {
  m_estop->Post(1, [this](bool reached, const QString& reason) {
    if (reached) m_nEmergencyStopCommand = 1;
    UpdateCommandStates();
    if (!reached) Message(CEmergencyStop::NotSentText(reason));
  });
}

void CMainFrame::OnCancelEmergencyStop() {
  m_estop->Post(0, [this](bool reached, const QString&) {
    if (reached) m_nEmergencyStopCommand = 0;
    UpdateCommandStates();
  });
}

bool CMainFrame::EmergencyStopIdle() const { return m_estop->Idle(); }

void CMainFrame::OnFactoryRestore() { FactoryRestore(cmd::kFactoryRestore); }

void CMainFrame::OnHelp() {
  if (QWidget* help = OpenHelpWindow(QString::fromStdString(CSysParam::GetExePath()), TarnwickHelpBook(), this)) m_helpWindow = help;
}

void CMainFrame::OnFirmwareLoader() {
  if (sibling::ActivateRunning("Morrowgate")) return;
  const QString path = sibling::ProgramPath("Upgrade/Morrowgate");
  if (!QFileInfo(path).isFile()) {
    Message(U("未找到程序文件：") + path);
    return;
  }
  Message(U("烧录工具下载固件时，请先将调试软件串口连接断开！"));
  sibling::Start(path);
}

void CMainFrame::OpenEtherCATProgram() {
  // The EtherCAT program runs under its own instance name.
  if (sibling::ActivateRunning("KorvoMultiTool")) return;
  const QString path = sibling::ProgramPath("Quillfen");
  if (sibling::Start(path) == sibling::Result::Missing) Message(U("未找到程序文件：") + path);
}

void CMainFrame::ReadToolCommands() {
  // The system tools are commands of config.ini, section Tools, each a list of
  // alternatives of which the first installed one runs; a tool without one
  // has its button disabled, its prompt naming the setting.
  const struct {
    int id;
    const char* key;
    const char* name;
  } tools[] = {{cmd::kCalculator, "Calculator", "计算器"}, {cmd::kPaint, "Paint", "画图"}, {cmd::kNotepad, "Notepad", "记事本"}};
  for (const auto& tool : tools) {
    const QString command = sibling::FirstInstalledCommand(QString::fromStdString(
        tw::GetPrivateProfileString("Tools", tool.key, "", tw::DataFolder() + "config.ini")));
    m_toolCommands[tool.id] = command;
    if (QAction* action = Action(tool.id)) {
      const QString prompt =
          command.isEmpty() ? U("未找到%1程序：请在 config.ini 的 [Tools] 节 %2= 设置其命令").arg(U(tool.name), tool.key)
                            : QString();
      action->setToolTip(prompt);
      action->setStatusTip(prompt);
    }
  }
}

void CMainFrame::OnSystemTool(int id) { sibling::StartCommand(m_toolCommands[id]); }

void CMainFrame::OnVersionHistory() {
  CHisVersionDialog dialog(this);
  estopreach::Exec(dialog);
}

void CMainFrame::OnAppAbout() {
  CAboutDlg about(this);
  estopreach::Exec(about);
}

void CMainFrame::ActivateFromSecondStart() {
  if (isMinimized()) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    return;
  }
  raise();
  activateWindow();
  if (QWidget* popup = QApplication::activeModalWidget()) {
    popup->raise();
    popup->activateWindow();
  }
}
