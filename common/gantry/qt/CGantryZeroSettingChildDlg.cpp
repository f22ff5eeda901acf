#include "CGantryZeroSettingChildDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <optional>

#include "CDriveAccessLock.h"
#include "CParamTarget.h"
#include "GantryLink.h"
#include "HomingSequence.h"
#include "MotionDrive.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
QString U(const std::string& s) { return QString::fromStdString(s); }
QString Num(int64_t v) { return QString::number(static_cast<qlonglong>(v)); }
// Worker reports.
enum { kDone = 0, kFault = 1, kFailed = 2, kLinkLost = 3 };
// The tries of the watch's keep-alive and result read.
constexpr int kPassRequestTries = 1;
}  // namespace

CGantryZeroSettingChildDlg::CGantryZeroSettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext& context,
                                                       QWidget* parent)
    : CGantryPage(std::move(link), parent), m_context(context) {
  auto* top = new QVBoxLayout(this);
  auto* axis = new QHBoxLayout;
  axis->addWidget(Add(IDC_MASTER, new QRadioButton(U("主轴"), this)));
  axis->addWidget(Add(IDC_SLAVE, new QRadioButton(U("从轴"), this)));
  axis->addStretch();
  connect(ControlAs<QRadioButton>(IDC_MASTER), &QRadioButton::clicked, this, [this] { m_bMaster = true; });
  connect(ControlAs<QRadioButton>(IDC_SLAVE), &QRadioButton::clicked, this, [this] { m_bMaster = false; });
  top->addLayout(axis);

  auto* params = new QGroupBox(U("回零参数"), this);
  auto* g = new QGridLayout(params);
  g->addWidget(new QLabel(U("模式"), params), 0, 0);
  auto* method = Add(IDC_METHOD, new QComboBox(params));
  for (int m : {-54, -53, -52, -51}) method->addItem(Num(m), m);
  for (int m = -5; m <= 35; ++m)
    if (m != 0) method->addItem(Num(m), m);
  g->addWidget(method, 0, 1);
  auto* help = Add(IDC_HELP, new QPushButton("?", params));
  help->setFixedWidth(30);
  connect(help, &QPushButton::clicked, this, [this] {
    if (m_context.showHelp) m_context.showHelp("P1345");
  });
  g->addWidget(help, 0, 2);
  g->addWidget(new QLabel(U("原点偏置类型"), params), 1, 0);
  auto* type = Add(IDC_OFFSET_TYPE, new QComboBox(params));
  CDBPARAMETER p;
  if (m_link.Catalogue() && m_link.Catalogue()->FindParameter("P1353", p))
    for (const CSelectVal& o : p.Options) type->addItem(U(o.text), o.value);
  g->addWidget(type, 1, 1);
  const struct {
    const char* label;
    int id;
    const char* unit;
    const char* value;
  } rows[] = {{"回零加减速度", IDC_ACC, "mm/s*s", "1000"},  {"回零高速度", IDC_HIGH, "mm/s", "100"},
              {"回零低速度", IDC_LOW, "mm/s", "10"},         {"原点偏置", IDC_OFFSET, "指令单位", "0"},
              {"原点超时时间", IDC_TIMEOUT, "s", "500.0"}};
  int r = 2;
  for (const auto& row : rows) {
    g->addWidget(new QLabel(U(row.label), params), r, 0);
    g->addWidget(Add(row.id, new QLineEdit(row.value, params)), r, 1);
    g->addWidget(new QLabel(U(row.unit), params), r, 2);
    ++r;
  }
  top->addWidget(params);
  auto* run = new QHBoxLayout;
  auto* enable = Add(IDC_ENABLE, new QPushButton(style()->standardIcon(QStyle::SP_DialogNoButton), U("使能ON"), this));
  auto* homing = Add(IDC_HOMING, new QPushButton(U("开始回零"), this));
  homing->setEnabled(false);
  run->addWidget(enable);
  run->addWidget(homing);
  run->addStretch();
  connect(enable, &QPushButton::clicked, this, &CGantryZeroSettingChildDlg::OnEnable);
  connect(homing, &QPushButton::clicked, this, &CGantryZeroSettingChildDlg::OnHoming);
  top->addLayout(run);
  top->addStretch();
  ControlAs<QRadioButton>(IDC_MASTER)->setChecked(true);
  ReadParams();
}

