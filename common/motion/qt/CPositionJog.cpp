#include "CPositionJog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDriveAccessLock.h"
#include "CJOGButton.h"
#include "CSingleWaveChart.h"
#include "DriveServices.h"
#include "MotionDrive.h"
#include "MotionUnits.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }
QString Count(int64_t v) { return QString::number(static_cast<qlonglong>(v)); }
}  // namespace

CPositionJog::CPositionJog(const MotionTarget& target, MotionForm form, QWidget* parent)
    : CMotionDialog(target, form, parent) {
  setWindowTitle(U("位置JOG"));
  if (m_target.rotaryDirect) m_jogSpeed = 20;
  BuildLayout();
}

CPositionJog::~CPositionJog() {
  EndHolds();
  if (!m_closed) {
    SetActive(false);
    PostStop([target = m_target, form = Form()] { positionjog::Close(target, form); });
  }
}

void CPositionJog::SetActive(bool on) {
  if (m_target.setPositionJogActive) m_target.setPositionJogActive(on);
}

void CPositionJog::BuildLayout() {
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  top->addLayout(left, 0);

  auto* units = new QGroupBox(U("显示单位"), this);
  auto* ul = new QHBoxLayout(units);
  ul->addWidget(Add(IDC_USER_UNITS, new QRadioButton(U("用户单位"), units)));
  ul->addWidget(Add(IDC_COUNTS, new QRadioButton(U("编码器单位"), units)));
  connect(ControlAs<QRadioButton>(IDC_USER_UNITS), &QRadioButton::clicked, this, &CPositionJog::OnUnitSwitch);
  connect(ControlAs<QRadioButton>(IDC_COUNTS), &QRadioButton::clicked, this, &CPositionJog::OnUnitSwitch);
  left->addWidget(units);

  auto* step1 = new QGroupBox(U("Step1 使能"), this);
  auto* g1 = new QGridLayout(step1);
  g1->addWidget(new QLabel(U("位置指令速度"), step1), 0, 0);
  g1->addWidget(Add(IDC_JOG_SPEED, new QLineEdit(step1)), 0, 1);
  g1->addWidget(Add(IDC_JOG_SPEED_RANGE, new QLabel(step1)), 0, 2);
  g1->addWidget(new QLabel(U("加减速时间"), step1), 1, 0);
  g1->addWidget(Add(IDC_JOG_ACC, new QLineEdit(step1)), 1, 1);
  g1->addWidget(Add(IDC_JOG_ACC_RANGE, new QLabel(step1)), 1, 2);
  auto* servo = Add(IDC_SERVO, new QPushButton(U("使能ON"), step1));
  g1->addWidget(servo, 0, 3, 2, 1);
  connect(servo, &QPushButton::clicked, this, &CPositionJog::OnServo);
  connect(ControlAs<QLineEdit>(IDC_JOG_SPEED), &QLineEdit::editingFinished, this,
          &CPositionJog::JogAccelerationLimit);
  left->addWidget(step1);

  auto* step2 = new QGroupBox(U("Step2 极限位置设定"), this);
  auto* g2 = new QGridLayout(step2);
  auto* fwd = Add(IDC_JOG_FORWARD, new CJOGButton(step2, IDC_JOG_FORWARD));
  fwd->setText(U("长按正向"));
  auto* rev = Add(IDC_JOG_REVERSE, new CJOGButton(step2, IDC_JOG_REVERSE));
  rev->setText(U("长按反向"));
  fwd->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  rev->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  connect(fwd, &CJOGButton::Command, this, &CPositionJog::OnJog);
  connect(rev, &CJOGButton::Command, this, &CPositionJog::OnJog);
  g2->addWidget(rev, 0, 0);
  g2->addWidget(fwd, 0, 2);
  const struct {
    const char* label;
    int shown, hidden, take;
  } rows[] = {{"正极限位置", IDC_POSITIVE_SHOWN, IDC_POSITIVE, IDC_TAKE_POSITIVE},
              {"当前位置", IDC_POSITION_SHOWN, IDC_POSITION, 0},
              {"负极限位置", IDC_NEGATIVE_SHOWN, IDC_NEGATIVE, IDC_TAKE_NEGATIVE}};
  int r = 1;
  for (const auto& row : rows) {
    g2->addWidget(new QLabel(U(row.label), step2), r, 0);
    auto* shown = Add(row.shown, new QLineEdit(step2));
    shown->setReadOnly(true);
    shown->setEnabled(false);
    g2->addWidget(shown, r, 1);
    auto* hidden = Add(row.hidden, new QLineEdit(step2));
    hidden->hide();
    if (row.take) {
      auto* take = Add(row.take, new QPushButton(U("应用"), step2));
      take->setAutoDefault(false);
      g2->addWidget(take, r, 2);
      const bool positive = row.take == IDC_TAKE_POSITIVE;
      connect(take, &QPushButton::clicked, this, [this, positive] { OnTakeLimit(positive); });
    }
    ++r;
  }
  left->addWidget(step2);

  auto* step3 = new QGroupBox(U("Step3 运行曲线规划"), this);
  auto* g3 = new QGridLayout(step3);
  g3->addWidget(new QLabel(U("移动距离"), step3), 0, 0);
  g3->addWidget(Add(IDC_DISTANCE_USER, new QLineEdit(step3)), 0, 1);
  g3->addWidget(Add(IDC_DISTANCE, new QLineEdit(step3)), 0, 1);
  g3->addWidget(Add(IDC_DISTANCE_UNIT, new QLabel(step3)), 0, 2);
  g3->addWidget(new QLabel(U("最大运行速度"), step3), 1, 0);
  g3->addWidget(Add(IDC_RUN_SPEED, new QLineEdit(step3)), 1, 1);
  g3->addWidget(Add(IDC_RUN_SPEED_RANGE, new QLabel(step3)), 1, 2);
  g3->addWidget(new QLabel(U("加减速时间"), step3), 2, 0);
  g3->addWidget(Add(IDC_RUN_ACC, new QLineEdit(step3)), 2, 1);
  g3->addWidget(Add(IDC_RUN_ACC_RANGE, new QLabel(step3)), 2, 2);
  g3->addWidget(new QLabel(U("等待时间"), step3), 3, 0);
  g3->addWidget(Add(IDC_WAIT, new QLineEdit(step3)), 3, 1);
  g3->addWidget(new QLabel("[0, 10000]", step3), 3, 2);
  auto* mode = Add(IDC_MODE, new QComboBox(step3));
  mode->addItems({U("单次"), U("往复")});
  g3->addWidget(mode, 4, 1);
  connect(ControlAs<QLineEdit>(IDC_RUN_SPEED), &QLineEdit::editingFinished, this,
          &CPositionJog::RunAccelerationLimit);
  auto* runButtons = new QHBoxLayout;
  const struct {
    int id;
    const char* text;
    QStyle::StandardPixmap icon;
  } buttons[] = {{IDC_FORWARD, "开始正向", QStyle::SP_MediaSeekForward},
                 {IDC_REVERSE, "开始反向", QStyle::SP_MediaSeekBackward},
                 {IDC_STOP, "停止", QStyle::SP_MediaStop},
                 {IDC_PREVIEW, "轨迹校验", QStyle::SP_FileDialogContentsView}};
  for (const auto& b : buttons) {
    auto* button = Add(b.id, new QPushButton(style()->standardIcon(b.icon), U(b.text), step3));
    button->setAutoDefault(false);
    runButtons->addWidget(button);
  }
  g3->addLayout(runButtons, 5, 0, 1, 3);
  connect(ControlAs<QPushButton>(IDC_FORWARD), &QPushButton::clicked, this, [this] { OnStart(true); });
  connect(ControlAs<QPushButton>(IDC_REVERSE), &QPushButton::clicked, this, [this] { OnStart(false); });
  connect(ControlAs<QPushButton>(IDC_STOP), &QPushButton::clicked, this, &CPositionJog::OnStop);
  connect(ControlAs<QPushButton>(IDC_PREVIEW), &QPushButton::clicked, this, &CPositionJog::OnPreview);
  left->addWidget(step3);

  auto* info = new QGroupBox(U("运行信息"), this);
  auto* il = new QVBoxLayout(info);
  auto* trackRow = new QHBoxLayout;
  m_positiveIcon = Add(IDC_POSITIVE_ICON, new QLabel(info));
  m_negativeIcon = Add(IDC_NEGATIVE_ICON, new QLabel(info));
  m_track = Add(IDC_TRACK, new QSlider(Qt::Horizontal, info));
  m_track->setEnabled(false);
  trackRow->addWidget(m_positiveIcon);
  trackRow->addWidget(m_track, 1);
  trackRow->addWidget(m_negativeIcon);
  il->addLayout(trackRow);
  auto* area = Add(IDC_CHART, new QWidget(info));
  area->setMinimumSize(380, 300);
  auto* al = new QVBoxLayout(area);
  al->setContentsMargins(0, 0, 0, 0);
  m_chart = new CSingleWaveChart(area);
  m_chart->setObjectName("c130");
  al->addWidget(m_chart);
  il->addWidget(area, 1);
  top->addWidget(info, 1);
  for (int id : {IDC_JOG_SPEED_RANGE, IDC_JOG_ACC_RANGE, IDC_RUN_SPEED_RANGE, IDC_RUN_ACC_RANGE, IDC_DISTANCE_UNIT})
    Control(id)->setMinimumWidth(140);
  const QPixmap within = style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16);
  m_positiveIcon->setPixmap(within);
  m_negativeIcon->setPixmap(within);
  m_positiveIcon->hide();
  m_negativeIcon->hide();
}

