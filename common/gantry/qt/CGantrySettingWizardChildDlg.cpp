#include "CGantrySettingWizardChildDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>

#include "CGantryCreateSettingChildDlg.h"
#include "CGantryIdentifySettingChildDlg.h"
#include "CGantryIntertiaSettingChildDlg.h"
#include "CGantryMotorSettingChildDlg.h"
#include "CGantryRunDirectionSettingChildDlg.h"
#include "CGantryStepDiagram.h"
#include "CEmergencyStop.h"
#include "EmergencyStopReach.h"
#include "CGantryTuneSettingChildDlg.h"
#include "CGantryZeroSettingChildDlg.h"
#include "CInterfaceModbusRtu.h"
#include "CxStatic.h"
#include "GantryLink.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }
const char* const kTabLabels[] = {"电机参数", "磁极辨识", "运行方向", "惯量辨识", "回零", "龙门配置", "龙门调试"};
constexpr uint16_t kFollowEnable = 0x223B, kCall = 0x2026, kFaultReset = 0x2003, kSoftReset = 0x2004,
                   kEStop = 0x2002;

std::shared_ptr<GantryLink> MakeLink(const GantryContext& c) {
  auto link = std::make_shared<GantryLink>(c.master, c.catalogue, c.connected, c.wordOrder);
  link->unlockValue = c.unlockValue;
  return link;
}
}  // namespace

CGantrySettingWizardChildDlg::CGantrySettingWizardChildDlg(const GantryContext& context, QWidget* parent)
    : CGantryPage(MakeLink(context), parent),
      m_context(context),
      m_estop(std::make_unique<CEmergencyStop>(this, CEmergencyStop::Serial(context.master))) {
  m_dpiX = logicalDpiX();
  m_dpiY = logicalDpiY();
  m_on = style()->standardIcon(QStyle::SP_DialogYesButton);
  m_off = style()->standardIcon(QStyle::SP_DialogNoButton);
  BuildLayout();
  for (int id : {IDC_SYNC_ICON, IDC_CLEAR_ICON, IDC_COMM_ICON}) SetIcon(id, false);
  ControlAs<QComboBox>(IDC_MASTER_MODE)->setCurrentIndex(0);
  ControlAs<QComboBox>(IDC_SLAVE_MODE)->setCurrentIndex(1);
  auto follow = std::make_shared<uint32_t>(0);
  auto read = std::make_shared<bool>(false);
  // The follow enable's box takes no click before the drive's state is in.
  RunDriveFrom(
      IDC_FOLLOW,
      [link = m_linkHold, follow, read] { *read = link->Master()->ReadRegister16(kFollowEnable, *follow, 10) != 0; },
      [this, follow, read] {
        if (*read) ControlAs<QCheckBox>(IDC_FOLLOW)->setChecked(*follow == 1);
      });
  // The status poll between the commands; each snapshot goes to the window
  // whole. The pass refers to the link and its own snapshot, the window only
  // in its reports.
  StartWatch(
      [this, link = m_linkHold, faults = m_context.faults, poll = std::make_shared<GantrySnapshot>()](
          const Context& ctx) {
        gantrystatus::Poll(*link, faults, *poll);
        ctx.Report([this, s = *poll] { OnStatus(s); });
        return 0;
      },
      {}, 510);
}

CGantrySettingWizardChildDlg::~CGantrySettingWizardChildDlg() {
  // The poll first (it ends after the request in flight, on its own), then
  // the pages (their own ends switch their servos off through the link,
  // which goes last).
  HandOverCommands();
  for (QWidget* page : m_pages) delete page;
  m_pages.clear();
}

