#include "CGantryPositionJogDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <atomic>
#include <chrono>

#include "CGantryZeroDlg.h"
#include "CInterfaceModbusRtu.h"
#include "CThread.h"
#include "DriveServices.h"
#include "EmergencyStopReach.h"
#include "GantryLink.h"
#include "InterfaceSetpChange.h"
#include "MotionDrive.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }
constexpr uint16_t kSyncStart = 0x221B, kSyncAck = 0x221A, kHandshake = 0x2231, kOffline = 0x2023,
                   kMethod = 0x132D, kHomingCmd = 0x302E, kHomingResult = 0x302D, kMode = 0x3000, kServo = 0x3008,
                   kPoleDone = 0x3044;
constexpr uint32_t kOfflineOn = 65535, kOfflineOff = 1;
// The homing phases of the dual photoelectric mode and the mode each keeps.
enum Phase { kNotHomed = 1, kFailed = 2, kStart = 3, kHoming = 4, kStopRequested = 5, kCompleted = 6, kHomed = 7 };
int PhaseMode(int phase) { return phase <= kFailed || phase == kStopRequested ? 10 : phase >= kCompleted ? 60 : 70; }
}  // namespace

CGantryPositionJogDlg::CGantryPositionJogDlg(std::shared_ptr<GantryLink> link, InterfaceSetpChange* host,
                                             const MotionTarget& master, QWidget* parent)
    : CPositionJog(master, MotionForm::kSerial, parent), m_link(std::move(link)), m_host(host) {
  setWindowTitle(U("龙门位置JOG"));
  for (QGroupBox* g : findChildren<QGroupBox*>()) {
    if (g->title() == U("Step1 使能")) g->setTitle(U("Step2 使能"));
    else if (g->title() == U("Step2 极限位置设定")) g->setTitle(U("Step3 极限位置设定"));
    else if (g->title() == U("Step3 运行曲线规划")) g->setTitle(U("Step4 运行曲线规划"));
  }
  auto* left = qobject_cast<QBoxLayout*>(layout()->itemAt(0)->layout());
  auto* step1 = new QGroupBox(U("Step1 运行模式"), this);
  auto* s1 = new QGridLayout(step1);
  s1->addWidget(Add(IDC_MASTER_SLAVE, new QRadioButton(U("主从模式"), step1)), 0, 0, 1, 2);
  s1->addWidget(Add(IDC_DUAL, new QRadioButton(U("双光电模式(运行前，请设置双光电相关回零模式)"), step1)), 1, 0, 1, 2);
  s1->addWidget(Add(IDC_METHOD_SHOWN, new QLabel(step1)), 2, 0);
  s1->addWidget(Add(IDC_HOMING_SETTINGS, new QPushButton(U("回零详细设置>>"), step1)), 2, 1);
  s1->addWidget(Add(IDC_HOMING, new QPushButton(U("开始回零"), step1)), 3, 1);
  left->insertWidget(1, step1);
  auto* offline = new QGroupBox(U("脱机设定"), this);
  auto* ol = new QVBoxLayout(offline);
  ol->addWidget(Add(IDC_OFFLINE, new QCheckBox(U("脱机运行"), offline)));
  auto* note = Add(IDC_OFFLINE_NOTE,
                   new QLabel(U("注：启动脱机运行后，调试软件退出或通信断开后，龙门位置JOG仍继续运行。"), offline));
  note->setWordWrap(true);
  ol->addWidget(note);
  // Beside the chart, under the run information, so the window keeps to
  // the height of a 800-pixel screen.
  auto* top = qobject_cast<QBoxLayout*>(layout());
  QLayoutItem* info = top->takeAt(1);
  auto* right = new QVBoxLayout;
  right->addItem(info);
  right->setStretch(0, 1);
  right->addWidget(offline);
  top->addLayout(right, 1);
  connect(ControlAs<QRadioButton>(IDC_MASTER_SLAVE), &QRadioButton::clicked, this, &CGantryPositionJogDlg::OnRunMode);
  connect(ControlAs<QRadioButton>(IDC_DUAL), &QRadioButton::clicked, this, &CGantryPositionJogDlg::OnRunMode);
  connect(ControlAs<QPushButton>(IDC_HOMING), &QPushButton::clicked, this, &CGantryPositionJogDlg::OnHoming);
  connect(ControlAs<QPushButton>(IDC_HOMING_SETTINGS), &QPushButton::clicked, this,
          &CGantryPositionJogDlg::OnHomingSettings);
  connect(ControlAs<QCheckBox>(IDC_OFFLINE), &QCheckBox::clicked, this, &CGantryPositionJogDlg::OnOffline);
}

