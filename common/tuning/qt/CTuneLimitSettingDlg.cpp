#include "CTuneLimitSettingDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CJOGButton.h"
#include "TypedNumber.h"
#include "CNumberText.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CTuneLimitSettingDlg::CTuneLimitSettingDlg(const TuneWindowContext& c, QWidget* parent)
    : QDialog(parent),
      CDriveWindow(this),
      m_sessionHold(std::make_shared<TuneLimitSession>(c.drive, m_work.Prompts(), m_work.Post([this](int m, int64_t w, int64_t l) { OnReport(m, w, l); }),
                c.limit)),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  setWindowTitle(U("极限位置"));
  auto* top = new QVBoxLayout(this);
  auto* step1 = new QGroupBox(U("Step1 使能"), this);
  auto* g1 = new QGridLayout(step1);
  m_servo = new QPushButton(U("使能ON"), step1);
  g1->addWidget(m_servo, 0, 0, 2, 1);
  g1->addWidget(new QLabel(U("位置指令速度"), step1), 0, 1);
  m_speed = new QLineEdit(step1);
  g1->addWidget(m_speed, 0, 2);
  m_speedRange = new QLabel(step1);
  g1->addWidget(m_speedRange, 0, 3);
  g1->addWidget(new QLabel(U("加减速时间"), step1), 1, 1);
  m_acc = new QLineEdit(step1);
  g1->addWidget(m_acc, 1, 2);
  m_accRange = new QLabel(U("ms  [1-5000]"), step1);
  g1->addWidget(m_accRange, 1, 3);
  top->addWidget(step1);

  auto* step2 = new QGroupBox(U("Step2 极限位置设定"), this);
  auto* g2 = new QGridLayout(step2);
  m_forward = new CJOGButton(step2, 6716);
  m_forward->setText(U("长按正向"));
  m_reverse = new CJOGButton(step2, 6715);
  m_reverse->setText(U("长按反向"));
  g2->addWidget(m_forward, 0, 0);
  g2->addWidget(m_reverse, 1, 0);
  g2->addWidget(new QLabel(U("当前位置"), step2), 0, 1);
  m_position = new QLineEdit(step2);
  m_position->setReadOnly(true);
  g2->addWidget(m_position, 0, 2);
  g2->addWidget(new QLabel(U("正极限位置"), step2), 1, 1);
  m_positive = new QLineEdit(step2);
  m_positive->setReadOnly(true);
  g2->addWidget(m_positive, 1, 2);
  m_applyPositive = new QPushButton(U("应用"), step2);
  g2->addWidget(m_applyPositive, 1, 3);
  g2->addWidget(new QLabel(U("负极限位置"), step2), 2, 1);
  m_negative = new QLineEdit(step2);
  m_negative->setReadOnly(true);
  g2->addWidget(m_negative, 2, 2);
  m_applyNegative = new QPushButton(U("应用"), step2);
  g2->addWidget(m_applyNegative, 2, 3);
  top->addWidget(step2);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(U("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(U("取消"), QDialogButtonBox::RejectRole);
  top->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &CTuneLimitSettingDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CTuneLimitSettingDlg::reject);
  connect(m_servo, &QPushButton::clicked, this, &CTuneLimitSettingDlg::OnServo);
  connect(m_applyPositive, &QPushButton::clicked, this, [this] { OnApply(true); });
  connect(m_applyNegative, &QPushButton::clicked, this, [this] { OnApply(false); });
  ConnectJog(m_forward, 1, this, [this](int d, bool pressed) { OnJog(d, pressed); });
  ConnectJog(m_reverse, 2, this, [this](int d, bool pressed) { OnJog(d, pressed); });
  connect(m_speed, &QLineEdit::editingFinished, this, [this] {
    ReadControls(false);  // a text that is no number shows the last value again
    m_session.UpdateAccLimit();
    Refresh();
  });

  // The poll runs between the window's commands, on its queue.
  m_session.UsePoller(m_work.Poller([this](int reason) { OnPollEnd(reason); }));
  Refresh();
  m_work.Open([s = &m_session] { s->Open(); },
              [this, linear = c.drive.linear] {
                m_speedRange->setText(SpeedRangeText(linear, m_session.speedLimit));
                Refresh();
              });
}

CTuneLimitSettingDlg::~CTuneLimitSettingDlg() {
  m_work.Stop();
  if (!m_closed) {
    m_session.StopPoll();
    m_work.Close(m_session.CloseWrites());  // after the window, on the queue
  }
}

void CTuneLimitSettingDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

bool CTuneLimitSettingDlg::ReadControls(bool tell) {
  int speed = 0, acceleration = 0;
  QLineEdit* bad = !typednum::Int32(m_speed->text(), &speed)          ? m_speed
                   : !typednum::Int32(m_acc->text(), &acceleration) ? m_acc
                                                                     : nullptr;
  if (bad) return RefuseField(bad, tell, m_work.Prompts(), numtext::kNotAnIntegerText);
  m_session.jogSpeed = speed;
  m_session.jogAcceleration = acceleration;
  return true;
}