void CGantrySettingWizardChildDlg::BuildLayout() {
  auto* top = new QVBoxLayout(this);
  QStringList diagramLabels;
  for (const char* l : kTabLabels) diagramLabels << U(l) + ">>";
  m_diagram = Add(IDC_DIAGRAM, new CGantryStepDiagram(diagramLabels, m_dpiX, m_dpiY, this));
  connect(m_diagram, &CGantryStepDiagram::Clicked, this, [this](int i) {
    if (i != m_nActive && OnChangingActiveTab(i) == 0) Activate(i);
  });
  top->addWidget(m_diagram);

  m_tabs = new QTabBar(this);
  m_tabs->setFocusPolicy(Qt::NoFocus);
  m_tabs->installEventFilter(this);
  // The steps scroll in their own area, so that the wizard fits the pane it
  // is shown in and the axes' state with its 急停 stays in sight below them.
  m_stepArea = new QScrollArea(this);
  m_stepArea->setFrameShape(QFrame::NoFrame);
  m_stepArea->setWidgetResizable(true);
  m_stack = new QStackedWidget;
  m_pages = {new CGantryMotorSettingChildDlg(m_linkHold, m_context, m_stack),
             new CGantryIdentifySettingChildDlg(m_linkHold, m_context, m_stack),
             new CGantryRunDirectionSettingChildDlg(m_linkHold, m_context, m_stack),
             new CGantryIntertiaSettingChildDlg(m_linkHold, m_context, m_stack),
             new CGantryZeroSettingChildDlg(m_linkHold, m_context, m_stack),
             new CGantryCreateSettingChildDlg(m_linkHold, m_context, m_stack),
             new CGantryTuneSettingChildDlg(m_linkHold, m_context, m_stack)};
  for (size_t i = 0; i < m_pages.size(); ++i) {
    dynamic_cast<InterfaceGantryStepStatus*>(m_pages[i])->SetHost(this);
    m_stack->addWidget(m_pages[i]);
    m_tabs->addTab(U(kTabLabels[i]));
  }
  m_tabs->setCurrentIndex(0);
  top->addWidget(m_tabs);
  m_stepArea->setWidget(m_stack);
  top->addWidget(m_stepArea, 1);

  auto* monitor = new QGroupBox(U("龙门状态"), this);
  auto* g = new QGridLayout(monitor);
  const auto edit = [&](int id) {
    auto* e = Add(id, new QLineEdit(monitor));
    e->setReadOnly(true);
    return e;
  };
  g->addWidget(new QLabel(U("轴"), monitor), 0, 0);
  const char* const heads[] = {"位置(指令单位)", "速度(mm/s)", "电流(%)", "状态"};
  for (int c = 0; c < 4; ++c) g->addWidget(new QLabel(U(heads[c]), monitor), 0, c + 1);
  struct Row {
    const char* name;
    int call, pos, speed, current, state;
  } rows[] = {{"主轴", IDC_CALL_MASTER, IDC_MASTER_POSITION, IDC_MASTER_SPEED, IDC_MASTER_CURRENT, IDC_MASTER_STATE},
              {"从轴", IDC_CALL_SLAVE, IDC_SLAVE_POSITION, IDC_SLAVE_SPEED, IDC_SLAVE_CURRENT, IDC_SLAVE_STATE}};
  int r = 1;
  for (const Row& row : rows) {
    g->addWidget(new QLabel(U(row.name), monitor), r, 0);
    g->addWidget(edit(row.pos), r, 1);
    g->addWidget(edit(row.speed), r, 2);
    g->addWidget(edit(row.current), r, 3);
    auto* state = Add(row.state, new CxStatic(monitor));
    state->SetStaticStyle(CxStatic::kSsCenter);
    state->setMinimumSize(60, 22);
    g->addWidget(state, r, 4);
    auto* call = Add(row.call, new QPushButton(U("呼叫"), monitor));
    const bool master = row.call == IDC_CALL_MASTER;
    connect(call, &QPushButton::clicked, this, [this, master] { OnCall(master); });
    g->addWidget(call, r, 5);
    ++r;
  }
  g->addWidget(new QLabel(U("从轴故障"), monitor), 3, 0);
  auto* fault = Add(IDC_SLAVE_FAULT, new CxStatic(monitor));
  fault->setMinimumHeight(22);
  g->addWidget(fault, 3, 1, 1, 5);
  g->addWidget(new QLabel(U("同步偏差(编码器单位)"), monitor), 4, 0);
  g->addWidget(edit(IDC_SYNC_DEVIATION), 4, 1);
  auto* icons = new QHBoxLayout;
  const struct {
    int id;
    const char* text;
  } flags[] = {{IDC_COMM_ICON, "龙门通信"}, {IDC_SYNC_ICON, "龙门同步"}, {IDC_CLEAR_ICON, "偏差清除"}};
  for (const auto& f : flags) {
    icons->addWidget(Add(f.id, new QLabel(monitor)));
    icons->addWidget(new QLabel(U(f.text), monitor));
  }
  icons->addStretch();
  g->addLayout(icons, 4, 2, 1, 4);

  // Beside the read-outs, not below them: the block takes a row less.
  auto* commands = new QGridLayout;
  const struct {
    int id;
    const char* text;
  } buttons[] = {{IDC_FAULT_RESET, "主从故障复位"}, {IDC_SOFT_RESET, "软件复位"}, {IDC_ESTOP, "急停"},
                 {IDC_CANCEL_ESTOP, "取消急停"}};
  for (int i = 0; i < 4; ++i) commands->addWidget(Add(buttons[i].id, new QPushButton(U(buttons[i].text), monitor)), i % 2, i / 2);
  commands->setRowStretch(2, 1);
  connect(ControlAs<QPushButton>(IDC_FAULT_RESET), &QPushButton::clicked, this, &CGantrySettingWizardChildDlg::OnFaultReset);
  connect(ControlAs<QPushButton>(IDC_SOFT_RESET), &QPushButton::clicked, this, &CGantrySettingWizardChildDlg::OnSoftReset);
  connect(ControlAs<QPushButton>(IDC_ESTOP), &QPushButton::clicked, this, [this] { OnEmergencyStop(true); });
  estopreach::Mark(ControlAs<QPushButton>(IDC_ESTOP));
  connect(ControlAs<QPushButton>(IDC_CANCEL_ESTOP), &QPushButton::clicked, this, [this] { OnEmergencyStop(false); });
  g->addLayout(commands, 0, 6, 5, 1);

  auto* modes = new QHBoxLayout;
  const QStringList items = {U("0-主轴"), U("1-从轴转矩指令跟随"), U("2-从轴位置指令跟随"), U("3-从轴接收位置指令")};
  modes->addWidget(new QLabel(U("主轴模式"), monitor));
  modes->addWidget(Add(IDC_MASTER_MODE, new QComboBox(monitor)));
  modes->addWidget(new QLabel(U("从轴模式"), monitor));
  modes->addWidget(Add(IDC_SLAVE_MODE, new QComboBox(monitor)));
  ControlAs<QComboBox>(IDC_MASTER_MODE)->addItems(items);
  ControlAs<QComboBox>(IDC_SLAVE_MODE)->addItems(items);
  modes->addWidget(Add(IDC_WRITE_MODES, new QPushButton(U("写入"), monitor)));
  modes->addWidget(Add(IDC_READ_MODES, new QPushButton(U("读取"), monitor)));
  modes->addWidget(Add(IDC_FOLLOW, new QCheckBox(U("主轴使能时，从轴跟随上使能"), monitor)));
  modes->addStretch();
  connect(ControlAs<QPushButton>(IDC_WRITE_MODES), &QPushButton::clicked, this, &CGantrySettingWizardChildDlg::OnWriteModes);
  connect(ControlAs<QPushButton>(IDC_READ_MODES), &QPushButton::clicked, this, &CGantrySettingWizardChildDlg::OnReadModes);
  connect(ControlAs<QCheckBox>(IDC_FOLLOW), &QCheckBox::clicked, this, &CGantrySettingWizardChildDlg::OnFollowEnable);
  g->addLayout(modes, 5, 0, 1, 7);
  top->addWidget(monitor);
}

