#include "CGantryIdentifySettingChildDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "DirectPoleIdentify.h"
#include "GantryLink.h"
#include "PhaseOrderIdentify.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }

PhaseOrderVariant GantryPhaseOrder() {
  PhaseOrderVariant v;
  v.familyGate = false;
  v.watch.emergencyStop = false;
  v.periodMs = 100;
  v.clearCommandAfterEveryEnd = true;
  v.stateText = false;
  return v;
}
DirectPoleVariant GantryPole() {
  DirectPoleVariant v;
  v.filterMethodsByFamily = false;
  v.refuseWhileCurrentLoopTunes = false;
  v.watch.emergencyStop = false;
  return v;
}
}  // namespace

CGantryIdentifySettingChildDlg::CGantryIdentifySettingChildDlg(std::shared_ptr<GantryLink> link,
                                                               const GantryContext&, QWidget* parent)
    : CGantryPage(std::move(link), parent) {
  auto* top = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  g->addWidget(Add(IDC_MASTER, new QRadioButton(U("主轴"), this)), 0, 0);
  g->addWidget(Add(IDC_SLAVE, new QRadioButton(U("从轴"), this)), 0, 1);
  g->addWidget(new QLabel(U("初次安装，请务必先进行相序辨识！"), this), 1, 0, 1, 2);
  g->addWidget(Add(IDC_PHASE, new QPushButton(U("UVW相序辨识"), this)), 1, 2);
  g->addWidget(new QLabel(U("重新上电后，请务必进行磁极辨识！"), this), 2, 0, 1, 2);
  g->addWidget(new QLabel(U("辨识方式"), this), 3, 0);
  g->addWidget(Add(IDC_METHOD, new QComboBox(this)), 3, 1);
  g->addWidget(Add(IDC_POLE, new QPushButton(U("开始辨识"), this)), 3, 2);
  auto* busy = Add(IDC_BUSY, new QProgressBar(this));
  busy->setRange(0, 0);
  busy->setMaximumHeight(12);
  busy->hide();
  g->addWidget(busy, 4, 0, 1, 3);
  top->addLayout(g);
  top->addStretch();
  connect(ControlAs<QRadioButton>(IDC_MASTER), &QRadioButton::clicked, this, [this] { m_bMaster = true; });
  connect(ControlAs<QRadioButton>(IDC_SLAVE), &QRadioButton::clicked, this, [this] { m_bMaster = false; });
  connect(ControlAs<QPushButton>(IDC_PHASE), &QPushButton::clicked, this, &CGantryIdentifySettingChildDlg::OnPhaseOrder);
  connect(ControlAs<QPushButton>(IDC_POLE), &QPushButton::clicked, this, &CGantryIdentifySettingChildDlg::OnPole);
  ControlAs<QRadioButton>(IDC_MASTER)->setChecked(true);
  FillMethods();
}

CGantryIdentifySettingChildDlg::~CGantryIdentifySettingChildDlg() {
  m_work.Stop();
  if (m_phase) m_phase->Stop();
  if (m_pole) m_pole->Stop();
}

std::shared_ptr<PhaseOrderSession> CGantryIdentifySettingChildDlg::NewPhase(bool master) {
  auto phase = std::make_shared<PhaseOrderSession>(
      AxisTuneDrive(master), m_work.Prompts(),
      m_work.Post([this](int, int64_t w, int64_t) { OnPhaseEnd(static_cast<int>(w)); }), GantryPhaseOrder());
  phase->UsePoller(m_work.Poller());
  m_work.Hold(phase);
  return phase;
}

std::shared_ptr<DirectPoleSession> CGantryIdentifySettingChildDlg::NewPole(bool master) {
  auto pole = std::make_shared<DirectPoleSession>(
      AxisTuneDrive(master), m_work.Prompts(),
      m_work.Post([this](int, int64_t w, int64_t) { OnPoleEnd(static_cast<int>(w)); }), GantryPole());
  pole->UsePoller(m_work.Poller());
  m_work.Hold(pole);
  return pole;
}

