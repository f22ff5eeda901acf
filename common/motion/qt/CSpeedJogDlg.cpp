#include "CSpeedJogDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <memory>
#include <string>

#include "CJOGButton.h"
#include "DriveServices.h"
#include "MotionDrive.h"
#include "SpeedJogSequence.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CSpeedJogDlg::CSpeedJogDlg(const MotionTarget& target, MotionForm form, QWidget* parent)
    : CMotionDialog(target, form, parent) {
  setWindowTitle(U("速度JOG"));
  if (m_target.rotaryDirect && form == MotionForm::kSerial) m_speed = 20;
  auto* g = new QGridLayout(this);
  g->addWidget(new QLabel(U("JOG速度"), this), 0, 0);
  g->addWidget(Add(IDC_SPEED, new QLineEdit(this)), 0, 1);
  g->addWidget(Add(IDC_SPEED_RANGE, new QLabel("rpm [1, 3000]", this)), 0, 2);
  g->addWidget(new QLabel(U("加减速时间"), this), 1, 0);
  g->addWidget(Add(IDC_ACC, new QLineEdit(this)), 1, 1);
  g->addWidget(Add(IDC_ACC_RANGE, new QLabel("ms  [0-5000]", this)), 1, 2);
  auto* servo = Add(IDC_SERVO, new QPushButton(style()->standardIcon(QStyle::SP_DialogNoButton), U("使能ON"), this));
  auto* rev = Add(IDC_REVERSE, new CJOGButton(this, IDC_REVERSE));
  auto* fwd = Add(IDC_FORWARD, new CJOGButton(this, IDC_FORWARD));
  rev->setText(U("长按反向"));
  fwd->setText(U("长按正向"));
  rev->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  fwd->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  for (QPushButton* b : {static_cast<QPushButton*>(servo), static_cast<QPushButton*>(rev),
                         static_cast<QPushButton*>(fwd)}) {
    b->setAutoDefault(false);
    b->setMinimumSize(110, 40);
  }
  g->addWidget(servo, 0, 3, 2, 1);
  g->addWidget(rev, 0, 4, 2, 1);
  g->addWidget(fwd, 0, 5, 2, 1);
  for (int id : {IDC_SPEED, IDC_ACC}) Control(id)->setMinimumWidth(90);
  connect(servo, &QPushButton::clicked, this, &CSpeedJogDlg::OnServo);
  connect(rev, &CJOGButton::Command, this, &CSpeedJogDlg::OnJog);
  connect(fwd, &CJOGButton::Command, this, &CSpeedJogDlg::OnJog);
  connect(ControlAs<QLineEdit>(IDC_SPEED), &QLineEdit::editingFinished, this, &CSpeedJogDlg::AccelerationLimit);
}

CSpeedJogDlg::~CSpeedJogDlg() {
  EndHolds();
  if (!m_closed) SwitchOff();
}

void CSpeedJogDlg::OnInitDialog() {
  SetEnabled(IDC_FORWARD, false);
  SetEnabled(IDC_REVERSE, false);
  // Nothing to switch on with until the speed limit is in, and the fields it
  // fills take no typing before.
  for (int id : {IDC_SERVO, IDC_SPEED, IDC_ACC}) SetEnabled(id, false);
  auto limit = std::make_shared<int>(3000);
  RunDrive([limit, target = m_target] { *limit = speedjog::SpeedLimit(target); },
           [this, limit] {
             m_speedLimit = *limit;
             for (int id : {IDC_SERVO, IDC_SPEED, IDC_ACC}) SetEnabled(id, true);
             SetText(IDC_SPEED_RANGE, QString(m_target.linear ? "mm/s [1, %1]" : "rpm [1, %1]").arg(*limit));
             SetText(IDC_SPEED, QString::number(m_speed));
             SetText(IDC_ACC, QString::number(m_acc));
             AccelerationLimit();
           });
}

void CSpeedJogDlg::AccelerationLimit() {
  if (m_form == MotionForm::kEtherCAT) return;  // a fixed range there
  int64_t speed = 0, acc = 0;
  if (!IntegerOf(IDC_SPEED, speed) || !IntegerOf(IDC_ACC, acc)) return;
  const int limit = speedjog::AccelerationLimit(m_form, static_cast<int>(std::clamp<int64_t>(speed, 0, 1 << 20)));
  SetText(IDC_ACC_RANGE, QString("ms[0, %1]").arg(limit));
  if (acc > limit) SetText(IDC_ACC, QString::number(limit));
}

