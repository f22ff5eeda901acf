#include "CPrecisionMeasureDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include "CDriveAccessLock.h"
#include "CJOGButton.h"
#include "CPrecisionDiagram.h"
#include "CThread.h"
#include "DataPrompts.h"
#include "common/ini/FileErrorText.h"
#include "MeasureSettings.h"
#include "RequestSentNotice.h"

using namespace precision;

namespace {

enum : int {
  kPicture = 1620, kServo = 6797, kMethod = 6846, kHomingSettings = 6803, kHomingButton = 6802, kHomedLamp = 6795,
  kJogForward = 6716, kJogBackward = 6715, kPosition = 6568, kProgress = 6807, kStart = 6626, kEnd = 6629,
  kCount = 6627, kInterval = 6628, kOverrun = 6633, kSpeed = 6634, kAcc = 6712, kWait = 6636, kCycles = 6640,
  kSpeedRange = 6622, kAccLimit = 6811, kManual = 6745, kAuto = 6746, kSingleRun = 1132, kCyclicRun = 6804,
  kRun = 6801, kPrevButton = 6799, kNextPoint = 6800, kReturn = 6798, kAutoGroup = 6808, kManualGroup = 6809,
  kCyclesLabel = 6810, kPitch = 6368, kGearN = 6836, kGearM = 6837, kTravel = 6838, kWriteTravel = 6559,
  kJogSwitch = 6805, kJogSpeed = 6719, kUnitPicture = 6835,
};

}  // namespace

CPrecisionMeasureDlg::CPrecisionMeasureDlg(const PrecisionTarget& target, QWidget* parent)
    : CPrecisionPage(target, parent), m_form{target.kind, target.ethercat} {
  if (m_form.ethercat) {
    m_overrun = 20;
    m_speed = 400;
    m_accTime = 100;
    m_wait = 500;
  } else {
    const MeasureSettings s = LoadMeasureSettings(
        m_target.settingsPath.empty() ? MeasureSettingsPath() : m_target.settingsPath, m_form.kind);
    m_start = s.start;
    m_end = s.end;
    m_interval = s.interval;
    m_overrun = s.overrun;
    m_speed = s.speed;
    m_accTime = s.accTime;
    m_wait = s.waitTime;
  }
  Build();
  for (int id : {int(kReturn), int(kRun), int(kPrevButton), int(kNextPoint), int(kHomingButton), int(kJogForward),
                 int(kJogBackward)})
    SetEnabled(id, false);
  ShowValues();
  ApplyModeLayout();
  // The unlock write, the scale and the start-up reads; until they are in,
  // the page takes no command of the drive.
  SetReadyControls(false);
  struct Startup {
    FeedbackScale scale;
    int method = 1;
  };
  auto st = std::make_shared<Startup>();
  RunDrive(
      [st, form = m_form, unlock = m_target.unlockValue](DriveLink& d) {
        d.Write16(0x0500, unlock);
        st->scale = DetectScale(d, form);
        if (!form.ethercat) st->method = ReadHomingMethod(d);
      },
      [this, st] {
        m_scale = st->scale;
        if (m_form.kind == AxisKind::BallScrew) m_loadTravel = m_scale.loadTravel;
        if (auto* combo = ControlAs<QComboBox>(kMethod)) combo->setCurrentIndex(std::max(0, combo->findData(st->method)));
        ShowValues();
        if (!m_form.ethercat && m_form.kind != AxisKind::Linear) UpdateSpeedRange();
        UpdateAccTimeLimit();
        m_pass = std::make_shared<MeasurePass>(*m_target.drive, m_form, m_scale.positionRegister);
        StartPass();
        SetReadyControls(true);
      });
}

CPrecisionMeasureDlg::~CPrecisionMeasureDlg() {
  EndHolds();
  // The page's own work ends here: a run at its next step, the pass at once;
  // the close writes follow on the queue.
  m_run->mode = kIdle;
  if (m_pass) {
    m_pass->StopKeepAlive();
    m_pass->jogWord = 0;
  }
  StopWatch();
  if (!m_form.ethercat) {
    MeasureSettings s{m_start, m_end, m_interval, m_overrun, m_speed, m_accTime, m_wait};
    const std::string path = m_target.settingsPath.empty() ? MeasureSettingsPath() : m_target.settingsPath;
    errno = 0;
    if (!SaveMeasureSettings(path, m_form.kind, s))
      dataprompt::Show(nullptr, tw::SettingsWriteFailure(path, errno ? errno : EIO));
  }
  // The close writes go out after the window has gone (the target's copy
  // keeps a link handed over to the window).
  PostStop([target = m_target, form = m_form, speedJog = m_speedJog] {
    if (speedJog) target.drive->Write16(0x2000, 0x41, 1);
    ClosePage(*target.drive, form);
  });
}