CGantryZeroSettingChildDlg::~CGantryZeroSettingChildDlg() {
  StopWatch();
  // Leaving the page leaves the axis off, after the page has gone; while it
  // is being switched on, the axis of that start, after its queued writes.
  const bool master = Starting() && !m_bEnabled ? m_startMaster : m_bMaster;
  PostStop([link = m_linkHold, t = AxisTarget(master)] { homing::Close(t, HomingFormFor(MotionForm::kSerial)); });
}

void CGantryZeroSettingChildDlg::ReadParams() {
  struct Read {
    HomingParams p;
    int method = 0;
    bool methodRead = false, read = false;
  };
  auto r = std::make_shared<Read>();
  r->p.offsetType = -1;
  // Nothing typed before the values are in is overwritten by them; a failed
  // read leaves the fields as they were (the method and the offset type when
  // read before the failure take their values).
  RunDriveFrom(
      {IDC_METHOD, IDC_OFFSET_TYPE, IDC_ACC, IDC_HIGH, IDC_LOW, IDC_OFFSET, IDC_TIMEOUT},
      [link = m_linkHold, t = AxisTarget(m_bMaster), r] {
        r->read = homing::Read(t, HomingFormFor(MotionForm::kSerial), r->p, r->method, r->methodRead);
      },
      [this, r] {
        const HomingParams& p = r->p;
        if (r->methodRead) {
          auto* combo = ControlAs<QComboBox>(IDC_METHOD);
          const int i = combo->findText(Num(r->method));
          if (i >= 0) combo->setCurrentIndex(i);
        }
        if (p.offsetType >= 0) ControlAs<QComboBox>(IDC_OFFSET_TYPE)->setCurrentIndex(p.offsetType);
        if (!r->read) return;
        SetText(IDC_HIGH, Num(p.highSpeed));
        SetText(IDC_LOW, Num(p.lowSpeed));
        SetText(IDC_ACC, Num(p.acceleration));
        SetText(IDC_OFFSET, Num(p.offset));
        SetText(IDC_TIMEOUT, QString::number(p.timeout, 'f', 2));
      });
}

void CGantryZeroSettingChildDlg::OnEnable() {
  // The switch-off also while other work of the page runs.
  if (m_bEnabled) {
    m_bEnabled = false;
    StopWatch();
    // Each write a stop the drive must confirm, owed on its own.
    for (int step = 0; step < homing::kServoOffSteps; ++step)
      PostOwed(ServoOffStep(step), Unconfirmed(), kStopFirstTries);
    ShowOff();
    return;
  }
  const bool master = m_startMaster = m_bMaster;
  CheckAxis(IDC_ENABLE, master, [this, master] { SwitchOn(master); });
}

void CGantryZeroSettingChildDlg::SwitchOn(bool master) {
  HomingParams p;
  double timeout = 0;
  // A refused setting ends the start (after its message).
  if (!IntegerOf(IDC_ACC, p.acceleration) || !IntegerOf(IDC_HIGH, p.highSpeed) || !IntegerOf(IDC_LOW, p.lowSpeed) ||
      !IntegerOf(IDC_OFFSET, p.offset) || !NumberOf(IDC_TIMEOUT, timeout))
    return EndStart();
  p.timeout = timeout;
  p.offsetType = ControlAs<QComboBox>(IDC_OFFSET_TYPE)->currentIndex();
  const HomingForm form = HomingFormFor(MotionForm::kSerial);
  if (const std::string m = homing::Check(p, form); !m.empty()) {
    EndStart();
    Tell(U(m));
    return;
  }
  HomingModeItem row;
  row.method = ControlAs<QComboBox>(IDC_METHOD)->currentData().toInt();
  auto on = std::make_shared<bool>(false);
  const MotionTarget t = AxisTarget(master);
  RunDriveFrom(
      IDC_ENABLE, [link = m_linkHold, t, form, row, p, on] { *on = homing::Download(t, form, &row, p) && homing::ServoOn(t); },
      [this, master, t, on] {
        EndStart();
        if (*on) SwitchedOn(master, t);
      });
}