void CTuneLimitSettingDlg::Refresh() {
  const bool on = m_session.servoOn;
  m_speed->setText(QString::number(m_session.jogSpeed));
  m_acc->setText(QString::number(m_session.jogAcceleration));
  m_accRange->setText(U("ms[0, %1]").arg(m_session.accLimit));
  m_position->setText(QString::number(m_session.currentPosition));
  m_positive->setText(QString::fromStdString(m_session.positiveText));
  m_negative->setText(QString::fromStdString(m_session.negativeText));
  m_servo->setText(on ? U("使能OFF") : U("使能ON"));
  for (QWidget* w : {static_cast<QWidget*>(m_forward), static_cast<QWidget*>(m_reverse),
                     static_cast<QWidget*>(m_applyPositive), static_cast<QWidget*>(m_applyNegative)})
    w->setEnabled(on);
  m_speed->setEnabled(!on);
  m_acc->setEnabled(!on);
}

void CTuneLimitSettingDlg::OnServo() {
  if (m_session.servoOn) {
    // The servo off is never refused while other work of the window runs:
    // its writes must run, after what was asked before.
    m_session.servoOn = false;
    m_session.StopPoll();
    Refresh();
    // Each write owed on its own: over a silent drive the message follows
    // the first one's tries, not those of all three.
    for (auto& step : m_session.ServoOffSteps(false))
      m_work.RunOwedWrites(
          std::move(step), [s = &m_session] { s->direction = 0; }, [this] { OnStopUnconfirmed(); },
          [this] { Refresh(); });
    return;
  }
  if (!ReadControls(true)) return;
  m_lostTold = false;
  // The button comes back with the servo-on's outcome (then as 使能OFF).
  // A drive in its emergency stop is asked about between the steps.
  m_servo->setEnabled(false);
  m_work.RunAsking(
      [s = &m_session]() -> std::string {
        return s->Servo() == TuneLimitSession::kServoAsk ? tuning::EmergencyStopQuestion() : "";
      },
      [s = &m_session](bool release) { s->ContinueServo(release); },
      [this] {
        m_servo->setEnabled(true);
        Refresh();
      });
}

void CTuneLimitSettingDlg::OnApply(bool positive) {
  m_work.RunDrive([s = &m_session, positive] { s->Apply(positive); }, [this] { Refresh(); });
}

void CTuneLimitSettingDlg::OnJog(int direction, bool pressed) {
  // A release posted while its press is written ends the press and follows it.
  // Its write goes out also when the window goes meanwhile.
  if (pressed) m_work.Press([s = &m_session, direction] { s->Press(direction); });
  else
    m_work.RunOwedWrites(m_session.ReleaseWrites(), [s = &m_session] { s->direction = 0; },
                         [this] { OnStopUnconfirmed(); });
}

void CTuneLimitSettingDlg::OnStopUnconfirmed() {
  // The drive did not take the release or the servo off: the axis may
  // still move. As over a lost link: the servo off (owed), one message.
  if (m_session.servoOn) return OnPollEnd(3);
  if (m_lostTold) return;
  m_lostTold = true;
  m_work.Prompts().message(TuneLimitSession::StoppedText(3));
}

void CTuneLimitSettingDlg::OnPollEnd(int reason) {
  // The servo goes off before the message shows; over a lost link it is
  // tried once and stays owed until the drive takes it.
  m_session.servoOn = false;
  m_session.StopPoll();
  if (reason == 3) m_lostTold = true;
  Refresh();
  const auto tell = [this, reason] {
    m_work.Prompts().message(TuneLimitSession::StoppedText(reason));
    Refresh();
  };
  if (reason != 3) {
    m_work.RunOwedWrites(m_session.ServoOffWrites(), [s = &m_session] { s->direction = 0; }, {}, tell);
    return;
  }
  // Over a lost link the message follows the servo's own write as soon as
  // its request has left, not the time-outs of all the writes; the others
  // are owed after it.
  const auto steps = m_session.ServoOffSteps(true);
  PostOwedThenTell(steps.front(), tell, 1);
  for (size_t i = 1; i < steps.size(); ++i)
    m_work.RunOwedWrites(steps[i], [s = &m_session] { s->direction = 0; }, {}, [this] { Refresh(); });
}

void CTuneLimitSettingDlg::accept() {
  // A second 确定 while the check is queued does nothing. The check takes
  // the limits the read-only fields show once an 应用 queued before it is in.
  if (m_accepting || !ReadControls(true)) return;
  auto ok = std::make_shared<bool>(false);
  m_accepting = true;
  m_work.RunDrive([s = &m_session, ok] { *ok = s->Ok(s->positiveText, s->negativeText); },
                  [this, ok] {
                    m_accepting = false;
                    if (*ok && !m_closed) Close();
                  });
}

void CTuneLimitSettingDlg::Close() {
  m_session.StopPoll();
  m_work.Close(m_session.CloseWrites());  // on the queue: the window does not wait for them
  m_closed = true;
  QDialog::accept();
}

void CTuneLimitSettingDlg::OnReport(int msg, int64_t w, int64_t l) {
  if (msg == TuneLimitSession::kPosition) {
    m_session.OnPosition(w);
    m_position->setText(QString::number(w));
  } else if (msg == TuneLimitSession::kLimit) {
    m_session.OnLimit(static_cast<int>(w), l);
  }
}
