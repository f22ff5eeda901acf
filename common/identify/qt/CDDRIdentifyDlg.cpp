#include "CDDRIdentifyDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPointer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CDDlEleLoopTuneChildDlg.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CDDRIdentifyDlg::CDDRIdentifyDlg(const IdentifyWindowContext& c, QWidget* parent)
    : QDialog(parent),
      CDriveWindow(this),
      m_context(c),
      m_sessionHold(std::make_shared<RotaryPoleSession>(c.drive, m_work.Prompts(),
                m_work.Post([this](int m, int64_t w, int64_t l) { OnReport(m, w, l); }), c.rotary)),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  setWindowTitle(U("磁极辨识"));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(U("磁极辨识"), this);
  auto* grid = new QGridLayout(group);
  int row = 0;
  if (c.rotary.phaseOrder) {
    m_phaseBox = new QCheckBox(U("是否进行相序辨识"), group);
    m_phaseText = new QLabel(group);
    grid->addWidget(m_phaseBox, row, 0, 1, 2);
    grid->addWidget(m_phaseText, row, 2, 1, 2);
    ++row;
  }
  grid->addWidget(new QLabel(U("Z信号电角度："), group), row, 0);
  m_angle = new QLineEdit(group);
  m_angle->setReadOnly(true);
  grid->addWidget(m_angle, row, 1);
  grid->addWidget(new QLabel(U("°"), group), row, 2);
  ++row;
  grid->addWidget(new QLabel(U("初始位置偏置："), group), row, 0);
  m_offset = new QLineEdit(group);
  m_offset->setReadOnly(true);
  grid->addWidget(m_offset, row, 1);
  auto* buttons = new QHBoxLayout;
  m_start = new QPushButton(U("开始辨识"), group);
  m_stop = new QPushButton(U("停止"), group);
  m_busy = new CBusyAnimation(group);
  buttons->addWidget(m_start);
  buttons->addWidget(m_stop);
  buttons->addWidget(m_busy);
  grid->addLayout(buttons, 0, 4, row + 1, 1);
  grid->setColumnStretch(1, 1);
  top->addWidget(group);
  if (c.rotaryWithCurrentLoop) {
    auto* loopGroup = new QGroupBox(U("电流环调谐"), this);
    auto* lg = new QVBoxLayout(loopGroup);
    lg->setContentsMargins(5, 12, 8, 8);
    m_loop = new CDDlEleLoopTuneChildDlg(c, loopGroup);
    lg->addWidget(m_loop);
    top->addWidget(loopGroup);
  }

  connect(m_start, &QPushButton::clicked, this, &CDDRIdentifyDlg::OnStart);
  connect(m_stop, &QPushButton::clicked, this, &CDDRIdentifyDlg::OnStop);
  m_session.UsePoller(m_work.Poller());  // the run's watch between the window's commands
  ShowValues();
  m_work.Open([s = &m_session] { s->Open(); },
              [this] {
                if (m_phaseBox) m_phaseBox->setChecked(m_session.identifyPhaseOrder);
                ShowValues();
              });
}

CDDRIdentifyDlg::~CDDRIdentifyDlg() {
  m_work.Stop();
  m_session.Close();
}

void CDDRIdentifyDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  if (e->key() == Qt::Key_Escape && !m_context.rotaryEscapeHides) return;
  QDialog::keyPressEvent(e);  // Escape hides the window as closing does
}

void CDDRIdentifyDlg::ShowValues() {
  m_offset->setText(QString::number(m_session.offset));
  m_angle->setText(QString::number(m_session.angle));
  if (m_phaseText) m_phaseText->setText(QString::fromStdString(m_session.phaseText));
}

void CDDRIdentifyDlg::OnStart() {
  if (m_phaseBox) m_session.identifyPhaseOrder = m_phaseBox->isChecked();
  // The button stays off while the start is queued, and for the run.
  m_start->setEnabled(false);
  // A drive in its emergency stop is asked about between the steps.
  auto started = std::make_shared<bool>(false);
  m_work.RunAsking(
      [s = &m_session, started]() -> std::string {
        const int step = s->Start();
        *started = step == RotaryPoleSession::kStarted;
        return step == RotaryPoleSession::kStartAsk ? tuning::EmergencyStopQuestion() : "";
      },
      [s = &m_session, started](bool release) { *started = s->ContinueStart(release); },
      [this, started] {
        if (*started) m_busy->Play(true);
        else m_start->setEnabled(true);
      });
}

void CDDRIdentifyDlg::OnStop() {
  // Never refused while other work runs; the start comes back once it has
  // gone out. Its write goes out also when the window goes meanwhile.
  // A stop the drive must confirm: unconfirmed, it is told as a lost link
  // and stays owed until the drive takes it.
  m_work.RunOwedWrites(m_session.StopWrites(), {}, [this] { m_work.Prompts().message("通信已断开"); },
                       [this] { m_start->setEnabled(true); });
}

void CDDRIdentifyDlg::OnReport(int msg, int64_t w, int64_t l) {
  if (msg == identify::kValuesReport) {
    m_session.OnValues(w, l);
    ShowValues();
    return;
  }
  if (msg != identify::kEndReport) return;
  // A rotary direct drive's restart is asked between the steps.
  auto next = std::make_shared<int>(RotaryPoleSession::kEndShown);
  m_work.RunAsking(
      [s = &m_session, w, next]() -> std::string {
        *next = s->OnEnd(static_cast<int>(w));
        return *next == RotaryPoleSession::kEndAskRestart ? RotaryPoleSession::RestartQuestion() : "";
      },
      [s = &m_session](bool restart) { s->AfterRestartQuestion(restart); },
      [this, next] {
        ShowValues();
        if (*next == RotaryPoleSession::kEndStore && m_context.rotary.storeMotorParameters) {
          // The start comes back once the store is over.
          QPointer<CDDRIdentifyDlg> self(this);
          m_context.rotary.storeMotorParameters(this, [self] {
            if (!self) return;
            self->m_start->setEnabled(true);
            self->m_busy->Play(false);
          });
          return;
        }
        m_start->setEnabled(true);
        m_busy->Play(false);
      });
}
