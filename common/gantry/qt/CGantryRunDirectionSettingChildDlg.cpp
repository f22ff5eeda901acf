#include "CGantryRunDirectionSettingChildDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "CJOGButton.h"
#include "GantryLink.h"
#include "MotionDrive.h"
#include "SpeedJogSequence.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
constexpr uint16_t kDirection = 0x0401, kJogWord = 0x2000, kJogSpeed = 0x1406;
}  // namespace

CGantryRunDirectionSettingChildDlg::CGantryRunDirectionSettingChildDlg(std::shared_ptr<GantryLink> link,
                                                                       const GantryContext&, QWidget* parent)
    : CGantryPage(std::move(link), parent) {
  auto* top = new QVBoxLayout(this);
  auto* dir = new QGroupBox(U("运行方向"), this);
  auto* g = new QGridLayout(dir);
  const struct {
    const char* axis;
    int combo, write;
  } rows[] = {{"主轴", IDC_MASTER_DIRECTION, IDC_WRITE_MASTER}, {"从轴", IDC_SLAVE_DIRECTION, IDC_WRITE_SLAVE}};
  int r = 0;
  for (const auto& row : rows) {
    g->addWidget(new QLabel(U(row.axis), dir), r, 0);
    auto* combo = Add(row.combo, new QComboBox(dir));
    combo->addItems({U("0:正向"), U("1:反向")});
    g->addWidget(combo, r, 1);
    auto* write = Add(row.write, new QPushButton(U("写入"), dir));
    const bool master = row.write == IDC_WRITE_MASTER;
    connect(write, &QPushButton::clicked, this, [this, master] { OnWriteDirection(master); });
    g->addWidget(write, r, 2);
    ++r;
  }
  top->addWidget(dir);

  auto* jog = new QGroupBox(U("方向确认"), this);
  auto* j = new QGridLayout(jog);
  j->addWidget(Add(IDC_MASTER, new QRadioButton(U("主轴"), jog)), 0, 0);
  j->addWidget(Add(IDC_SLAVE, new QRadioButton(U("从轴"), jog)), 0, 1);
  connect(ControlAs<QRadioButton>(IDC_MASTER), &QRadioButton::clicked, this, [this] { m_bMaster = true; });
  connect(ControlAs<QRadioButton>(IDC_SLAVE), &QRadioButton::clicked, this, [this] { m_bMaster = false; });
  j->addWidget(new QLabel(U("JOG速度"), jog), 1, 0);
  j->addWidget(Add(IDC_SPEED, new QLineEdit(QString::number(m_nSpeed), jog)), 1, 1);
  j->addWidget(new QLabel(U("mm/s [1, 3000]"), jog), 1, 2);
  auto* enable = Add(IDC_ENABLE, new QPushButton(style()->standardIcon(QStyle::SP_DialogNoButton), U("使能ON"), jog));
  connect(enable, &QPushButton::clicked, this, &CGantryRunDirectionSettingChildDlg::OnEnable);
  j->addWidget(enable, 2, 0);
  auto* rev = Add(IDC_REVERSE, new CJOGButton(jog, IDC_REVERSE));
  rev->setText(U("长按反向"));
  rev->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  auto* fwd = Add(IDC_FORWARD, new CJOGButton(jog, IDC_FORWARD));
  fwd->setText(U("长按正向"));
  fwd->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  connect(fwd, &CJOGButton::Command, this, &CGantryRunDirectionSettingChildDlg::OnJog);
  connect(rev, &CJOGButton::Command, this, &CGantryRunDirectionSettingChildDlg::OnJog);
  j->addWidget(rev, 2, 1);
  j->addWidget(fwd, 2, 2);
  auto* note = new QLabel(U("运行前，请保证主、从轴运行方向相同，用户可通过推动龙门查看主从轴当前速度值，保证同正同负！"), jog);
  note->setWordWrap(true);
  j->addWidget(note, 3, 0, 1, 3);
  top->addWidget(jog);
  top->addStretch();

  SetEnabled(IDC_FORWARD, false);
  SetEnabled(IDC_REVERSE, false);
  ControlAs<QRadioButton>(IDC_MASTER)->setChecked(true);
}

CGantryRunDirectionSettingChildDlg::~CGantryRunDirectionSettingChildDlg() {
  // Going away while on leaves the axis off. While it is being switched on
  // the switch-off follows the checks already posted (their completions, and
  // with them the writes of the JOG mode, no longer run).
  if (!m_bEnabled && !Starting()) return;
  if (!m_bEnabled) m_bMaster = m_startMaster;
  Stop({});  // the switch-off goes out after the page has gone
}

void CGantryRunDirectionSettingChildDlg::OnWriteDirection(bool master) {
  const int index = ControlAs<QComboBox>(master ? IDC_MASTER_DIRECTION : IDC_SLAVE_DIRECTION)->currentIndex();
  if (index < 0) return;
  RunDriveFrom(master ? IDC_WRITE_MASTER : IDC_WRITE_SLAVE, [link = m_linkHold, index, master] {
    link->WriteAxisRegister16(static_cast<uint32_t>(index), kDirection, master);
  });
}

void CGantryRunDirectionSettingChildDlg::OnEnable() {
  // The switch-off also while other work of the page runs.
  if (m_bEnabled) {
    Stop(Unconfirmed());
    ShowOff();
    return;
  }
  int64_t speed = 0;
  if (!IntegerOf(IDC_SPEED, speed)) return;
  const bool master = m_startMaster = m_bMaster;
  // The checks, then the JOG mode and speed; the button waits for their end.
  CheckAxis(IDC_ENABLE, master, [this, master, speed] {
    auto ok = std::make_shared<bool>(false);
    RunDriveFrom(
        IDC_ENABLE,
        [link = m_linkHold, master, speed, ok] {
          link->WriteAxisRegister16(128, kJogWord, master);
          *ok = link->WriteAxisRegister16(static_cast<uint32_t>(speed), kJogSpeed, master);
        },
        [this, master, speed, ok] {
          EndStart();
          if (!*ok) {
            Tell(U("设备通信异常"));
            return;
          }
          SwitchedOn(master, static_cast<int>(speed));
        });
  });
}