void CGantryZeroSettingChildDlg::SwitchedOn(bool master, const MotionTarget& t) {
  // The axis switched on, also when the choice changed meanwhile.
  m_bMaster = master;
  ControlAs<QRadioButton>(master ? IDC_MASTER : IDC_SLAVE)->setChecked(true);
  m_bEnabled = true;
  m_lostTold = false;
  auto* b = ControlAs<QPushButton>(IDC_ENABLE);
  b->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  b->setText(U("使能OFF"));
  for (int id : {IDC_ACC, IDC_HIGH, IDC_LOW, IDC_OFFSET, IDC_TIMEOUT, IDC_METHOD, IDC_MASTER, IDC_SLAVE})
    SetEnabled(id, false);
  SetEnabled(IDC_HOMING, true);
  // The homing mode kept alive; a homing's result is reported while it goes
  // on. The axis may move: a fault ends the watch, and so does a drive that
  // leaves the watch's look unanswered (a lost link; not when a stop posted
  // meanwhile cut the look short). The keep-alive and the result read have
  // one try each, and the look follows one left unanswered at once with its
  // own few tries: a drive gone silent is found within about a second also
  // when the wizard's status poll had a try on the line as it went silent,
  // which the pass waits for. With the look's tries each, the keep-alive
  // and the look would come to four reply times after that try, past a
  // second; a keep-alive or result the drive missed once while it still
  // answers is made again by the next pass. With the slave as the target,
  // a request the pass-through left unanswered has the master looked at
  // first: the slave's own look takes its tries for each of its rounds, and
  // a master that does not answer is a lost link for either axis.
  StartWatch(
      [this, t, masterTarget = AxisTarget(true), toSlave = !master, link = m_linkHold,
       homingOn = m_bHoming](const Context& ctx) {
        // The whole pass is a look at a moving axis: its keep-alive and
        // result read go before the wizard's status poll too, passing
        // between its tries, rather than waiting for all ten of one of its
        // reads over a drive that stopped answering.
        CDriveAccessLock::Urgent urgent;
        // With the slave as the target the pass-through is the pass's from
        // its first request to its end, so that no other window's try comes
        // between a request it left unanswered, the master's look and the
        // lost-link step (the link keeps it a moment for that step).
        std::optional<GantryLink::Hold> slaveAccess;
        if (toSlave && !slaveAccess.emplace(*link).held) return 0;
        const auto lost = [&ctx](int stop) { return stop == motiondrive::kLinkLost && !ctx.Interrupted(); };
        const auto look = [&t, &lost] {
          const int stop = motiondrive::WatchStop(t, false);
          if (stop == motiondrive::kFaultStop) return int(kFault);
          return lost(stop) ? int(kLinkLost) : 0;
        };
        const auto unanswered = [&] {
          if (toSlave && lost(motiondrive::WatchStop(masterTarget, false))) return int(kLinkLost);
          return look();
        };
        if (const int stop = motiondrive::Write16(t, 0x3000, 70, kPassRequestTries) ? look() : unanswered()) return stop;
        if (homingOn->load()) {
          uint32_t r = 0;
          if (!motiondrive::Read16(t, homing::kResult, r, kPassRequestTries)) return unanswered();
          if (r == 1 || r == 2) {
            *homingOn = 0;
            const int report = r == 1 ? kDone : kFailed;
            ctx.Report([this, report] { OnReport(report); });
          }
        }
        return 0;
      },
      [this](int code) {
        // A lost link found after a switch-off is that switch-off's own.
        if (code != kLinkLost) OnReport(code);
        else if (m_bEnabled) OnStopUnconfirmed();
      },
      100);
}