CGantryPositionJogDlg::~CGantryPositionJogDlg() {
  EndHolds();
  if (!m_gantryClosed && m_bServoOn && !ControlAs<QCheckBox>(IDC_OFFLINE)->isChecked()) {
    PostCloseWrites();
    GantryJogServoOff();
  }
  // The base's close writes nothing more: the gantry's own end has run, or
  // with offline run the drives go on with what they do.
  m_closed = true;
}

void CGantryPositionJogDlg::OnInitDialog() {
  CPositionJog::OnInitDialog();
  EnableJogControls(false);
  SetText(IDC_SERVO, U("龙门使能ON"));
  setWindowTitle(U("龙门运行"));
  ControlAs<QRadioButton>(IDC_MASTER_SLAVE)->setChecked(true);
  OnRunMode();
  struct Read {
    uint32_t offline = 0, method = 0;
    bool offlineRead = false, methodRead = false;
  };
  auto r = std::make_shared<Read>();
  // The offline box takes no click before the drive's state is in.
  SetEnabled(IDC_OFFLINE, false);
  RunDrive(
      [t = m_target, r] {
        r->offlineRead = t.drive->ReadRegister16(kOffline, r->offline, 10) != 0;
        r->methodRead = t.drive->ReadRegister16(kMethod, r->method, 10) != 0;
      },
      [this, r] {
        SetEnabled(IDC_OFFLINE, true);
        if (r->offlineRead) ControlAs<QCheckBox>(IDC_OFFLINE)->setChecked(r->offline == kOfflineOn);
        if (r->methodRead) SetText(IDC_METHOD_SHOWN, U("当前回原模式: %1").arg(static_cast<int16_t>(r->method)));
      });
}

void CGantryPositionJogDlg::ShowMethod() {
  auto method = std::make_shared<uint32_t>(0);
  auto read = std::make_shared<bool>(false);
  RunDrive([t = m_target, method, read] { *read = t.drive->ReadRegister16(kMethod, *method, 10) != 0; },
           [this, method, read] {
             if (*read) SetText(IDC_METHOD_SHOWN, U("当前回原模式: %1").arg(static_cast<int16_t>(*method)));
           });
}

void CGantryPositionJogDlg::OnRunMode() {
  const bool dual = !ControlAs<QRadioButton>(IDC_MASTER_SLAVE)->isChecked();
  SetEnabled(IDC_HOMING_SETTINGS, dual);
  Control(IDC_HOMING)->setVisible(dual);
}

void CGantryPositionJogDlg::EnableJogControls(bool on) {
  CPositionJog::EnableJogControls(on);
  SetEnabled(IDC_HOMING, on);
}

void CGantryPositionJogDlg::OnServo() {
  // The switch-off is never refused: it goes out after what was asked before
  // (a limit being taken ends at its next try).
  if (m_bServoOn) {
    m_steps->sync = 0;
    GantryJogServoOff(true);
    ClearLimits();
    EnableJogControls(false);
    return;
  }
  int64_t speed = 0, acc = 0;
  if (!ReadJog(speed, acc)) return;
  // One switch-on at a time: the button waits for its checks and writes.
  SetEnabled(IDC_SERVO, false);
  CheckServoReady([this, speed, acc](bool ready) {
    if (!ready) return SetEnabled(IDC_SERVO, true);
    CheckPoles([this, speed, acc] {
      SwitchOnDrive(speed, acc, [this](bool on) {
        SetEnabled(IDC_SERVO, true);
        if (!on) return;
        m_bMasterSlave = ControlAs<QRadioButton>(IDC_MASTER_SLAVE)->isChecked();
        m_steps->sync = 0;
        ShowServoOn(U("龙门使能OFF"));
        EnableJogControls(true);
      });
    });
  });
}