void CGantryIdentifySettingChildDlg::FillMethods() {
  m_pole = NewPole(m_bMaster);
  // The pole identification waits for its methods; the rest of the page
  // answers meanwhile.
  SetEnabled(IDC_METHOD, false);
  SetEnabled(IDC_POLE, false);
  m_work.RunDrive([pole = m_pole.get()] { pole->Open(); },
                  [this, pole = m_pole] {
                    auto* combo = ControlAs<QComboBox>(IDC_METHOD);
                    combo->clear();
                    for (const auto& [value, text] : pole->methods) combo->addItem(U(text), value);
                    combo->setCurrentIndex(pole->selected);
                    m_methodsRead = true;
                    SetEnabled(IDC_METHOD, true);
                    EnableAxis();
                  });
}

void CGantryIdentifySettingChildDlg::EnableAxis() {
  const bool idle = !m_phaseRuns && !m_poleRuns;
  SetEnabled(IDC_MASTER, idle);
  SetEnabled(IDC_SLAVE, idle);
  SetEnabled(IDC_PHASE, !m_phaseRuns);
  SetEnabled(IDC_POLE, !m_poleRuns && m_methodsRead);
  m_bRunning = !idle;
}

void CGantryIdentifySettingChildDlg::OnPhaseOrder() {
  if (m_phaseRuns) return;  // a second click while the start is queued
  const bool master = m_bMaster;
  if (m_phase) m_phase->Stop();
  m_phase = NewPhase(master);
  StartOn(master, m_phaseRuns, [phase = m_phase.get()] { return phase->Start(); }, {});
}

void CGantryIdentifySettingChildDlg::OnPhaseEnd(int outcome) {
  EndOf(m_phaseRuns, [phase = m_phase.get(), outcome] { phase->OnEnd(outcome); }, {});
}

void CGantryIdentifySettingChildDlg::StartOn(bool master, bool& runs, std::function<bool()> start,
                                             std::function<void()> started) {
  runs = true;
  EnableAxis();
  auto ok = std::make_shared<bool>(false);
  m_work.RunDrive(
      [link = m_linkHold, prompts = m_work.Prompts(), master, start = std::move(start), ok] {
        // The drive check comes first: the start reports a drive that is not ready.
        std::string message;
        if (master && !link->CheckFollowEnableOff(&message) && link->GetAxisDriveState(master) == 1) {
          prompts.message(message);
          return;
        }
        link->Unlock(GantryLink::kMaster);
        *ok = start();
      },
      [this, &runs, ok, started = std::move(started)] {
        if (*ok) {
          if (started) started();
          return;
        }
        runs = false;
        EnableAxis();
      });
}

void CGantryIdentifySettingChildDlg::EndOf(bool& runs, std::function<void()> end, std::function<void()> ended) {
  m_work.RunDrive(std::move(end), [this, &runs, ended = std::move(ended)] {
    runs = false;
    if (ended) ended();
    EnableAxis();
  });
}

void CGantryIdentifySettingChildDlg::OnPole() {
  if (m_poleRuns || !m_methodsRead) return;  // a second click while the start is queued
  const bool master = m_bMaster;
  auto* combo = ControlAs<QComboBox>(IDC_METHOD);
  // The session of the axis chosen now, with the method picked in the list.
  const std::vector<std::pair<int, std::string>> methods = m_pole ? m_pole->methods : decltype(methods){};
  m_pole = NewPole(master);
  m_pole->methods = methods;
  m_pole->selected = combo->currentIndex();
  StartOn(master, m_poleRuns, [pole = m_pole.get()] { return pole->Start(); }, [this] { Control(IDC_BUSY)->show(); });
}

void CGantryIdentifySettingChildDlg::OnPoleEnd(int outcome) {
  EndOf(m_poleRuns, [pole = m_pole.get(), outcome] { pole->OnEnd(outcome); }, [this] { Control(IDC_BUSY)->hide(); });
}