void CGantryZeroSettingChildDlg::ShowOff() {
  auto* b = ControlAs<QPushButton>(IDC_ENABLE);
  b->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
  b->setText(U("使能ON"));
  for (int id : {IDC_ACC, IDC_HIGH, IDC_LOW, IDC_OFFSET, IDC_TIMEOUT, IDC_METHOD, IDC_MASTER, IDC_SLAVE})
    SetEnabled(id, true);
  SetEnabled(IDC_HOMING, false);
  SetText(IDC_HOMING, U("开始回零"));
  *m_bHoming = 0;
}

void CGantryZeroSettingChildDlg::OnHoming() {
  if (!m_bEnabled) return;
  const MotionTarget t = AxisTarget(m_bMaster);
  const bool start = !m_bHoming->load();
  SetText(IDC_HOMING, start ? U("停止回零") : U("开始回零"));
  *m_bHoming = start ? 1 : 0;
  // The start is a press; the stop, never refused, never overtaken, is a
  // stop the drive must confirm.
  if (start) PostPress([link = m_linkHold, t](const Context&) { homing::Command(t, true); });
  else PostOwed(HomingStop(), Unconfirmed(), kStopFirstTries);
}

std::function<bool(int)> CGantryZeroSettingChildDlg::HomingStop() const {
  return [link = m_linkHold, t = AxisTarget(m_bMaster)](int tries) { return homing::Stop(t, tries); };
}

std::function<bool(int)> CGantryZeroSettingChildDlg::ServoOffStep(int step) const {
  return [link = m_linkHold, t = AxisTarget(m_bMaster), step](int tries) { return homing::ServoOffStep(t, step, tries); };
}

std::function<void(bool)> CGantryZeroSettingChildDlg::Unconfirmed() {
  return [this](bool confirmed) {
    if (!confirmed) OnStopUnconfirmed();
  };
}

void CGantryZeroSettingChildDlg::OnStopUnconfirmed() {
  // The drive did not take a stop: the axis may still move. As over a lost
  // link the page switches off, the servo's own write first and the message
  // once its request has left, the other writes owed after it; one message
  // however many of its stops went unconfirmed.
  const QString text = U(motiondrive::StopText(motiondrive::kLinkLost));
  if (!m_bEnabled) {
    if (!m_lostTold) Tell(text);
    m_lostTold = true;
    return;
  }
  m_bEnabled = false;
  m_lostTold = true;
  StopWatch();
  ShowOff();
  SetText(IDC_HOMING, U("开始回零"));
  PostOwedThenTell(ServoOffStep(homing::kServoStep), [this, text] { Tell(text); }, 1);
  for (int step = 0; step < homing::kServoOffSteps; ++step)
    if (step != homing::kServoStep) PostOwed(ServoOffStep(step), {}, 1);
}

void CGantryZeroSettingChildDlg::OnReport(int code) {
  const MotionTarget t = AxisTarget(m_bMaster);
  if (code == kFault) {
    m_bEnabled = false;
    StopWatch();
    ShowOff();
    // The servo-off first, each write owed until the drive takes it, the
    // message after the last.
    for (int step = 0; step < homing::kServoOffSteps; ++step) {
      const bool last = step + 1 == homing::kServoOffSteps;
      PostOwed(ServoOffStep(step), last ? std::function<void(bool)>([this](bool) { Tell(U("设备故障")); })
                                        : std::function<void(bool)>(),
               10);
    }
  } else {
    if (code == kDone) PostOwed(HomingStop(), Unconfirmed(), kStopFirstTries);
    Tell(code == kDone ? U("回零完成") : U("回零失败"));
    if (code == kFailed) PostOwed(HomingStop(), Unconfirmed(), kStopFirstTries);
  }
  SetText(IDC_HOMING, U("开始回零"));
  *m_bHoming = 0;
}