void CSpeedJogDlg::OnServo() {
  // The servo-off is never refused.
  if (m_bServoOn) {
    SwitchOff();
    return;
  }
  int64_t speed = 0, acc = 0;
  if (!IntegerOf(IDC_SPEED, speed) || !IntegerOf(IDC_ACC, acc)) return;
  if (const std::string m = speedjog::CheckJog(m_form, speed, acc, m_speedLimit); !m.empty()) {
    Tell(U(m));
    return;
  }
  // One switch-on at a time: the button waits for its checks and writes.
  SetEnabled(IDC_SERVO, false);
  ReadyToSwitchOn([this, speed, acc](bool ready) {
    if (!ready) {
      SetEnabled(IDC_SERVO, true);
      return;
    }
    auto failure = std::make_shared<std::string>();
    RunDrive(
        [failure, target = m_target, form = m_form, speed, acc] {
          *failure = speedjog::SwitchOn(target, form, static_cast<int>(speed), static_cast<int>(acc));
        },
        [this, failure, speed, acc] {
          SetEnabled(IDC_SERVO, true);
          if (!failure->empty()) {
            Tell(U(*failure));
            return;
          }
          m_speed = static_cast<int>(speed);
          m_acc = static_cast<int>(acc);
          ShowOn();
        });
  });
}

void CSpeedJogDlg::ShowOn() {
  *m_state = speedjog::kOn;
  m_bServoOn = true;
  m_lostTold = false;
  StartWatch(
      [target = m_target, state = m_state, firstStop = LostLinkFirstStop(SwitchOffStep())](const Context& ctx) {
        return firstStop(ctx, speedjog::WatchPass(target, state->load()));
      },
      [this](int code) { OnWorkerEnded(code); });
  auto* b = ControlAs<QPushButton>(IDC_SERVO);
  b->setText(U("使能OFF"));
  b->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  SetEnabled(IDC_FORWARD, true);
  SetEnabled(IDC_REVERSE, true);
  SetEnabled(IDC_SPEED, false);
  SetEnabled(IDC_ACC, false);
}

void CSpeedJogDlg::SwitchOff() {
  m_bServoOn = false;
  StopWatch();
  PostRelease([target = m_target, state = m_state](int tries) {
    *state = speedjog::kSwitchingOff;
    return speedjog::SwitchOff(target, tries);
  });
  ShowOff();
}

void CSpeedJogDlg::ShowOff() {
  auto* b = ControlAs<QPushButton>(IDC_SERVO);
  b->setText(U("使能ON"));
  b->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  SetEnabled(IDC_FORWARD, false);
  SetEnabled(IDC_REVERSE, false);
  SetEnabled(IDC_SPEED, true);
  SetEnabled(IDC_ACC, true);
}

void CSpeedJogDlg::OnJog(unsigned wParam) {
  const int id = static_cast<int>(wParam & 0xFFFF);
  const unsigned code = wParam >> 16;
  if (id != IDC_FORWARD && id != IDC_REVERSE) return;
  // Switched off meanwhile (a watch that found the link lost): the speed is
  // still owed to the drive; the state is the switch-off's.
  if (!m_bServoOn) {
    if (code != CJOGButton::kPressed)
      PostRelease([target = m_target](int tries) { return speedjog::Release(target, tries); });
    return;
  }
  // The state changes with the writes, on the worker, in the order given:
  // the keep-alive never writes a press's direction after its release.
  if (code == CJOGButton::kPressed) {
    const int dir = id == IDC_FORWARD ? speedjog::kForward : speedjog::kReverse;
    PostPress([target = m_target, state = m_state, speed = m_speed, dir](const Context&) {
      *state = dir;
      speedjog::Press(target, speed);
    });
  } else {
    PostRelease([target = m_target, state = m_state](int tries) {
      *state = speedjog::kOn;
      return speedjog::Release(target, tries);
    });
  }
}

void CSpeedJogDlg::OnWorkerEnded(int code) {
  m_bServoOn = false;
  m_lostTold = m_lostTold || code == motiondrive::kLinkLost;
  ShowOff();
  StopThenTell(code, {SwitchOffStep()});
}

void CSpeedJogDlg::OnStopUnconfirmed() {
  // The drive did not take a release or the switch-off: as over a lost
  // link, with one message however many went unconfirmed.
  if (m_bServoOn) return OnWorkerEnded(motiondrive::kLinkLost);
  if (m_lostTold) return;
  m_lostTold = true;
  CMotionDialog::OnStopUnconfirmed();
}

std::function<bool(int)> CSpeedJogDlg::SwitchOffStep() const {
  return [target = m_target, state = m_state](int tries) {
    *state = speedjog::kSwitchingOff;
    return speedjog::SwitchOff(target, tries);
  };
}

void CSpeedJogDlg::closeEvent(QCloseEvent* event) {
  if (!m_closed) {
    m_closed = true;
    SwitchOff();  // goes out after the window has gone
  }
  event->accept();
  CMotionDialog::closeEvent(event);
}