void CGantrySettingWizardChildDlg::FitToPane() {
  QWidget* pane = parentWidget();
  if (!pane || isWindow()) return;
  // The pane's own scroll bars stand at its right and bottom edges.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const QSize least = minimumSizeHint();
  const QSize fit(std::max(least.width(), pane->width() - bar), std::max(least.height(), pane->height() - bar));
  if (size() != fit) resize(fit);
}

void CGantrySettingWizardChildDlg::showEvent(QShowEvent* event) {
  CGantryPage::showEvent(event);
  if (QWidget* pane = parentWidget(); pane && !isWindow()) pane->installEventFilter(this);
  FitToPane();
}

bool CGantrySettingWizardChildDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) FitToPane();
  if (watched == m_tabs && event->type() == QEvent::MouseButtonPress) {
    const int i = m_tabs->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (i >= 0 && i != m_nActive) {
      if (OnChangingActiveTab(i) == 0) Activate(i);
      return true;
    }
  }
  return CGantryPage::eventFilter(watched, event);
}

int CGantrySettingWizardChildDlg::OnChangingActiveTab(int i) {
  if (i == m_nActive) return 0;
  auto* step = dynamic_cast<InterfaceGantryStepStatus*>(m_pages.at(static_cast<size_t>(m_nActive)));
  if (step && step->GetStepStatus()) {
    Tell(U("当前界面伺服正在使能运行，请先停止后再进行其他操作！"));
    return 1;
  }
  m_nActive = i;
  return 0;
}