namespace {
// The fields the start-up read fills.
const int kSetupFields[] = {CPositionJog::IDC_JOG_SPEED, CPositionJog::IDC_JOG_ACC,       CPositionJog::IDC_RUN_SPEED,
                            CPositionJog::IDC_RUN_ACC,   CPositionJog::IDC_WAIT,          CPositionJog::IDC_DISTANCE,
                            CPositionJog::IDC_DISTANCE_USER, CPositionJog::IDC_USER_UNITS, CPositionJog::IDC_COUNTS};
}  // namespace

void CPositionJog::OnInitDialog() {
  ControlAs<QComboBox>(IDC_MODE)->setCurrentIndex(1);
  // Nothing to switch on with until the set-up is in, and the fields it
  // fills take no input before.
  for (int id : kSetupFields) SetEnabled(id, false);
  EnableJogControls(false);
  SetEnabled(IDC_SERVO, false);
  auto s = std::make_shared<positionjog::Setup>();
  RunDrive([s, target = m_target, form = m_form] { *s = positionjog::ReadSetup(target, form); },
           [this, s] { ShowSetup(*s); });
}

void CPositionJog::ShowSetup(const positionjog::Setup& s) {
  m_setup = s;
  m_setupIn = true;
  for (int id : kSetupFields) SetEnabled(id, true);
  SetEnabled(IDC_SERVO, true);
  const QString range = QString(m_target.linear ? "mm/s [1, %1]" : "rpm [1, %1]").arg(s.speedLimit);
  m_chart->SetSpeedUnit(m_target.linear ? "mm/s" : "rpm");
  SetText(IDC_JOG_SPEED_RANGE, range);
  SetText(IDC_RUN_SPEED_RANGE, range);
  ControlAs<QRadioButton>(IDC_USER_UNITS)->setText(m_target.linear ? U("用户单位(mm)") : U("用户单位(rev)"));
  SetText(IDC_JOG_SPEED, QString::number(m_jogSpeed));
  SetText(IDC_JOG_ACC, QString::number(m_jogAcc));
  SetText(IDC_RUN_SPEED, Count(m_form == MotionForm::kSerial ? s.speedLimit / 2 : 400));
  SetText(IDC_RUN_ACC, "100");
  SetText(IDC_WAIT, "500");
  m_distanceCounts = s.defaultDistance;
  m_userUnits = false;
  SetText(IDC_DISTANCE, Count(m_distanceCounts));
  m_distanceText = Count(m_distanceCounts);
  ControlAs<QRadioButton>(IDC_USER_UNITS)->setChecked(true);
  OnUnitSwitch();
  RunAccelerationLimit();
  JogAccelerationLimit();
  // The chart shows the planned run with its speed and times from the start.
  OnPreview();
}