void CPrecisionMeasureDlg::Build() {
  const bool ball = m_form.kind == AxisKind::BallScrew, rotary = m_form.kind == AxisKind::Rotary;
  const QString unit = rotary ? QStringLiteral("°") : QStringLiteral("mm");
  auto* grid = new QGridLayout(this);
  auto edit = [this](int id, QWidget* parent) {
    auto* e = Add(id, new QLineEdit(parent));
    e->setMinimumWidth(80);
    e->setMaximumWidth(100);
    return e;
  };

  auto* step1 = new QGroupBox(QStringLiteral("Step1 初始化"), this);
  auto* g1 = new QGridLayout(step1);
  auto* servo = Add(kServo, new QPushButton(QStringLiteral("使能ON"), step1));
  g1->addWidget(servo, 0, 0, 1, 2);
  if (m_form.ethercat) {
    g1->addWidget(Add(kHomingSettings, new QPushButton(QStringLiteral("回零参数设置"), step1)), 1, 0, 1, 2);
  } else {
    auto* method = Add(kMethod, new QComboBox(step1));
    for (int m : HomingMethods()) method->addItem(QString::number(m), m);
    g1->addWidget(new QLabel(QStringLiteral("回零模式"), step1), 1, 0);
    g1->addWidget(method, 1, 1);
    g1->addWidget(Add(kHomingSettings, new QPushButton(QStringLiteral("回零详细设置>>"), step1)), 2, 0, 1, 2);
  }
  grid->addWidget(step1, 0, 0);

  auto* step2 = new QGroupBox(QStringLiteral("Step2 回零"), this);
  auto* g2 = new QGridLayout(step2);
  g2->addWidget(Add(kHomingButton, new QPushButton(QStringLiteral("开始回零"), step2)), 0, 0);
  g2->addWidget(new QLabel(QStringLiteral("回零状态："), step2), 0, 1);
  auto* lamp = Add(kHomedLamp, new QLabel(step2));
  lamp->setPixmap(StateLamp(false));
  g2->addWidget(lamp, 0, 2);
  g2->addWidget(new QLabel(QStringLiteral("注:重新上使能后，先进行回零"), step2), 1, 0, 1, 3);
  grid->addWidget(step2, 1, 0);

  auto* jogParent = step2;
  QGridLayout* jg = g2;
  int jogRow = 2;
  if (m_form.ethercat) {
    auto* jog = new QGroupBox(QStringLiteral("速度JOG"), this);
    jg = new QGridLayout(jog);
    jogParent = jog;
    jg->addWidget(Add(kJogSwitch, new QPushButton(QStringLiteral("使能ON"), jog)), 0, 0);
    jg->addWidget(new QLabel(QStringLiteral("速度："), jog), 0, 1);
    jg->addWidget(edit(kJogSpeed, jog), 0, 2);
    jg->addWidget(new QLabel(QStringLiteral("mm/s [1, 1000]"), jog), 0, 3);
    jogRow = 1;
    grid->addWidget(jog, 3, 0);
    connect(ControlAs<QPushButton>(kJogSwitch), &QPushButton::clicked, this, &CPrecisionMeasureDlg::OnSpeedJogSwitch);
  }
  auto* fwd = Add(kJogForward, new CJOGButton(jogParent, kJogForward));
  fwd->setText(QStringLiteral("长按正向"));
  auto* back = Add(kJogBackward, new CJOGButton(jogParent, kJogBackward));
  back->setText(QStringLiteral("长按反向"));
  jg->addWidget(back, jogRow, 0);
  jg->addWidget(fwd, jogRow, 1, 1, 2);
  for (CJOGButton* b : {fwd, back})
    connect(b, &CJOGButton::Command, this, [this, b](unsigned w) { OnJog(b->ControlId(), w >> 16); });

  auto* step3 = new QGroupBox(QStringLiteral("Step3 运行"), this);
  auto* g3 = new QGridLayout(step3);
  auto* autoMode = Add(kAuto, new QRadioButton(QStringLiteral("自动"), step3));
  auto* manual = Add(kManual, new QRadioButton(QStringLiteral("手动点位"), step3));
  g3->addWidget(autoMode, 0, 0);
  g3->addWidget(manual, 0, 1);
  auto* autoGroup = Add(kAutoGroup, new QGroupBox(QStringLiteral("自动"), step3));
  auto* ag = new QGridLayout(autoGroup);
  auto* single = Add(kSingleRun, new QRadioButton(QStringLiteral("单次单向"), autoGroup));
  auto* cyclic = Add(kCyclicRun, new QRadioButton(QStringLiteral("循环往复"), autoGroup));
  ag->addWidget(single, 0, 0);
  ag->addWidget(cyclic, 0, 1);
  ag->addWidget(edit(kCycles, autoGroup), 1, 0);
  ag->addWidget(Add(kCyclesLabel, new QLabel(QStringLiteral("次"), autoGroup)), 1, 1);
  ag->addWidget(Add(kRun, new QPushButton(QStringLiteral("开始"), autoGroup)), 2, 0, 1, 2);
  auto* manualGroup = Add(kManualGroup, new QGroupBox(QStringLiteral("手动"), step3));
  auto* mg = new QGridLayout(manualGroup);
  mg->addWidget(Add(kPrevButton, new QPushButton(QStringLiteral("上一个点位"), manualGroup)), 0, 0);
  mg->addWidget(Add(kNextPoint, new QPushButton(QStringLiteral("下一个点位"), manualGroup)), 0, 1);
  g3->addWidget(autoGroup, 1, 0, 1, 2);
  g3->addWidget(manualGroup, 2, 0, 1, 2);
  g3->addWidget(Add(kReturn, new QPushButton(QStringLiteral("回到起始"), step3)), 3, 0);
  g3->addWidget(new QLabel(QStringLiteral("当前运行点位："), step3), 4, 0);
  g3->addWidget(Add(kProgress, new QLabel(QStringLiteral("--"), step3)), 4, 1);
  auto* note = new QLabel(m_form.ethercat ? QStringLiteral("注：手动、自动操作，请先将电机移动至起始位置；")
                                          : QStringLiteral("注：自动操作时，电机将会自动移动至起始位置；手动操作时，请手动将电机回到起始位置。"),
                          step3);
  note->setWordWrap(true);
  g3->addWidget(note, 5, 0, 1, 2);
  grid->addWidget(step3, 0, 1, 3, 1);
  auto* modes = new QButtonGroup(this);
  modes->addButton(autoMode);
  modes->addButton(manual);
  auto* runs = new QButtonGroup(this);
  runs->addButton(single);
  runs->addButton(cyclic);
  autoMode->setChecked(true);
  cyclic->setChecked(true);

  auto* params = new QGroupBox(QStringLiteral("分段曲线规划"), this);
  auto* gp = new QGridLayout(params);
  int r = 0;
  auto row = [&](const QString& label, int id, const QString& after, int afterId = 0) {
    gp->addWidget(new QLabel(label, params), r, 0);
    gp->addWidget(edit(id, params), r, 1);
    QLabel* l = new QLabel(after, params);
    if (afterId) Add(afterId, l);
    gp->addWidget(l, r++, 2);
  };
  gp->addWidget(new QLabel(QStringLiteral("起止点位："), params), r, 0);
  gp->addWidget(edit(kStart, params), r, 1);
  auto* endRow = new QHBoxLayout;
  endRow->addWidget(new QLabel(QStringLiteral("-->"), params));
  endRow->addWidget(edit(kEnd, params));
  endRow->addWidget(new QLabel(unit, params));
  gp->addLayout(endRow, r++, 2);
  row(QStringLiteral("矫正点数："), kCount, QStringLiteral("[2, 2000]"));
  row(QStringLiteral("间距值："), kInterval, unit);
  row(QStringLiteral("越程距离："), kOverrun, unit);
  row(QStringLiteral("运行速度："), kSpeed, unit + QStringLiteral("/s"), kSpeedRange);
  row(QStringLiteral("加减速时间："), kAcc, QStringLiteral("ms"), kAccLimit);
  row(QStringLiteral("等待时间："), kWait, QStringLiteral("ms"));
  gp->addWidget(new QLabel(rotary ? QStringLiteral("当前位置(°)：") : QStringLiteral("当前位置(mm)："), params), r, 0);
  gp->addWidget(Add(kPosition, new QLabel(QStringLiteral("--"), params)), r++, 1, 1, 2);
  if (m_form.ethercat) ControlAs<QLineEdit>(kCount)->setReadOnly(true);
  grid->addWidget(params, 0, 2, 2, 1);

  if (ball) {
    auto* gear = new QGroupBox(QStringLiteral("传动机构参数设置"), this);
    auto* gg = new QGridLayout(gear);
    gg->addWidget(new QLabel(QStringLiteral("螺距 P："), gear), 0, 0);
    gg->addWidget(edit(kPitch, gear), 0, 1);
    gg->addWidget(new QLabel(QStringLiteral("mm"), gear), 0, 2);
    gg->addWidget(new QLabel(QStringLiteral("机械齿轮比："), gear), 1, 0);
    auto* ratio = new QHBoxLayout;
    ratio->addWidget(edit(kGearN, gear));
    ratio->addWidget(new QLabel(QStringLiteral("/"), gear));
    ratio->addWidget(edit(kGearM, gear));
    gg->addLayout(ratio, 1, 1, 1, 2);
    gg->addWidget(new QLabel(QStringLiteral("电机旋转一圈负载移动距离"), gear), 2, 0);
    gg->addWidget(edit(kTravel, gear), 2, 1);
    gg->addWidget(Add(kWriteTravel, new QPushButton(QStringLiteral("写入"), gear)), 2, 2);
    gg->addWidget(new QLabel(QStringLiteral("注：启动测量前，请正确设置该参数。"), gear), 3, 0, 1, 3);
    grid->addWidget(gear, 2, 2);
    auto* units = new QGroupBox(QStringLiteral("用户单位转换"), this);
    auto* ug = new QVBoxLayout(units);
    ug->addWidget(Add(kUnitPicture, new CPrecisionDiagram(CPrecisionDiagram::kTransmission, m_form.kind, units)));
    grid->addWidget(units, 2, 0);
    for (int id : {int(kPitch), int(kGearN), int(kGearM)})
      connect(ControlAs<QLineEdit>(id), &QLineEdit::textChanged, this, [this] {
        double travel = 0;
        std::string why;
        if (ComputeLoadTravel(Text(kPitch).toStdString(), Text(kGearN).toStdString(), Text(kGearM).toStdString(),
                              travel, why))
          SetText(kTravel, QString::asprintf("%0.2f", travel));
      });
    connect(ControlAs<QLineEdit>(kTravel), &QLineEdit::editingFinished, this, &CPrecisionMeasureDlg::UpdateSpeedRange);
    connect(ControlAs<QPushButton>(kWriteTravel), &QPushButton::clicked, this, &CPrecisionMeasureDlg::OnWriteLoadTravel);
  }
  grid->addWidget(Add(kPicture, new CPrecisionDiagram(CPrecisionDiagram::kRunPath, m_form.kind, this)), 4, 0, 1, 3);
  grid->setColumnStretch(2, 1);

  connect(servo, &QPushButton::clicked, this, &CPrecisionMeasureDlg::OnServo);
  connect(ControlAs<QPushButton>(kHomingButton), &QPushButton::clicked, this, &CPrecisionMeasureDlg::OnHoming);
  connect(ControlAs<QPushButton>(kHomingSettings), &QPushButton::clicked, this, [this] {
    if (!m_target.openHomingSettings) return;
    m_target.openHomingSettings(this);
    if (ControlAs<QComboBox>(kMethod)) {
      auto method = std::make_shared<int>(1);
      RunDrive([method](DriveLink& d) { *method = ReadHomingMethod(d); },
               [this, method] {
                 if (auto* combo = ControlAs<QComboBox>(kMethod))
                   combo->setCurrentIndex(std::max(0, combo->findData(*method)));
               });
    }
  });
  for (int id : {int(kStart), int(kEnd), int(kCount), int(kInterval)})
    connect(ControlAs<QLineEdit>(id), &QLineEdit::editingFinished, this, [this, id] { OnRangeEdited(id); });
  // A text that is not a number stays for the user to mend.
  connect(ControlAs<QLineEdit>(kSpeed), &QLineEdit::editingFinished, this, [this] {
    if (TakeValues()) UpdateAccTimeLimit();
  });
  for (QRadioButton* b : {autoMode, manual, single, cyclic}) connect(b, &QRadioButton::toggled, this, &CPrecisionMeasureDlg::ApplyModeLayout);
  connect(ControlAs<QPushButton>(kRun), &QPushButton::clicked, this, &CPrecisionMeasureDlg::OnRunButton);
  connect(ControlAs<QPushButton>(kPrevButton), &QPushButton::clicked, this, [this] { OnManual(precision::kPrevious); });
  connect(ControlAs<QPushButton>(kNextPoint), &QPushButton::clicked, this, [this] { OnManual(precision::kNext); });
  connect(ControlAs<QPushButton>(kReturn), &QPushButton::clicked, this, [this] {
    if (!TakeValues()) return;
    PostRun(kReturnToStart, Params());
  });
}