void CGantryPositionJogDlg::CheckPoles(std::function<void()> next) {
  struct Poles {
    bool slaveRead = false, masterRead = false;
    uint32_t slave = 1, master = 1;
  };
  auto p = std::make_shared<Poles>();
  RunDrive(
      [link = m_link, t = m_target, p] {
        p->slaveRead = link->ReadSlaveRegister(10, kPoleDone, p->slave);
        if (!(p->slaveRead && p->slave == 0)) p->masterRead = t.drive->ReadRegister16(kPoleDone, p->master, 10) != 0;
      },
      [this, p, next = std::move(next)] {
        const bool slaveMissing = p->slaveRead && (p->slave & 0xFFFF) == 0, masterMissing = p->masterRead && p->master == 0;
        if (!slaveMissing && !masterMissing) return next();
        SetEnabled(IDC_SERVO, true);
        Tell(slaveMissing ? U("从轴未进行磁极辨识！") : U("主轴未进行磁极辨识！"));
        if (m_host) m_host->ChangeStep(1);
      });
}

void CGantryPositionJogDlg::PostCloseWrites() {
  PostStop([t = m_target] {
    for (uint16_t r : {kMode, kServo, uint16_t(0x301D)}) t.drive->WriteRegister16(r, 0, 10);
  });
}

std::vector<std::function<bool(int)>> CGantryPositionJogDlg::ServoOffSteps(bool lost, OffAt masterOffAt,
                                                                           bool homing) const {
  using Clock = std::chrono::steady_clock;
  const auto write = [t = m_target](uint16_t reg, uint32_t value) {
    return [t, reg, value](int n) { return t.drive->WriteRegister16(reg, value, n) != 0; };
  };
  std::function<bool(int)> masterServo = [t = m_target, masterOffAt](int n) {
    if (t.drive->WriteRegister16(kServo, 0, n) == 0) return false;
    int64_t none = 0;
    masterOffAt->compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    return true;
  };
  std::function<bool(int)> slaveServo = [link = m_link, masterOffAt](int n) {
    // The slave's servo goes off 500 ms after the master's. The slave is
    // reached through the master: while the master has not taken its own
    // (a lost link, a round of what is owed), the slave's waits for it, so
    // that it never goes off first.
    if (const int64_t at = masterOffAt->load()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          Clock::time_point(Clock::duration(at)) + std::chrono::milliseconds(500) - Clock::now());
      if (left.count() > 0 && !CThread::Pause(static_cast<uint32_t>(left.count()))) return false;
    } else if (n == 1 || !CThread::Pause(500)) {
      return false;
    }
    return link->WriteSlaveRegister(n, kServo, 0);
  };
  std::vector<std::function<bool(int)>> steps;
  if (lost) steps.push_back(masterServo);
  if (homing) steps.push_back(HomingStop());
  steps.push_back(write(kSyncStart, 0));
  steps.push_back(write(kSyncAck, 0));
  steps.push_back(write(0x301D, 1));
  if (!lost) steps.push_back(masterServo);
  steps.push_back(write(kMode, 40));
  steps.push_back(slaveServo);
  return steps;
}

void CGantryPositionJogDlg::ShowGantryServoOff() {
  m_bServoOn = false;
  ++m_servoRun;  // a limit taken meanwhile is not shown
  *m_bWatch = 0;
  StopWatch();
  auto* b = ControlAs<QPushButton>(IDC_SERVO);
  b->setText(U("龙门使能ON"));
  b->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
}

void CGantryPositionJogDlg::GantryJogServoOff(bool told) {
  ShowGantryServoOff();
  // Each step owed until the drive took it: a freeze that swallows one has
  // it sent again, in order, when the drives answer.
  const bool homing = EndHomingRun();
  for (auto& step : ServoOffSteps(false, std::make_shared<std::atomic<int64_t>>(0), homing)) {
    if (told) PostRelease(std::move(step));
    else PostOwed(std::move(step), {}, 10);
  }
}