void CPositionJog::JogAccelerationLimit() {
  int64_t speed = 0, acc = 0;
  if (!IntegerOf(IDC_JOG_SPEED, speed) || !IntegerOf(IDC_JOG_ACC, acc)) return;
  if (m_form == MotionForm::kEtherCAT) {
    SetText(IDC_JOG_ACC_RANGE, "ms  [1-5000]");
    return;
  }
  const int limit = positionjog::JogAccelerationLimit(static_cast<int>(std::clamp<int64_t>(speed, 0, 1 << 20)));
  SetText(IDC_JOG_ACC_RANGE, QString("ms[0, %1]").arg(limit));
  if (acc > limit) SetText(IDC_JOG_ACC, QString::number(limit));
}

void CPositionJog::RunAccelerationLimit() {
  int64_t speed = 0, acc = 0;
  if (!IntegerOf(IDC_RUN_SPEED, speed) || !IntegerOf(IDC_RUN_ACC, acc)) return;
  const int64_t limit = positionjog::RunAccelerationLimit(m_form, std::clamp<int64_t>(speed, 0, 1 << 20));
  SetText(IDC_RUN_ACC_RANGE, QString("[0, %1]").arg(static_cast<qlonglong>(limit)));
  if (acc > limit) SetText(IDC_RUN_ACC, Count(limit));
}