void CPrecisionMeasureDlg::ShowValues() {
  SetText(kStart, QString::number(m_start, 'f', 2));
  SetText(kEnd, QString::number(m_end, 'f', 2));
  SetText(kCount, QString::number(m_points));
  SetText(kInterval, QString::number(m_interval, 'f', 2));
  SetText(kOverrun, QString::number(m_overrun, 'f', 2));
  SetText(kSpeed, QString::number(m_speed));
  SetText(kAcc, QString::number(m_accTime));
  SetText(kWait, QString::number(m_wait));
  SetText(kCycles, QString::number(m_cycles));
  if (m_form.ethercat) SetText(kJogSpeed, QString::number(m_jogSpeed));
  if (m_form.kind == AxisKind::BallScrew) SetText(kTravel, QString::asprintf("%0.2f", m_loadTravel));
}

bool CPrecisionMeasureDlg::TakeValues() {
  double s, e, d, r, travel = m_loadTravel;
  int n, v, ta, w, c, jog = m_jogSpeed;
  if (!NumberOf(kStart, s) || !NumberOf(kEnd, e) || !IntegerOf(kCount, n) || !NumberOf(kInterval, d) ||
      !NumberOf(kOverrun, r) || !IntegerOf(kSpeed, v) || !IntegerOf(kAcc, ta) || !IntegerOf(kWait, w) ||
      !IntegerOf(kCycles, c))
    return false;
  if (m_form.kind == AxisKind::BallScrew && !NumberOf(kTravel, travel)) return false;
  if (m_form.ethercat && !IntegerOf(kJogSpeed, jog)) return false;
  m_start = s, m_end = e, m_points = n, m_interval = d, m_overrun = r, m_speed = v, m_accTime = ta, m_wait = w,
  m_cycles = c, m_loadTravel = travel, m_jogSpeed = jog;
  m_scale.loadTravel = travel;
  return true;
}