void CGantrySettingWizardChildDlg::Activate(int i) {
  m_nActive = i;
  m_tabs->setCurrentIndex(i);
  m_stack->setCurrentIndex(i);
}

void CGantrySettingWizardChildDlg::ChangeStep(int) {
  // Every step asks for the pole identification.
  constexpr int kPoleStep = 1;
  if (OnChangingActiveTab(kPoleStep) == 0) Activate(kPoleStep);
}

void CGantrySettingWizardChildDlg::SetIcon(int id, bool on) {
  auto* l = ControlAs<QLabel>(id);
  l->setPixmap((on ? m_on : m_off).pixmap(16, 16));
  l->setProperty("on", on);
}

bool CGantrySettingWizardChildDlg::IconOn(int id) const { return Control(id)->property("on").toBool(); }
CxStatic* CGantrySettingWizardChildDlg::StateBox(bool master) const {
  return ControlAs<CxStatic>(master ? IDC_MASTER_STATE : IDC_SLAVE_STATE);
}
CxStatic* CGantrySettingWizardChildDlg::FaultBox() const { return ControlAs<CxStatic>(IDC_SLAVE_FAULT); }

void CGantrySettingWizardChildDlg::OnStatus(const GantrySnapshot& s) {
  SetText(IDC_MASTER_POSITION, U(s.masterPosition));
  SetText(IDC_MASTER_SPEED, U(s.masterSpeed));
  SetText(IDC_MASTER_CURRENT, U(s.masterCurrent));
  SetText(IDC_SYNC_DEVIATION, U(s.syncDeviation));
  SetText(IDC_SLAVE_POSITION, U(s.slavePosition));
  SetText(IDC_SLAVE_SPEED, U(s.slaveSpeed));
  SetText(IDC_SLAVE_CURRENT, U(s.slaveCurrent));
  FaultBox()->SetBkColor(s.slaveFaultColour, s.slaveFaultColour);
  FaultBox()->SetText(U(s.slaveFault));
  for (bool master : {true, false}) {
    const int state = master ? s.masterState : s.slaveState;
    const uint32_t c = gantrystatus::StateColour(state);
    StateBox(master)->SetBkColor(c, c);
    StateBox(master)->SetText(U(gantrystatus::StateText(state)));
  }
  SetIcon(IDC_COMM_ICON, s.communication);
  SetIcon(IDC_SYNC_ICON, s.sync);
  SetIcon(IDC_CLEAR_ICON, s.deviationClear);
}

void CGantrySettingWizardChildDlg::OnCall(bool master) {
  RunDriveFrom(master ? IDC_CALL_MASTER : IDC_CALL_SLAVE, [link = m_linkHold, master] {
    if (master) link->Master()->WriteRegister16(kCall, 1, 3);
    else link->WriteSlaveRegister(3, kCall, 1);
  });
}

void CGantrySettingWizardChildDlg::OnFaultReset() {
  auto failed = std::make_shared<int>(0);  // 1 master, 2 slave
  RunDriveFrom(
      IDC_FAULT_RESET,
      [link = m_linkHold, failed] {
        if (!link->Master()->WriteRegister16(kFaultReset, 1, 10)) *failed = 1;
        else if (!link->WriteSlaveRegister(10, kFaultReset, 1)) *failed = 2;
        else if (!link->Master()->WriteRegister16(kFaultReset, 1, 10)) *failed = 1;
      },
      [this, failed] {
        if (*failed == 1) Tell(U("主轴无法进行故障复位,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。"));
        if (*failed == 2) Tell(U("从轴无法进行故障复位,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。"));
      });
}