QString CPositionJog::Shown(int64_t counts) const {
  if (ControlAs<QRadioButton>(IDC_COUNTS)->isChecked()) return Count(counts);
  return U(motionunits::UserText(counts, m_setup.scale, m_target.linear));
}

bool CPositionJog::ReadRunDistance(int64_t& counts) {
  // The distance stays in counts until the user types another one, so
  // switching the display unit back and forth changes nothing.
  const bool user = ControlAs<QRadioButton>(IDC_USER_UNITS)->isChecked();
  const int id = user ? IDC_DISTANCE_USER : IDC_DISTANCE;
  if (Text(id).trimmed() == m_distanceText) {
    counts = m_distanceCounts;
    return true;
  }
  if (user) {
    double v = 0;
    if (!NumberOf(id, v)) return false;
    counts = motionunits::ToCounts(v, m_setup.scale, m_target.linear);
  } else if (!IntegerOf(id, counts)) {
    return false;
  }
  m_distanceCounts = counts;
  m_distanceText = Text(id).trimmed();
  return true;
}

void CPositionJog::ShowDistance() {
  const bool user = ControlAs<QRadioButton>(IDC_USER_UNITS)->isChecked();
  m_distanceText = user ? U(motionunits::UserText(m_distanceCounts, m_setup.scale, m_target.linear))
                        : Count(m_distanceCounts);
  SetText(user ? IDC_DISTANCE_USER : IDC_DISTANCE, m_distanceText);
}

void CPositionJog::OnUnitSwitch() {
  // The distance of the unit shown until now, in counts.
  const bool user = ControlAs<QRadioButton>(IDC_USER_UNITS)->isChecked();
  int64_t counts = m_distanceCounts;
  {
    const int was = m_userUnits ? IDC_DISTANCE_USER : IDC_DISTANCE;
    const QString t = Text(was).trimmed();
    if (t != m_distanceText) {
      bool ok = false;
      if (m_userUnits) {
        double v = 0;
        ok = typednum::Decimal(t, &v);
        if (ok) counts = motionunits::ToCounts(v, m_setup.scale, m_target.linear);
      } else {
        int64_t v = 0;
        ok = typednum::Integer(t, &v);
        if (ok) counts = v;
      }
      if (!ok) {
        Tell(m_userUnits ? NotANumber() : NotAnInteger());
        ControlAs<QRadioButton>(m_userUnits ? IDC_USER_UNITS : IDC_COUNTS)->setChecked(true);
        return;
      }
    }
  }
  m_distanceCounts = counts;
  SetText(IDC_DISTANCE_UNIT, user ? (m_target.linear ? "mm" : "rev") : U("编码器单位 [0, 2^30]"));
  if (!Text(IDC_POSITIVE).isEmpty()) SetText(IDC_POSITIVE_SHOWN, Shown(m_positive));
  if (!Text(IDC_NEGATIVE).isEmpty()) SetText(IDC_NEGATIVE_SHOWN, Shown(m_negative));
  Control(IDC_DISTANCE_USER)->setVisible(user);
  Control(IDC_DISTANCE)->setVisible(!user);
  m_userUnits = user;
  ShowDistance();
  SetText(IDC_POSITION_SHOWN, Shown(m_position));
}