void CPrecisionMeasureDlg::OnRangeEdited(int id) {
  if (!TakeValues()) return;
  if (id == kInterval) m_interval = std::fabs(m_interval);
  RecomputePointGrid(m_start, m_end, m_interval, m_points);
  ShowValues();
}

void CPrecisionMeasureDlg::UpdateAccTimeLimit() {
  const int limit = AccTimeLimit(m_form, m_speed, Travel(m_form, m_scale));
  SetText(kAccLimit, QString("ms [0, %1]").arg(limit));
  if (m_accTime > limit) m_accTime = limit;
  ShowValues();
}

void CPrecisionMeasureDlg::UpdateSpeedRange() {
  if (m_form.ethercat || m_form.kind == AxisKind::Linear) return;
  if (m_form.kind == AxisKind::BallScrew && !TakeValues()) return;
  auto range = std::make_shared<SpeedRange>();
  RunDrive([range, travel = Travel(m_form, m_scale)](DriveLink& d) { *range = ReadSpeedRange(d, travel); },
           [this, range] {
             SetText(kSpeedRange, QString("%1/s [%2, %3]")
                                      .arg(m_form.kind == AxisKind::Rotary ? "°" : "mm")
                                      .arg(range->low)
                                      .arg(range->high));
           });
}

void CPrecisionMeasureDlg::ApplyModeLayout() {
  const bool automatic = ControlAs<QRadioButton>(kAuto)->isChecked();
  for (int id : {int(kSingleRun), int(kCyclicRun), int(kCycles), int(kAutoGroup), int(kCyclesLabel), int(kRun)})
    Control(id)->setVisible(automatic);
  for (int id : {int(kManualGroup), int(kPrevButton), int(kNextPoint)}) Control(id)->setVisible(!automatic);
  if (!m_form.ethercat) Control(kReturn)->setVisible(!automatic);
  SetEnabled(kCycles, !ControlAs<QRadioButton>(kSingleRun)->isChecked() && !m_runFlag);
}

RunParams CPrecisionMeasureDlg::Params() const {
  RunParams p;
  p.start = m_start;
  p.end = m_end;
  p.points = m_points;
  p.interval = m_interval;
  p.overrun = m_overrun;
  p.cycles = m_cycles;
  p.speed = m_speed;
  p.accTime = m_accTime;
  p.wait = m_wait;
  p.countsPerUnit = CountsPerUnit(m_form, m_scale);
  return p;
}

void CPrecisionMeasureDlg::SetReadyControls(bool on) {
  for (int id : {int(kServo), int(kWriteTravel), int(kJogSwitch)}) SetEnabled(id, on);
}

