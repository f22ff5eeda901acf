#include "CInertiaIdentifyDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "CJOGButton.h"
#include "TypedNumber.h"
#include "CNumberText.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CInertiaIdentifyDlg::CInertiaIdentifyDlg(const TuneWindowContext& c, QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_sessionHold(std::make_shared<InertiaSession>(c.drive, m_work.Prompts(), m_work.Post([this](int m, int64_t w, int64_t l) {
                                   OnReport(m, w, l);
                                 }), c.inertia)),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  setWindowTitle(U("惯量推定"));
  auto* top = new QVBoxLayout(this);
  auto* command = new QGroupBox(U("惯量推定-指令设定"), this);
  auto* grid = new QGridLayout(command);
  grid->addWidget(new QLabel(U("惯量推定模式："), command), 0, 0);
  m_mode = new QComboBox(command);
  for (const std::string& item : c.inertia.modes) m_mode->addItem(QString::fromStdString(item));
  grid->addWidget(m_mode, 0, 1, 1, 2);
  m_speedGroup = new QGroupBox(U("惯量推定时最大速度[100, 1000]"), command);
  auto* sg = new QHBoxLayout(m_speedGroup);
  m_speed = new QLineEdit(m_speedGroup);
  m_speedSlider = new QSlider(Qt::Horizontal, m_speedGroup);
  m_unit = new QLabel(U("rpm"), m_speedGroup);
  sg->addWidget(m_speed);
  sg->addWidget(m_unit);
  sg->addWidget(m_speedSlider, 1);
  grid->addWidget(m_speedGroup, 1, 0, 1, 3);
  auto* accGroup = new QGroupBox(U("惯量推定时加速时间[20, 800]"), command);
  auto* ag = new QHBoxLayout(accGroup);
  m_acc = new QLineEdit(accGroup);
  m_accSlider = new QSlider(Qt::Horizontal, accGroup);
  m_accSlider->setRange(20, 800);
  ag->addWidget(m_acc);
  ag->addWidget(new QLabel(U("ms"), accGroup));
  ag->addWidget(m_accSlider, 1);
  grid->addWidget(accGroup, 2, 0, 1, 3);
  top->addWidget(command);

  auto* run = new QHBoxLayout;
  m_servo = new QPushButton(U("使能ON"), this);
  m_forward = new CJOGButton(this, 6716);
  m_forward->setText(U("长按正向"));
  m_reverse = new CJOGButton(this, 6715);
  m_reverse->setText(U("长按反向"));
  run->addWidget(m_servo);
  run->addWidget(m_forward);
  run->addWidget(m_reverse);
  top->addLayout(run);

  auto* result = new QHBoxLayout;
  result->addWidget(new QLabel(U("推定惯量比"), this));
  m_ratio = new QLineEdit(this);
  result->addWidget(m_ratio);
  m_download = new QPushButton(U("下载"), this);
  result->addWidget(m_download);
  top->addLayout(result);
  top->addWidget(new QLabel(U("提示：数值变动较小时，推定成功。"), this));
  auto* warning = new QLabel(
      U("垂直轴时，为防止机械负载部件自重或外力发生移动，请务必使用位置相关的推定模式！"), this);
  warning->setWordWrap(true);
  warning->setVisible(c.inertia.verticalAxisWarning);
  top->addWidget(warning);

  connect(m_servo, &QPushButton::clicked, this, &CInertiaIdentifyDlg::OnServo);
  connect(m_download, &QPushButton::clicked, this, &CInertiaIdentifyDlg::OnDownload);
  ConnectJog(m_forward, 1, this, [this](int d, bool pressed) { OnJog(d, pressed); });
  ConnectJog(m_reverse, 2, this, [this](int d, bool pressed) { OnJog(d, pressed); });
  connect(m_speedSlider, &QSlider::sliderMoved, this, [this](int v) {
    ReadControls(false);
    m_session.maxSpeed = v;
    Refresh();
  });
  connect(m_accSlider, &QSlider::sliderMoved, this, [this](int v) {
    ReadControls(false);
    m_session.acceleration = v;
    Refresh();
  });

  // The poll (with the JOG word) runs between the window's commands, on its queue.
  m_session.UsePoller(m_work.Poller([this](int reason) { m_stops.PollEnded(reason); }));
  m_mode->setCurrentIndex(m_session.mode);
  m_accSlider->setValue(125);
  m_unit->setText(c.drive.linear ? U("mm/s") : U("rpm"));
  Refresh();
  m_work.Open([s = &m_session] { s->Open(); },
              [this, fromDrive = c.inertia.speedLimitFromDrive] { ShowOpened(fromDrive); });
}