void CGantryRunDirectionSettingChildDlg::SwitchedOn(bool master, int speed) {
  // The axis switched on, also when the choice changed meanwhile.
  m_bMaster = master;
  ControlAs<QRadioButton>(master ? IDC_MASTER : IDC_SLAVE)->setChecked(true);
  m_nSpeed = speed;
  *m_nJogState = speedjog::kOn;
  m_bEnabled = true;
  m_lostTold = false;
  const MotionTarget watch = AxisTarget(true), target = AxisTarget(master);
  // A watch whose reads a release cut short is no lost link.
  StartWatch(
      [watch, target, state = m_nJogState](const Context&) {
        if (const int stop = motiondrive::WatchStop(watch)) return stop;
        // The watch's tries: a drive that froze after the watch's reads must
        // not hold the page's queue, and a stop posted behind it, for ten
        // reply times.
        if (const uint32_t word = speedjog::CommandWord(state->load()))
          motiondrive::Write16(target, kJogWord, word, motiondrive::kWatchTries);
        return 0;
      },
      [this](int stop) { OnWorkerEnded(stop); }, 100);
  auto* b = ControlAs<QPushButton>(IDC_ENABLE);
  b->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
  b->setText(U("使能OFF"));
  for (int id : {IDC_MASTER, IDC_SLAVE, IDC_SPEED}) SetEnabled(id, false);
  SetEnabled(IDC_FORWARD, true);
  SetEnabled(IDC_REVERSE, true);
}

std::function<bool(int)> CGantryRunDirectionSettingChildDlg::SwitchOffStep() const {
  return [link = m_linkHold, master = m_bMaster, state = m_nJogState](int tries) {
    *state = speedjog::kSwitchingOff;
    return link->WriteAxisRegister16(speedjog::CommandWord(speedjog::kSwitchingOff), kJogWord, master, tries);
  };
}

std::function<void(bool)> CGantryRunDirectionSettingChildDlg::Unconfirmed() {
  return [this](bool confirmed) {
    if (!confirmed) OnStopUnconfirmed();
  };
}

void CGantryRunDirectionSettingChildDlg::Stop(std::function<void(bool confirmed)> done) {
  ShowStopped();
  PostOwed(SwitchOffStep(), std::move(done), kStopFirstTries);
}

void CGantryRunDirectionSettingChildDlg::ShowStopped() {
  m_bEnabled = false;
  StopWatch();
  if (auto* b = ControlAs<QPushButton>(IDC_ENABLE)) {
    b->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    b->setText(U("使能ON"));
  }
}

void CGantryRunDirectionSettingChildDlg::ShowOff() {
  for (int id : {IDC_MASTER, IDC_SLAVE, IDC_SPEED}) SetEnabled(id, true);
  SetEnabled(IDC_FORWARD, false);
  SetEnabled(IDC_REVERSE, false);
}

void CGantryRunDirectionSettingChildDlg::OnJog(unsigned wParam) {
  if (!m_bEnabled) return;
  const int id = static_cast<int>(wParam & 0xFFFF);
  const bool press = (wParam >> 16) == CJOGButton::kPressed;
  // The speed and the keep-alive's word change together, on the queue, in
  // the order of the presses and releases.
  const uint32_t speed = press ? static_cast<uint32_t>(m_nSpeed) : 0;
  const int next = !press ? speedjog::kOn : id == IDC_FORWARD ? speedjog::kForward : speedjog::kReverse;
  auto work = [link = m_linkHold, master = m_bMaster, state = m_nJogState, speed, next] {
    *state = next;
    link->WriteAxisRegister16(speed, kJogSpeed, master);
  };
  if (press) {
    PostPress([work](const Context&) { work(); });
    return;
  }
  // The release is a stop the drive must confirm.
  PostOwed(
      [link = m_linkHold, master = m_bMaster, state = m_nJogState, next](int tries) {
        *state = next;
        return link->WriteAxisRegister16(0, kJogSpeed, master, tries);
      },
      Unconfirmed(), kStopFirstTries);
}

void CGantryRunDirectionSettingChildDlg::OnWorkerEnded(int code) {
  if (!m_bEnabled) return;  // switched off meanwhile
  // The axis may move: its switch-off goes out first, the message after it;
  // over a lost link the message follows its request's leaving, tried once
  // and owed until the drive takes it.
  const bool lost = code == motiondrive::kLinkLost;
  m_lostTold = m_lostTold || lost;
  ShowStopped();
  const auto tell = [this, text = U(motiondrive::StopText(code))] { Tell(text); };
  if (lost) PostOwedThenTell(SwitchOffStep(), tell, 1);
  else PostOwed(SwitchOffStep(), [tell](bool) { tell(); }, 10);
  ShowOff();
}

void CGantryRunDirectionSettingChildDlg::OnStopUnconfirmed() {
  // The drive did not take a release or switch-off: the axis may still
  // move. As over a lost link the page switches off, with one message
  // however many of its stops went unconfirmed.
  if (m_bEnabled) return OnWorkerEnded(motiondrive::kLinkLost);
  if (m_lostTold) return;
  m_lostTold = true;
  Tell(U(motiondrive::StopText(motiondrive::kLinkLost)));
}