void CPrecisionMeasureDlg::OnServo() {
  if (m_servo) {
    ServoOffState();
    // Each write owed on its own: over a silent drive the message follows
    // the first one's tries, not those of all three.
    for (int step = 0; step < kServoOffSteps; ++step)
      PostOwed([target = m_target, step](int tries) { return ServoOffStep(*target.drive, step, tries); },
               Unconfirmed());
    return;
  }
  if (!TakeValues()) return;
  const int method = ControlAs<QComboBox>(kMethod) ? ControlAs<QComboBox>(kMethod)->currentData().toInt() : 0;
  // The button takes no click until the servo-on has ended.
  SetEnabled(kServo, false);
  struct Steps {
    ServoChecks checks;
    std::string message;
  };
  auto st = std::make_shared<Steps>();
  // The program's checks, then the servo-on; the keep-alive starts on the
  // worker right after its writes.
  RunDrive(
      [st, target = m_target, pass = m_pass, form = m_form, scale = m_scale, speed = m_speed, acc = m_accTime,
       method](DriveLink& d) {
        if (!ReadServoChecks(target, st->checks)) return;
        st->message = ServoOn(d, form, scale, speed, acc, method);
        if (st->message.empty()) pass->StartKeepAlive(kKeepServo);
      },
      [this, st] {
        SetEnabled(kServo, true);
        if (!ServoChecksPassed(st->checks)) return;
        if (!st->message.empty()) return Tell(QString::fromStdString(st->message));
        ServoOnState();
      });
}

void CPrecisionMeasureDlg::ServoOnState() {
  SetText(kServo, QStringLiteral("使能OFF"));
  for (int id : {int(kGearN), int(kGearM), int(kPitch), int(kTravel), int(kWriteTravel), int(kHomingSettings),
                 int(kMethod)})
    SetEnabled(id, false);
  SetEnabled(kHomingButton, true);
  if (!m_form.ethercat) {
    SetEnabled(kJogForward, true);
    SetEnabled(kJogBackward, true);
  }
  if (m_form.ethercat)
    for (int id : {int(kStart), int(kEnd), int(kCount), int(kInterval), int(kOverrun), int(kSpeed), int(kAcc), int(kWait)})
      SetEnabled(id, false);
  m_servo = true;
  m_lostTold = false;
}

void CPrecisionMeasureDlg::ServoOffState() {
  m_run->mode = kIdle;
  m_pass->StopKeepAlive();
  SetText(kServo, QStringLiteral("使能ON"));
  SetText(kProgress, QStringLiteral("--"));
  m_servo = false;
  for (int id : {int(kGearN), int(kGearM), int(kPitch), int(kTravel), int(kWriteTravel), int(kHomingSettings),
                 int(kMethod)})
    SetEnabled(id, true);
  for (int id : {int(kReturn), int(kRun), int(kPrevButton), int(kNextPoint), int(kHomingButton)}) SetEnabled(id, false);
  if (!m_form.ethercat) {
    SetEnabled(kJogForward, false);
    SetEnabled(kJogBackward, false);
  }
  SetText(kHomingButton, QStringLiteral("开始回零"));
  m_homing = false;
  m_runFlag = false;
  SetText(kRun, QStringLiteral("开始"));
  SetRunLocked(false);
}

void CPrecisionMeasureDlg::OnHoming() {
  if (!m_homing) {
    SetText(kHomingButton, QStringLiteral("停止回零"));
    m_homing = true;
    // The keep-alive's next pass starts the homing.
    RunDrive([pass = m_pass] { pass->state = kStartHoming; });
    if (!m_form.ethercat) {
      SetEnabled(kJogForward, false);
      SetEnabled(kJogBackward, false);
    }
  } else {
    SetText(kHomingButton, QStringLiteral("开始回零"));
    m_homing = false;
    PostOwed([target = m_target, pass = m_pass](int tries) { return StopHoming(*target.drive, pass->state, tries); },
             Unconfirmed());
    if (!m_form.ethercat) {
      SetEnabled(kJogForward, true);
      SetEnabled(kJogBackward, true);
    }
  }
}

void CPrecisionMeasureDlg::OnHomingResult(int result) {
  if (result == 0) {
    const bool automatic = ControlAs<QRadioButton>(kAuto)->isChecked();
    SetEnabled(kRun, automatic);
    SetEnabled(kPrevButton, !automatic);
    SetEnabled(kNextPoint, !automatic);
    SetEnabled(kReturn, m_form.ethercat || !automatic);
  }
  PostOwed([target = m_target](int tries) { return target.drive->Write16(0x302E, 0, tries); }, Unconfirmed());
  Tell(result == 0 ? QStringLiteral("回零完成") : QStringLiteral("回零失败"));
  SetText(kHomingButton, QStringLiteral("开始回零"));
  if (!m_form.ethercat && m_servo) {
    SetEnabled(kJogForward, true);
    SetEnabled(kJogBackward, true);
  }
  m_homing = false;
}

void CPrecisionMeasureDlg::OnWatchEnded(int code, bool stopSent) {
  const QString text = QString::fromUtf8(WatchText(code & MeasurePass::kCodeMask));
  if (code & MeasurePass::kJogWatch) {
    if ((code & MeasurePass::kCodeMask) == kWatchLinkLost) m_lostTold = true;
    // A servo-off the pass sent has had its message shown.
    if (m_speedJog) SpeedJogOff(stopSent ? std::function<void()>() : [this, text] { Tell(text); }, !stopSent);
    return;
  }
  if (!m_servo) return;
  ServoOffState();
  if ((code & MeasurePass::kCodeMask) != kWatchLinkLost) {
    Tell(text);
    return;
  }
  m_lostTold = true;
  // The axis may still move: the servo's own write is tried (once) first,
  // the message after it, then the rest of the servo-off; what the drive
  // did not confirm stays owed.
  PostOwedThenTell([target = m_target](int tries) { return target.drive->Write16(0x3008, 0, tries); },
                   [this, text] { Tell(text); }, 1);
  PostOwed([target = m_target](int tries) { return ServoOff(*target.drive, tries); }, {}, 1);
}