void CGantryPositionJogDlg::StartThread() {
  const MotionTarget target = m_target;
  const uint16_t reg = m_setup.positionRegister;
  const bool masterSlave = m_bMasterSlave;
  // Over a lost link the master's servo write goes out from the pass that found it.
  m_watchOffAt = std::make_shared<std::atomic<int64_t>>(0);
  auto firstStop = LostLinkFirstStop(ServoOffSteps(true, m_watchOffAt, false).front());
  // The pass sees copies and the shared steps; the window only in its reports.
  StartWatch(
      [this, target, reg, masterSlave, watch = m_bWatch, steps = m_steps,
       firstStop = std::move(firstStop)](const Context& ctx) {
        CInterfaceModbusRtu* d = target.drive;
        if (!target.IsConnected()) return firstStop(ctx, motiondrive::kLinkLost);
        // An unanswered status read while the axes may move is a lost link.
        const int state = GetDriveState(d, motiondrive::kWatchTries);
        if (state == kDriveNoAnswer) return firstStop(ctx, motiondrive::kLinkLost);
        if (state == kDriveFault) return int(motiondrive::kFaultStop);
        // Every request of the pass with as few tries as the look, which
        // comes again at once after one the drive left unanswered: a drive
        // that stops answering now is found within about a second, not after
        // ten reply times of each. A step's write the drive did not take
        // while it still answers is made again by the next pass.
        const auto answered = [d](bool ok) {
          return ok || GetDriveState(d, motiondrive::kWatchTries) != kDriveNoAnswer;
        };
        const auto write = [d](uint16_t r, uint32_t v) {
          return d->WriteRegister16(r, v, motiondrive::kWatchTries) != 0;
        };
        if (masterSlave) {
          if (steps->sync.load() == 0) {
            const bool started = write(kSyncStart, 1);
            if (!answered(started)) return firstStop(ctx, motiondrive::kLinkLost);
            if (started) steps->sync = 1;
          } else {
            steps->sync = 1;
            uint32_t v = 0;
            const bool read = d->ReadRegister16(kHandshake, v, motiondrive::kWatchTries) != 0;
            if (!answered(read)) return firstStop(ctx, motiondrive::kLinkLost);
            if (read && v == 2) {
              const bool acked = write(kSyncAck, 1);
              if (!answered(acked)) return firstStop(ctx, motiondrive::kLinkLost);
              if (acked) steps->sync = 2;
            }
          }
          if (!answered(write(kMode, 60))) return firstStop(ctx, motiondrive::kLinkLost);
        } else {
          // A phase moves on only from the one this pass found: a stop
          // clicked meanwhile is not undone by the pass it cut short.
          const int phase = steps->homingPhase.load();
          const auto moveOn = [&steps, from = phase](int to) {
            int expected = from;
            return steps->homingPhase.compare_exchange_strong(expected, to);
          };
          if (phase == kStart) {
            const bool mode = write(kMode, 10);
            if (!answered(mode)) return firstStop(ctx, motiondrive::kLinkLost);
            bool started = false;
            if (mode) {
              CThread::Pause(20);
              started = write(kHomingCmd, 1);
              if (!answered(started)) return firstStop(ctx, motiondrive::kLinkLost);
            }
            if (started) moveOn(kHoming);
          } else if (phase == kHoming) {
            uint32_t r = 0;
            if (d->ReadRegister16(kHomingResult, r, 1) && r == 1) {
              moveOn(kCompleted);
            } else if (r == 2 && moveOn(kFailed)) {
              ctx.Report([this] { OnHomingResult(2); });
            }
          } else if (phase == kStopRequested) {
            // The stop itself is the window's owed command, which went
            // out before this pass.
            moveOn(kHomed);
          } else if (phase == kCompleted) {
            ctx.Report([this] { OnHomingResult(0); });
            if (!answered(write(kMode, 10))) return firstStop(ctx, motiondrive::kLinkLost);
            CThread::Pause(20);
            moveOn(kHomed);
          }
          if (!answered(write(kMode, static_cast<uint32_t>(PhaseMode(phase)))))
            return firstStop(ctx, motiondrive::kLinkLost);
        }
        int32_t p = 0;
        uint32_t raw = 0;
        if (d->ReadRegister32(reg, raw, target.WordOrder(), 1)) {
          p = static_cast<int32_t>(raw);
          ctx.Report([this, p] { OnPositionReport(p); });
        } else if (!answered(false)) {
          return firstStop(ctx, motiondrive::kLinkLost);
        }
        if (watch->load()) {
          uint32_t f = 0;
          if (d->ReadRegister16(0x3041, f, 1)) ctx.Report([this, f] { OnFinished(f); });
        }
        return 0;
      },
      [this](int code) { OnWorkerEnded(code); });
}