void CPositionJog::EnableJogControls(bool on) {
  for (int id : {IDC_STOP, IDC_JOG_REVERSE, IDC_JOG_FORWARD, IDC_FORWARD, IDC_REVERSE, IDC_TAKE_POSITIVE,
                 IDC_TAKE_NEGATIVE})
    SetEnabled(id, on);
  // The JOG settings take typing while the servo is off, once the set-up is in.
  SetEnabled(IDC_JOG_SPEED, !on && m_setupIn);
  SetEnabled(IDC_JOG_ACC, !on && m_setupIn);
}

void CPositionJog::EnableRunControls(bool on) {
  for (int id : {IDC_DISTANCE, IDC_DISTANCE_USER, IDC_RUN_SPEED, IDC_RUN_ACC, IDC_WAIT, IDC_JOG_FORWARD,
                 IDC_JOG_REVERSE, IDC_TAKE_POSITIVE, IDC_TAKE_NEGATIVE, IDC_MODE})
    SetEnabled(id, on);
  m_positiveIcon->setVisible(!on);
  m_negativeIcon->setVisible(!on);
}

void CPositionJog::ClearLimits() {
  for (int id : {IDC_POSITIVE, IDC_NEGATIVE, IDC_POSITIVE_SHOWN, IDC_NEGATIVE_SHOWN}) SetText(id, QString());
}

bool CPositionJog::ReadJog(int64_t& speed, int64_t& acc) {
  if (!IntegerOf(IDC_JOG_SPEED, speed) || !IntegerOf(IDC_JOG_ACC, acc)) return false;
  const std::string message = positionjog::CheckJog(m_form, speed, acc, m_setup.speedLimit);
  if (!message.empty()) {
    Tell(U(message));
    return false;
  }
  return true;
}

void CPositionJog::SwitchOnDrive(int64_t speed, int64_t acc, std::function<void(bool)> on) {
  struct Result {
    int64_t position = 0;
    std::string failure;
  };
  auto r = std::make_shared<Result>();
  r->position = m_position;
  RunDrive(
      [r, target = m_target, form = m_form, reg = m_setup.positionRegister, speed, acc] {
        positionjog::ReadPosition(target, reg, r->position);
        r->failure = positionjog::SwitchOn(target, form, static_cast<int>(speed), static_cast<int>(acc));
      },
      [this, r, speed, acc, on = std::move(on)] { on(SwitchedOn(speed, acc, r->position, r->failure)); });
}

bool CPositionJog::SwitchedOn(int64_t speed, int64_t acc, int64_t position, const std::string& failure) {
  m_jogSpeed = static_cast<int>(speed);
  m_jogAcc = static_cast<int>(acc);
  OnPositionReport(static_cast<int32_t>(position));
  if (failure.empty()) return true;
  Tell(U(failure));
  return false;
}

void CPositionJog::ShowServoOn(const QString& text) {
  ClearLimits();
  m_bServoOn = true;
  m_lostTold = false;
  StartThread();
  auto* b = ControlAs<QPushButton>(IDC_SERVO);
  b->setText(text);
  b->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  EnableRunControls(true);
}

void CPositionJog::OnServo() {
  // The servo-off is never refused: it goes out after what was asked before
  // (a limit being taken ends at its next try).
  if (m_bServoOn) {
    ServoOffDisplay();
    ClearLimits();
    return;
  }
  int64_t speed = 0, acc = 0;
  if (!ReadJog(speed, acc)) return;
  if (const std::string m = positionjog::CheckScale(m_setup.scale); !m.empty()) {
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
    SwitchOnDrive(speed, acc, [this](bool on) {
      SetEnabled(IDC_SERVO, true);
      if (!on) return;
      ShowServoOn(U("使能OFF"));
      SetActive(true);
      EnableJogControls(true);
    });
  });
}

void CPositionJog::ServoOffDisplay() {
  ShowServoOff();
  // Each write owed on its own: over a silent drive the message follows
  // the first one's tries, not those of all three.
  for (int step = 0; step < positionjog::kServoOffSteps; ++step)
    PostRelease([target = m_target, step](int tries) { return positionjog::ServoOffStep(target, step, tries); });
}

void CPositionJog::ShowServoOff() {
  m_bServoOn = false;
  ++m_servoRun;
  *m_bWatch = 0;
  StopWatch();
  auto* b = ControlAs<QPushButton>(IDC_SERVO);
  b->setText(U("使能ON"));
  b->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  SetActive(false);
  EnableJogControls(false);
}

