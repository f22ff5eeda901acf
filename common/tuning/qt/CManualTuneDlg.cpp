#include "CManualTuneDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "AppIcons.h"
#include "CThread.h"
#include "CTuneLoopCards.h"
#include "TStackedDialog.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CManualTuneDlg::CManualTuneDlg(const TuneWindowContext& c, QWidget* parent)
    : QWidget(parent),
      CDriveWindow(this),
      m_polledState(c.drive.polledState),
      m_form(c.drive, m_work.Prompts(), c.manual),
      m_sessionHold(std::make_shared<ManualTuneSession>(c.drive, m_work.Prompts(), c.manual)),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  auto* top = new QHBoxLayout(this);
  auto* command = new QGroupBox(U("指令设定"), this);
  auto* g = new QGridLayout(command);
  g->addWidget(new QLabel(U("控制模式:"), command), 0, 0);
  m_mode = new QComboBox(command);
  m_mode->addItems({U("位置"), U("速度"), U("转矩")});
  g->addWidget(m_mode, 0, 1, 1, 2);
  g->addWidget(new QLabel(U("指令类型:"), command), 1, 0);
  m_type = new QComboBox(command);
  m_type->addItems({U("Sin"), U("Step")});
  g->addWidget(m_type, 1, 1);
  m_typeIcon = new QLabel(command);
  g->addWidget(m_typeIcon, 1, 2);
  g->addWidget(new QLabel(U("频率:"), command), 2, 0);
  m_frequency = Add(kFrequency, new QLineEdit(command));
  g->addWidget(m_frequency, 2, 1);
  g->addWidget(new QLabel(U("Hz"), command), 2, 2);
  g->addWidget(new QLabel(U("幅值："), command), 3, 0);
  m_amplitude = Add(kAmplitude, new QLineEdit(command));
  g->addWidget(m_amplitude, 3, 1);
  m_amplitudeUnit = new QLabel(command);
  g->addWidget(m_amplitudeUnit, 3, 2);
  g->addWidget(new QLabel(U("偏置："), command), 4, 0);
  m_offset = Add(kOffset, new QLineEdit(command));
  g->addWidget(m_offset, 4, 1);
  m_offsetUnit = new QLabel(command);
  g->addWidget(m_offsetUnit, 4, 2);
  m_run = new QPushButton(U("运行"), command);
  m_run->setIconSize(QSize(32, 32));
  m_apply = new QPushButton(U("应用"), command);
  g->addWidget(m_run, 5, 0, 1, 2);
  g->addWidget(m_apply, 5, 2);
  auto* note = new QLabel(U("注：进行手动增益调整前，请先关闭自动调整（P1A00=0）。"), command);
  note->setWordWrap(true);
  g->addWidget(note, 6, 0, 1, 3);
  g->setRowStretch(7, 1);
  top->addWidget(command);

  m_cards = new TStackedDialog(this);
  m_cards->Create(TStackedDialog::kEmptyTemplateId, this);
  top->addWidget(m_cards, 1);
  // The cards read their gains on the page's queue.
  const TuneCardPost post = [this](std::function<void()> work, std::function<void()> then) {
    m_work.RunDrive(std::move(work), std::move(then));
  };
  m_cards->AddPage(CTuneCurrentLoopSettingDlg::kTemplate, new CTuneCurrentLoopSettingDlg(c.drive, post));
  m_cards->AddPage(CTuneSpeedLoopSettingDlg::kTemplate, new CTuneSpeedLoopSettingDlg(post));
  m_cards->AddPage(CTunePositionLoopSettingDlg::kTemplate, new CTunePositionLoopSettingDlg(post));
  m_cards->setMinimumSize(660, 380);
  m_cards->show();

  connect(m_mode, &QComboBox::currentIndexChanged, this, &CManualTuneDlg::OnModeChanged);
  connect(m_type, &QComboBox::currentIndexChanged, this, &CManualTuneDlg::OnTypeChanged);
  connect(m_run, &QPushButton::clicked, this, &CManualTuneDlg::OnRun);
  connect(m_apply, &QPushButton::clicked, this, &CManualTuneDlg::OnApply);

  // The unlock and the modes kept for the restore go first on the queue;
  // the fields show the session's defaults meanwhile.
  m_work.RunDrive([s = &m_session] { s->Open(); });
  m_frequency->setText(QString::fromStdString(m_form.frequency));
  m_amplitude->setText(QString::fromStdString(m_form.amplitude));
  m_offset->setText(QString::fromStdString(m_form.offset));
  OnModeChanged(0);
  OnTypeChanged(0);
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, &CManualTuneDlg::OnTimer);
  m_timer->start(800);
}