MeasurePass::Reports CPrecisionMeasureDlg::ReportsFor(CPrecisionMeasureDlg* page, const Context& ctx,
                                                      const std::shared_ptr<RunState>& run) {
  // The page is only looked at in the reports, on its own thread.
  MeasurePass::Reports r;
  r.homingResult = [page, &ctx](int result) { ctx.Report([page, result] { page->OnHomingResult(result); }); };
  r.position = [page, &ctx, run](const PositionSample& s) {
    if (s.ok) run->feedback = s.counts;
    ctx.Report([page, s] { page->OnPosition(s.homed, s.ok, s.counts); });
  };
  r.cut = [&ctx] { return ctx.Interrupted(); };
  return r;
}

void CPrecisionMeasureDlg::StartPass() {
  StartWatch(
      [this, pass = m_pass, run = m_run, drive = m_target.drive](const Context& ctx) {
        if (const int code = pass->Run(ReportsFor(this, ctx, run))) {
          bool stopSent = false;
          if (code == (MeasurePass::kJogWatch | kWatchLinkLost) && !ctx.Interrupted()) {
            // A held JOG over a lost link: its servo-off goes out from here,
            // tried once, ahead of other threads' requests on the line, and
            // the message as soon as it has left for the drive (or once it
            // has ended, where the drive access does not tell).
            bool told = false;
            const auto tell = [this, &ctx, &told, text = QString::fromUtf8(WatchText(kWatchLinkLost))] {
              if (told) return;
              told = true;
              ctx.Report([this, text] { Tell(text); });
            };
            {
              RequestSentNotice notice(tell);
              CDriveAccessLock::Urgent urgent;
              pass->jogWord = 0;
              drive->Write16(0x2000, 0x41, 1);
            }
            tell();
            stopSent = true;
          }
          ctx.Report([this, code, stopSent] { OnWatchEnded(code, stopSent); });
        }
        return 0;  // the poll goes on
      },
      {}, 10);
}

void CPrecisionMeasureDlg::PostRun(int mode, const RunParams& p) {
  m_run->mode = mode;
  const int seq = ++m_runSeq;
  PostPress(
      [this, mode, p, drive = m_target.drive, form = m_form, run = m_run, pass = m_pass](
          const Context& ctx) {
        int stop = 0;
        bool finished = false, ok = false;
        const auto quit = [&] { return stop != 0 || ctx.Interrupted(); };
        const MeasurePass::Reports reports = ReportsFor(this, ctx, run);
        // The keep-alive and the poll go on between the run's steps; a watch
        // that finds the axis must stop ends the run at its next step.
        const auto between = [&] {
          if (stop) return;
          stop = pass->Run(reports);
          // A lost link: the run's own requests end at once, the servo-off follows.
          if ((stop & MeasurePass::kCodeMask) == kWatchLinkLost) ctx.Thread()->SetQuit();
        };
        RunEvents events;
        events.moveStarted = [this, &ctx](int label, int higher) {
          ctx.Report([this, label, higher] { SetText(kProgress, StepText(label, higher, false)); });
        };
        events.moveArrived = [this, &ctx](int label, int higher) {
          ctx.Report([this, label, higher] { SetText(kProgress, StepText(label, higher, true)); });
        };
        events.finished = [&](int, bool done) {
          finished = true;
          ok = done;
        };
        MeasurementRun engine(*drive, RunForm{form.kind, form.ethercat}, *run, events);
        for (;;) {
          engine.RunOnce(p, quit, between);
          if (finished || quit() || run->mode.load() != mode) break;
          // Not begun (the EtherCAT cyclic run's first write failed): again after a rest.
          for (int i = 0; i < 10 && !quit(); ++i) {
            between();
            ctx.Sleep(10);
          }
          if (quit()) break;
        }
        // A failed step: whether the link is gone is asked at once, so that
        // the servo-off goes out before any message.
        if (finished && !ok && !stop && !ctx.Interrupted()) stop = pass->CheckNow(reports);
        if (stop) ctx.Report([this, stop] { OnWatchEnded(stop); });
        else if (finished) ctx.Report([this, mode, ok] { OnFinished(mode, ok); });
      },
      [this, seq, mode](bool) { OnRunEnded(seq, mode); });
}

void CPrecisionMeasureDlg::OnRunEnded(int seq, int mode) {
  if (seq != m_runSeq) return;  // a later run was posted meanwhile
  // A run cut short by another stop: the page shows that nothing runs.
  int expected = mode;
  m_run->mode.compare_exchange_strong(expected, kIdle);
  if ((mode == kSingle || mode == kCyclic) && m_runFlag) {
    m_runFlag = false;
    SetText(kRun, QStringLiteral("开始"));
    SetRunLocked(false);
  }
}