void CPositionJog::OnJog(unsigned wParam) {
  const int id = static_cast<int>(wParam & 0xFFFF);
  const unsigned code = wParam >> 16;
  if (id != IDC_JOG_FORWARD && id != IDC_JOG_REVERSE) return;
  // A release posted while its press is written ends the press and follows
  // it. It goes out also when the servo was switched off meanwhile (a watch
  // that found the link lost): the drive's JOG command is then still owed.
  if (code != CJOGButton::kPressed)
    PostRelease([target = m_target](int tries) { return positionjog::JogRelease(target, tries); });
  else if (m_bServoOn)
    PostPress([target = m_target, forward = id == IDC_JOG_FORWARD](const Context&) {
      positionjog::JogPress(target, forward);
    });
}

void CPositionJog::OnTakeLimit(bool positive) {
  // A second click while the first is still written does nothing.
  bool& taking = m_taking[positive ? 1 : 0];
  if (!m_bServoOn || taking) return;
  taking = true;
  const int64_t position = m_position;
  auto ok = std::make_shared<bool>(false);
  RunDrive([ok, target = m_target, positive, position] { *ok = positionjog::TakeLimit(target, positive, position); },
           [this, ok, positive, position, run = m_servoRun] {
             m_taking[positive ? 1 : 0] = false;
             // Switched off meanwhile: the limits were cleared with it.
             if (run != m_servoRun) return;
             if (!*ok) {
               Tell(U("通信失败"));
               return;
             }
             (positive ? m_positive : m_negative) = position;
             SetText(positive ? IDC_POSITIVE : IDC_NEGATIVE, Count(position));
             SetText(positive ? IDC_POSITIVE_SHOWN : IDC_NEGATIVE_SHOWN, Shown(position));
           });
}

bool CPositionJog::ReadRun(positionjog::Run& run) {
  if (!ReadRunDistance(run.distance) || !IntegerOf(IDC_RUN_SPEED, run.speed) ||
      !IntegerOf(IDC_RUN_ACC, run.accelerationMs) || !IntegerOf(IDC_WAIT, run.waitMs))
    return false;
  run.mode = ControlAs<QComboBox>(IDC_MODE)->currentIndex();
  const std::string message = positionjog::CheckRun(m_form, run, m_setup.speedLimit);
  if (!message.empty()) {
    Tell(U(message));
    return false;
  }
  return true;
}

void CPositionJog::OnStart(bool forward) {
  if (!m_bServoOn) return;
  *m_bWatch = 0;
  positionjog::Run run;
  const auto limits = [&] {
    const std::string m = positionjog::CheckLimits(!Text(IDC_POSITIVE_SHOWN).trimmed().isEmpty(),
                                                   !Text(IDC_NEGATIVE_SHOWN).trimmed().isEmpty(), m_positive,
                                                   m_negative);
    if (!m.empty()) Tell(U(m));
    return m.empty();
  };
  if (forward ? !(ReadRun(run) && limits()) : !(limits() && ReadRun(run) && limits())) return;
  const bool beyond = forward ? m_position + run.distance > m_positive : m_position - run.distance < m_negative;
  if (beyond && !Ask(U("运行距离超出设定极限位置，是否继续？"))) return;
  m_track->setRange(static_cast<int>(m_negative), static_cast<int>(m_positive));
  *m_stopRequested = false;
  SetEnabled(IDC_FORWARD, false);
  SetEnabled(IDC_REVERSE, false);
  EnableRunControls(false);
  // The start of a run is a press: the stop button ends it between its steps.
  PostPress([target = m_target, run, forward, stop = m_stopRequested, watch = m_bWatch](const Context& ctx) {
    const auto stopped = [&] { return stop->load() || ctx.Interrupted(); };
    const positionjog::Start result = positionjog::StartRun(target, run, forward, stopped);
    if (result == positionjog::kStarted && run.mode == 0 && !stopped()) *watch = 1;
  });
}

void CPositionJog::OnStop() {
  // The halt goes out at once, also while a start is still writing: the
  // start sees the request before its next step and writes no more.
  *m_stopRequested = true;
  *m_bWatch = 0;
  PostRelease([target = m_target](int tries) { return positionjog::Halt(target, tries); });
  if (!m_bServoOn) return;
  SetEnabled(IDC_FORWARD, true);
  SetEnabled(IDC_REVERSE, true);
  EnableRunControls(true);
}