void CGantryPositionJogDlg::OnHoming() {
  if (m_bHomingRunning) {
    SetText(IDC_HOMING, U("开始回零"));
    m_bHomingRunning = 0;
    m_steps->homingPhase = kStopRequested;
    PostRelease(HomingStop());
  } else {
    SetText(IDC_HOMING, U("停止回零"));
    m_bHomingRunning = 1;
    m_steps->homingPhase = kStart;
  }
}

bool CGantryPositionJogDlg::EndHomingRun() {
  if (!m_bHomingRunning) return false;
  m_bHomingRunning = 0;
  m_steps->homingPhase = kHomed;
  SetText(IDC_HOMING, U("开始回零"));
  return true;
}

std::function<bool(int)> CGantryPositionJogDlg::HomingStop() const {
  return [t = m_target](int tries) { return t.drive->WriteRegister16(kHomingCmd, 0, tries) != 0; };
}

void CGantryPositionJogDlg::OnHomingResult(int code) {
  PostRelease(HomingStop());
  Tell(code == 0 ? U("回零完成") : U("回零失败"));
  if (code == 0) EnableRunControls(true);
  SetText(IDC_HOMING, U("开始回零"));
  m_bHomingRunning = 0;
}

void CGantryPositionJogDlg::OnHomingSettings() {
  CGantryZeroDlg dlg(m_link, m_target, this);
  estopreach::Exec(dlg);
  ShowMethod();
}

void CGantryPositionJogDlg::OnOffline() {
  const bool on = ControlAs<QCheckBox>(IDC_OFFLINE)->isChecked();
  auto ok = std::make_shared<bool>(false);
  // The box waits for its write: a second click does nothing.
  SetEnabled(IDC_OFFLINE, false);
  RunDrive([t = m_target, on, ok] { *ok = t.drive->WriteRegister16(kOffline, on ? kOfflineOn : kOfflineOff, 10) != 0; },
           [this, on, ok] {
             SetEnabled(IDC_OFFLINE, true);
             if (*ok) return;
             ControlAs<QCheckBox>(IDC_OFFLINE)->setChecked(!on);
             Tell(U("下载参数失败，请检查通信是否正常。"));
           });
}

void CGantryPositionJogDlg::OnWorkerEnded(int code) {
  const bool lost = code == motiondrive::kLinkLost;
  m_lostTold = m_lostTold || lost;
  // The axes may move: the servo-off goes out first, the message after it
  // (over a lost link after its first step).
  ShowGantryServoOff();
  const bool homing = EndHomingRun();
  StopThenTell(code, ServoOffSteps(lost, m_watchOffAt, homing));
  EnableJogControls(false);
}

void CGantryPositionJogDlg::closeEvent(QCloseEvent* event) {
  *m_stopRequested = true;
  if (!m_gantryClosed) {
    // The close writes go out after the window has gone.
    StopWatch();
    const bool offline = ControlAs<QCheckBox>(IDC_OFFLINE)->isChecked();
    if (m_bServoOn && !offline) {
      PostCloseWrites();
      GantryJogServoOff();
    }
    m_gantryClosed = true;
    m_closed = true;
  }
  event->accept();
  QDialog::closeEvent(event);
}