void CGantrySettingWizardChildDlg::OnSoftReset() {
  auto ok = std::make_shared<bool>(false);
  RunDriveFrom(
      IDC_SOFT_RESET, [link = m_linkHold, ok] { *ok = link->WriteSlaveRegister(10, kSoftReset, 1); },
      [this, ok] {
        Tell(*ok ? U("从轴软件复位已经触发！\n注：如设备存在过热类故障，复位动作会有延时（约10s），请耐心等待。")
                 : U("从轴无法进行复位操作,可能原因：伺服处于使能状态或者正在进行恢复出厂操作。"));
      });
}

// Never refused while other work of the wizard or its steps runs: the
// master's write goes out before it (on the line too, before the other
// windows' requests); an emergency stop that did not reach the master says
// so. The cancel's fault reset of the slave then follows on the page's queue.
void CGantrySettingWizardChildDlg::OnEmergencyStop(bool stop) {
  if (stop) {
    m_estop->Post(1, [this](bool reached, const QString& reason) {
      if (!reached) Tell(CEmergencyStop::NotSentText(reason));
    });
    return;
  }
  m_estop->Post(0, [this](bool, const QString&) {
    PostStop([link = m_linkHold] { link->WriteSlaveRegister(10, kFaultReset, 1); });
  });
}

bool CGantrySettingWizardChildDlg::DriveIdle() const { return m_estop->Idle() && CGantryPage::DriveIdle(); }

void CGantrySettingWizardChildDlg::OnWriteModes() {
  const int master = ControlAs<QComboBox>(IDC_MASTER_MODE)->currentIndex();
  const int slave = ControlAs<QComboBox>(IDC_SLAVE_MODE)->currentIndex();
  RunDriveFrom(IDC_WRITE_MODES, [link = m_linkHold, master, slave] {
    link->WriteParamValue("P2242", master);
    link->WriteSlaveParamValue("P2242", slave);
  });
}

void CGantrySettingWizardChildDlg::OnReadModes() {
  struct Modes {
    double master = 0, slave = 0;
    bool mOk = false, sOk = false, followRead = false;
    uint32_t follow = 0;
  };
  auto m = std::make_shared<Modes>();
  // The modes and the follow enable take no input before the values are in.
  RunDriveFrom(
      {IDC_READ_MODES, IDC_MASTER_MODE, IDC_SLAVE_MODE, IDC_FOLLOW},
      [link = m_linkHold, m] {
        m->mOk = link->ReadParamValue("P2242", m->master, 10);
        m->sOk = link->ReadSlaveParamValue("P2242", m->slave, 10);
        m->followRead = link->Master()->ReadRegister16(kFollowEnable, m->follow, 10) != 0;
      },
      [this, m] {
        ControlAs<QComboBox>(IDC_MASTER_MODE)->setCurrentIndex(m->mOk ? static_cast<int>(m->master) : 0);
        ControlAs<QComboBox>(IDC_SLAVE_MODE)->setCurrentIndex(m->sOk ? static_cast<int>(m->slave) : 0);
        if (m->followRead) ControlAs<QCheckBox>(IDC_FOLLOW)->setChecked(m->follow == 1);
      });
}

void CGantrySettingWizardChildDlg::OnFollowEnable() {
  const bool on = ControlAs<QCheckBox>(IDC_FOLLOW)->isChecked();
  auto ok = std::make_shared<bool>(false);
  RunDriveFrom(
      IDC_FOLLOW, [link = m_linkHold, on, ok] { *ok = link->Master()->WriteRegister16(kFollowEnable, on ? 1 : 0, 10) != 0; },
      [this, on, ok] {
        if (*ok) return;
        Tell(U("写入主从跟随使能参数失败！"));
        ControlAs<QCheckBox>(IDC_FOLLOW)->setChecked(!on);
      });
}