void CPrecisionMeasureDlg::OnJog(int id, unsigned notification) {
  if (m_form.ethercat) {
    if (!m_speedJog) return;
    // The command word follows the press or release on the worker (the
    // pass writes it), unless the JOG's watch has switched it off.
    if (notification == CJOGButton::kPressed)
      PostPress([target = m_target, pass = m_pass, speed = static_cast<uint16_t>(m_jogSpeed),
                 word = id == kJogForward ? 3 : 4](const Context&) {
        if (pass->jogWord.load() > 0) pass->jogWord = word;
        target.drive->Write16(0x1406, speed);
      });
    else
      PostOwed(
          [target = m_target, pass = m_pass](int tries) {
            if (pass->jogWord.load() > 0) pass->jogWord = 2;
            return target.drive->Write16(0x1406, 0, tries);
          },
          Unconfirmed());
    return;
  }
  // A release posted while its press is written ends the press and follows it.
  if (notification == CJOGButton::kPressed) {
    // The keep-alive's mode word is the positioning mode from the first
    // press on, also when its release comes before the press has begun.
    RunDrive([pass = m_pass] { pass->state = kPositioning; });
    PostPress([target = m_target, form = m_form, speed = m_speed, acc = m_accTime, travel = Travel(m_form, m_scale),
               backward = id == kJogBackward](const Context&) {
      DriveLink& d = *target.drive;
      ApplyMotionProfile(d, form, speed, acc, travel);
      if (backward) {
        d.Write16(0x300C, 0);
        d.Write16(0x301D, 0);
        d.Write16(0x300B, 2);
      } else {
        d.Write16(0x301D, 0);
        d.Write16(0x300B, 1);
        d.Write16(0x300C, 0);
      }
    });
  } else {
    PostOwed([target = m_target](int tries) { return target.drive->Write16(0x300B, 0, tries); }, Unconfirmed());
  }
}

std::function<void(bool)> CPrecisionMeasureDlg::Unconfirmed() {
  return [this](bool confirmed) {
    if (!confirmed) OnStopUnconfirmed();
  };
}

void CPrecisionMeasureDlg::OnStopUnconfirmed() {
  // The drive did not take a release or stop: the axis may still move. As
  // over a lost link the page switches off (its servo-off owed), with one
  // message however many of its stops went unconfirmed.
  if (m_form.ethercat && m_speedJog) return OnWatchEnded(MeasurePass::kJogWatch | kWatchLinkLost);
  if (m_servo) return OnWatchEnded(kWatchLinkLost);
  if (m_lostTold) return;
  m_lostTold = true;
  Tell(QString::fromUtf8(WatchText(kWatchLinkLost)));
}

void CPrecisionMeasureDlg::OnSpeedJogSwitch() {
  if (m_speedJog) return SpeedJogOff();
  if (!TakeValues()) return;
  if (m_jogSpeed < 1 || m_jogSpeed > 1000) return Tell(QStringLiteral("JOG速度超限[1, 1000]"));
  // The switch takes no click until its commands have ended.
  SetEnabled(kJogSwitch, false);
  struct Steps {
    ServoChecks checks;
    bool estop = false;
  };
  auto st = std::make_shared<Steps>();
  // The program's checks, then the emergency stop's state.
  RunDrive(
      [st, target = m_target](DriveLink& d) {
        uint16_t v = 0;
        st->estop = ReadServoChecks(target, st->checks) && d.Read16(0x2002, v, 5) && v != 0;
      },
      [this, st, speed = static_cast<uint16_t>(m_jogSpeed)] {
        if (!ServoChecksPassed(st->checks)) return SetEnabled(kJogSwitch, true);
        const bool estop = st->estop;
        if (estop && !Ask(QStringLiteral("设备处于急停状态，取消急停继续请点击“是”"))) {
          SetEnabled(kJogSwitch, true);
          return;
        }
        auto ok = std::make_shared<bool>(false);
        RunDrive(
            [ok, clear = estop, speed](DriveLink& d) {
              if (clear) d.Write16(0x2002, 0);
              *ok = d.Write16(0x1406, speed);
            },
            [this, ok] {
              SetEnabled(kJogSwitch, true);
              if (!*ok) return Tell(QStringLiteral("设备通信异常"));
              SpeedJogOnState();
            });
      });
}

void CPrecisionMeasureDlg::SpeedJogOnState() {
  m_speedJog = true;
  m_lostTold = false;
  m_pass->jogWord = 2;  // the pass watches and writes the word from now on
  SetText(kJogSwitch, QStringLiteral("使能OFF"));
  SetEnabled(kJogForward, true);
  SetEnabled(kJogBackward, true);
  SetEnabled(kJogSpeed, false);
}

void CPrecisionMeasureDlg::SpeedJogOff(std::function<void()> done, bool write) {
  m_speedJog = false;
  // Owed until the drive takes the servo-off word.
  PostOwed(
      [target = m_target, pass = m_pass, write](int tries) {
        pass->jogWord = 0;
        return !write || target.drive->Write16(0x2000, 0x41, tries);
      },
      [done = std::move(done)](bool) {
        if (done) done();
      });
  SetText(kJogSwitch, QStringLiteral("使能ON"));
  SetEnabled(kJogForward, false);
  SetEnabled(kJogBackward, false);
  SetEnabled(kJogSpeed, true);
}

void CPrecisionMeasureDlg::SetRunLocked(bool locked) {
  for (int id : {int(kManual), int(kAuto), int(kCyclicRun), int(kSingleRun), int(kCycles), int(kReturn), int(kHomingButton)})
    SetEnabled(id, !locked && (id != kReturn || m_servo) && (id != kHomingButton || m_servo));
  if (!m_form.ethercat)
    for (int id : {int(kJogForward), int(kJogBackward), int(kSpeed), int(kAcc), int(kWait), int(kStart), int(kEnd),
                   int(kCount), int(kInterval), int(kOverrun)})
      SetEnabled(id, !locked && (m_servo || (id != kJogForward && id != kJogBackward)));
  if (!locked) ApplyModeLayout();
}