void CPositionJog::OnPreview() {
  positionjog::Run run;
  if (!ReadRun(run) || run.speed == 0) return;
  const double distance = std::abs(motionunits::ToUser(run.distance, m_setup.scale, m_target.linear));
  m_chart->SetProfile(static_cast<int>(run.speed), static_cast<int>(run.waitMs), distance,
                      static_cast<unsigned>(run.accelerationMs), static_cast<unsigned>(run.accelerationMs));
}

void CPositionJog::StartThread() {
  // Over a lost link the servo's own write goes out from the pass that found it.
  auto firstStop = LostLinkFirstStop(
      [target = m_target](int tries) { return positionjog::ServoOffStep(target, positionjog::kServoStep, tries); });
  StartWatch(
      [this, target = m_target, reg = m_setup.positionRegister, watch = m_bWatch, form = m_form,
       firstStop = std::move(firstStop)](const Context& ctx) {
        // Over EtherCAT the whole pass (its keep-alive and position read
        // too) goes before other windows' work on the master, as a look at
        // a moving axis: it passes between the steps of the status poll's
        // slave check, and a slave found silent by one of its transfers is
        // not asked again by the next. The serial pass keeps its look alone
        // urgent.
        std::optional<CDriveAccessLock::Urgent> urgent;
        if (form == MotionForm::kEtherCAT) urgent.emplace();
        const positionjog::Watch w = positionjog::WatchPass(target, reg, watch->load() != 0);
        if (w.stop) return firstStop(ctx, w.stop);
        // Reports reach the window only while it exists.
        if (w.havePosition) ctx.Report([this, p = w.position] { OnPositionReport(p); });
        if (w.haveFinished) ctx.Report([this, f = w.finished] { OnFinished(f); });
        return 0;
      },
      [this](int code) { OnWorkerEnded(code); });
}

void CPositionJog::OnPositionReport(int position) {
  m_position = position;
  const QPixmap within = style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16);
  const QPixmap beyond = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);
  m_negativeIcon->setPixmap(position < m_track->minimum() ? beyond : within);
  m_positiveIcon->setPixmap(position > m_track->maximum() ? beyond : within);
  m_track->setValue(m_track->maximum() + m_track->minimum() - position);
  SetText(IDC_POSITION, Count(m_position));
  SetText(IDC_POSITION_SHOWN, Shown(m_position));
}

void CPositionJog::OnWorkerEnded(int code) {
  ShowServoOff();
  // Over a lost link the message follows the first write, so the servo's
  // own write goes first; the others are still tried after it.
  const bool lost = code == motiondrive::kLinkLost;
  std::vector<int> order;
  if (lost) order.push_back(positionjog::kServoStep);
  for (int step = 0; step < positionjog::kServoOffSteps; ++step)
    if (!lost || step != positionjog::kServoStep) order.push_back(step);
  std::vector<std::function<bool(int)>> steps;
  for (int step : order)
    steps.push_back([target = m_target, step](int tries) { return positionjog::ServoOffStep(target, step, tries); });
  m_lostTold = m_lostTold || lost;
  StopThenTell(code, std::move(steps));
}

void CPositionJog::OnStopUnconfirmed() {
  // The drive did not take a release or stop: the axis may still move. As
  // over a lost link the window switches off, its servo-off owed, with one
  // message however many of its stops went unconfirmed.
  if (m_bServoOn) return OnWorkerEnded(motiondrive::kLinkLost);
  if (m_lostTold) return;
  m_lostTold = true;
  CMotionDialog::OnStopUnconfirmed();
}

void CPositionJog::OnFinished(unsigned value) {
  if (value == 0 || !m_bWatch->load()) return;
  SetEnabled(IDC_FORWARD, true);
  SetEnabled(IDC_REVERSE, true);
  EnableRunControls(true);
  *m_bWatch = 0;
}

void CPositionJog::closeEvent(QCloseEvent* event) {
  *m_stopRequested = true;
  if (!m_closed) {
    // The close writes go out after the window has gone.
    SetActive(false);
    StopWatch();
    PostStop([target = m_target, form = Form()] { positionjog::Close(target, form); });
    m_closed = true;
  }
  event->accept();
  CMotionDialog::closeEvent(event);
}