CManualTuneDlg::~CManualTuneDlg() {
  m_timer->stop();
  m_work.Stop();
  // After the window, on the queue: the modes kept by the start-up reads,
  // which may still be running.
  m_work.Close([s = &m_session] { s->RestoreWrites()(); });
}

void CManualTuneDlg::ReadControls() {
  m_form.modeIndex = m_mode->currentIndex();
  m_form.typeIndex = m_type->currentIndex();
  m_form.frequency = m_frequency->text().toStdString();
  m_form.amplitude = m_amplitude->text().toStdString();
  m_form.offset = m_offset->text().toStdString();
}

bool CManualTuneDlg::FieldsSendable(bool run) {
  const std::optional<ManualTuneSession::Refusal> refused = m_form.Refused(run);
  if (!refused) return true;
  static const int kIds[] = {kFrequency, kAmplitude, kOffset};
  Refuse(kIds[static_cast<int>(refused->field)], refused->decimal ? NotANumber() : NotAnInteger());
  return false;
}

void CManualTuneDlg::OnModeChanged(int index) {
  static const unsigned kCards[] = {CTunePositionLoopSettingDlg::kTemplate, CTuneSpeedLoopSettingDlg::kTemplate,
                                    CTuneCurrentLoopSettingDlg::kTemplate};
  if (index < 0 || index > 2) return;
  m_cards->ActivatePageById(kCards[index]);
  const QString unit = QString::fromStdString(m_form.UnitText(index));
  m_amplitudeUnit->setText(unit);
  m_offsetUnit->setText(unit);
  m_form.modeIndex = index;
}

void CManualTuneDlg::OnTypeChanged(int index) {
  m_form.SetType(index);
  m_typeIcon->setText(index == 0 ? U("∿") : U("⎍"));
  if (index != 0) {
    m_frequency->setText(QString::fromStdString(m_form.frequency));
    m_offset->setText(QString::fromStdString(m_form.offset));
  }
  RefreshButton();
}

void CManualTuneDlg::RefreshButton() {
  const bool running = m_shownRunning;
  m_mode->setEnabled(!running);
  m_run->setText(running ? U("停止") : U("运行"));
  m_run->setIcon(appicons::Icon(running ? "emergency-stop" : "connect"));
  const bool sine = m_type->currentIndex() == 0;
  m_frequency->setEnabled(!running ? sine : m_frequency->isEnabled());
  m_offset->setEnabled(!running ? sine : m_offset->isEnabled());
}

// Neither the run nor the stop is refused while other work of the page
// runs: the run is a press on the page's queue, the stop must run and cuts
// a run still being started short. The button shows what was asked; a run
// refused by its checks shows "运行" again.
void CManualTuneDlg::OnRun() {
  if (!m_shownRunning) {
    ReadControls();
    if (!FieldsSendable(true)) return;
    m_shownRunning = true;
    RefreshButton();
    const uint64_t click = ++m_clicks;
    // The run's mode comes back for the checks of later downloads.
    auto mode = std::make_shared<int>(0);
    m_work.Press(
        [s = &m_session, fields = m_form.Fields(), mode] {
          s->TakeFields(fields);
          s->Start([] { return CThread::CurrentQuitRequested(); });
          *mode = s->commandMode;
        },
        [this, click, mode] {
          m_form.commandMode = *mode;
          if (click == m_clicks && !m_session.running) m_shownRunning = false;
          RefreshButton();
        });
    return;
  }
  ++m_clicks;
  m_shownRunning = false;
  RefreshButton();
  // The stop ends confirmed by the drive, or told as a lost link (and owed
  // until the drive takes it).
  m_work.RunOwedWrites(
      m_session.StopWrites(), [s = &m_session] { s->running = false; },
      [this] { m_work.Prompts().message("通信已断开"); }, [this] { RefreshButton(); });
}

void CManualTuneDlg::OnApply() {
  // The button comes back once the download is done: a second click meanwhile
  // cannot change the fields under it.
  ReadControls();
  if (!FieldsSendable(false)) return;
  m_apply->setEnabled(false);
  m_work.RunDrive(
      [s = &m_session, fields = m_form.Fields()] {
        s->TakeFields(fields);
        s->Download();
      },
      [this] { m_apply->setEnabled(true); });
}

void CManualTuneDlg::OnTimer() {
  // A fault while a test runs: stop and restore (a stop: never refused).
  if (!m_shownRunning || !m_session.running || m_faultStopPosted || !m_polledState || m_polledState() != 3) return;
  m_faultStopPosted = true;
  m_work.RunStop([s = &m_session] { s->FaultWatch(); },
                 [this] {
                   m_faultStopPosted = false;
                   if (!m_session.running) m_shownRunning = false;
                   RefreshButton();
                 });
}