void CPrecisionMeasureDlg::OnRunButton() {
  if (m_runFlag) {
    // The run ends at its next step; the halt of its move is a must-run write.
    m_run->mode = kIdle;
    PostOwed([target = m_target](int tries) { return target.drive->Write16(0x3017, 0, tries); }, Unconfirmed());
    m_runFlag = false;
    SetText(kRun, QStringLiteral("开始"));
    SetRunLocked(false);
    return;
  }
  if (!TakeValues()) return;
  const RunParams p = Params();
  const std::string bad = CheckRunParams(p);
  if (!bad.empty()) return Tell(QString::fromStdString(bad));
  const int mode = ControlAs<QRadioButton>(kSingleRun)->isChecked() ? kSingle : kCyclic;
  if (m_form.ethercat) return StartRun(mode, p);
  // The profile first; the button takes no click until it is written.
  SetEnabled(kRun, false);
  auto message = std::make_shared<std::string>();
  RunDrive(
      [message, form = m_form, speed = m_speed, acc = m_accTime, travel = Travel(m_form, m_scale)](DriveLink& d) {
        *message = ApplyMotionProfile(d, form, speed, acc, travel);
      },
      [this, message, mode, p] {
        // Switched off meanwhile: the button stays off, no run.
        SetEnabled(kRun, m_servo);
        if (!m_servo) return;
        if (!message->empty()) return Tell(QString::fromStdString(*message));
        StartRun(mode, p);
      });
}

void CPrecisionMeasureDlg::StartRun(int mode, const RunParams& p) {
  PostRun(mode, p);
  m_runFlag = true;
  SetText(kRun, QStringLiteral("停止"));
  SetRunLocked(true);
}

void CPrecisionMeasureDlg::OnManual(int mode) {
  if (!TakeValues()) return;
  const int point = m_run->point.load();
  if (mode == precision::kPrevious && point == 1) return Tell(QStringLiteral("当前点位为第一段，无法进行该操作"));
  if (mode == precision::kNext && point == m_points) return Tell(QStringLiteral("当前点位为最后段，无法进行该操作"));
  const RunParams p = Params();
  const std::string bad = CheckRunParams(p);
  // The point buttons take no click until the move is posted.
  SetEnabled(kPrevButton, false);
  SetEnabled(kNextPoint, false);
  auto ok = std::make_shared<bool>(false);
  RunDrive(
      [ok, profile = bad.empty() && !m_form.ethercat, form = m_form, speed = m_speed, acc = m_accTime,
       travel = Travel(m_form, m_scale)](DriveLink& d) {
        *ok = d.Write16(0x3018, 0);
        if (*ok && profile) ApplyMotionProfile(d, form, speed, acc, travel);
      },
      [this, ok, bad, mode, p] {
        // Switched off meanwhile: the buttons stay off, no move.
        SetEnabled(kPrevButton, m_servo);
        SetEnabled(kNextPoint, m_servo);
        if (!m_servo) return;
        if (!*ok) return Tell(QStringLiteral("设备离线"));
        if (!bad.empty()) return Tell(QString::fromStdString(bad));
        PostRun(mode, p);
      });
}

void CPrecisionMeasureDlg::OnFinished(int mode, bool ok) {
  if (!ok) return Tell(QStringLiteral("通信失败，请检查设备连接！"));
  if ((mode == kSingle || mode == kCyclic) && m_runFlag) {
    m_runFlag = false;
    SetText(kRun, QStringLiteral("开始"));
    SetRunLocked(false);
    Tell(QStringLiteral("测量完成！"));
  }
}

void CPrecisionMeasureDlg::OnPosition(bool homed, bool ok, int32_t counts) {
  ControlAs<QLabel>(kHomedLamp)->setPixmap(StateLamp(homed));
  if (ok) {
    SetText(kPosition, QString::asprintf("%.4f", UserPosition(m_form, m_scale, counts)));
  } else {
    SetText(kPosition, QStringLiteral("--"));
  }
}

void CPrecisionMeasureDlg::OnWriteLoadTravel() {
  if (!TakeValues()) return;
  struct Written {
    bool ok = false;
    double value = 0;
    std::string why;
  };
  SetEnabled(kWriteTravel, false);
  auto w = std::make_shared<Written>();
  RunDrive([w, travel = m_loadTravel](DriveLink& d) { w->ok = WriteLoadTravel(d, travel, w->value, w->why); },
           [this, w] {
             SetEnabled(kWriteTravel, !m_servo);
             if (w->ok) {
               m_loadTravel = w->value;  // the box shows what the drive now holds
               m_scale.loadTravel = w->value;
               ShowValues();
               UpdateAccTimeLimit();
             }
             Tell(w->ok ? QStringLiteral("下载成功") : QString::fromStdString(w->why));
           });
}

QString CPrecisionMeasureDlg::StepText(int label, int higher, bool arrived) const {
  const int n = m_points;
  switch (label) {
    case kStartPoint:
      return arrived || m_form.ethercat ? QStringLiteral("1") : QStringLiteral("回到起始 -> 1");
    case kNegativeOverrun:
      if (higher) return arrived ? QStringLiteral("1") : QStringLiteral("负越程 -> 1");
      return arrived ? QStringLiteral("负越程点") : QStringLiteral(" 1 -> 负越程");
    case kPositiveOverrun:
      if (higher) return arrived ? QStringLiteral("正越程点") : QString(" %1 -> 正越程").arg(n);
      return arrived ? QString::number(n) : QString("正越程 -> %1").arg(n);
    default: {
      const int to = higher ? label + 1 : label - 1;
      return arrived ? QString::number(to) : QString("%1 -> %2").arg(label).arg(to);
    }
  }
}