void CInertiaIdentifyDlg::ShowOpened(bool speedLimitFromDrive) {
  m_speedSlider->setRange(m_session.speedMin, m_session.speedLimit);
  m_speedSlider->setValue(m_session.sliderPosition);
  if (speedLimitFromDrive)
    m_speedGroup->setTitle(U("惯量推定时最大速度[%1, %2]").arg(m_session.speedMin).arg(m_session.speedLimit));
  Refresh();
}

CInertiaIdentifyDlg::~CInertiaIdentifyDlg() {
  m_work.Stop();
  m_session.StopWorker();
  m_work.Close(m_session.CloseWrites());  // after the window, on the queue
}

void CInertiaIdentifyDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

bool CInertiaIdentifyDlg::ReadControls(bool tell) {
  m_session.mode = m_mode->currentIndex();
  int64_t speed = 0, acceleration = 0;
  double ratio = 0;
  QLineEdit* bad = !typednum::Integer(m_speed->text(), &speed)          ? m_speed
                   : !typednum::Integer(m_acc->text(), &acceleration) ? m_acc
                   : !typednum::Decimal(m_ratio->text(), &ratio)      ? m_ratio
                                                                       : nullptr;
  if (bad)
    return RefuseField(bad, tell, m_work.Prompts(),
                       bad == m_ratio ? numtext::kNotANumberText : numtext::kNotAnIntegerText);
  m_session.maxSpeed = speed;
  m_session.acceleration = acceleration;
  m_session.ratio = ratio;
  return true;
}

void CInertiaIdentifyDlg::Refresh() {
  const bool on = m_session.servoOn;
  m_speed->setText(QString::number(m_session.maxSpeed));
  m_acc->setText(QString::number(m_session.acceleration));
  m_ratio->setText(QString::number(m_session.ratio.load(), 'f', 2));
  m_servo->setText(on ? U("使能OFF") : U("使能ON"));
  m_ratio->setEnabled(!on);
  m_forward->setEnabled(on);
  m_reverse->setEnabled(on);
  for (QWidget* w : {static_cast<QWidget*>(m_speed), static_cast<QWidget*>(m_acc),
                     static_cast<QWidget*>(m_speedSlider), static_cast<QWidget*>(m_accSlider),
                     static_cast<QWidget*>(m_mode)})
    w->setEnabled(!on);
}

void CInertiaIdentifyDlg::OnServo() {
  if (m_session.servoOn) {
    // The servo off is never refused while other work of the window runs:
    // its write must run, after what was asked before, and the drive must
    // confirm it.
    m_session.servoOn = false;
    Refresh();
    m_stops.ServoOff([this] { Refresh(); });
    return;
  }
  if (!ReadControls(true)) return;
  m_stops.SwitchingOn();
  // The button comes back with the servo-on's outcome (then as 使能OFF).
  // A drive in its emergency stop is asked about between the steps.
  m_servo->setEnabled(false);
  m_work.RunAsking(
      [s = &m_session]() -> std::string {
        return s->Servo() == InertiaSession::kServoAsk ? tuning::EmergencyStopQuestion() : "";
      },
      [s = &m_session](bool release) { s->ContinueServo(release); },
      [this] {
        m_servo->setEnabled(true);
        Refresh();
      });
}

void CInertiaIdentifyDlg::OnDownload() {
  if (!ReadControls(true)) return;
  m_download->setEnabled(false);
  m_work.RunDrive([s = &m_session] { s->Download(); }, [this] { m_download->setEnabled(true); });
}

void CInertiaIdentifyDlg::OnJog(int direction, bool pressed) {
  // The poll writes the JOG word; the release writes it back to rest.
  if (pressed) m_work.Press([s = &m_session, direction] { s->Press(direction); });
  else m_stops.Release();
}

void CInertiaIdentifyDlg::OnReport(int msg, int64_t w, int64_t) {
  if (msg == InertiaSession::kRatio) {
    m_ratio->setText(QString::number(m_session.ratio.load(), 'f', 2));
  }
}
