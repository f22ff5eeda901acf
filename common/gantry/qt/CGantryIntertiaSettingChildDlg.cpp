#include "CGantryIntertiaSettingChildDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "CInterfaceModbusRtu.h"
#include "CJOGButton.h"
#include "GantryLink.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
constexpr uint16_t kRatioRegister = 0x060A;
}  // namespace

CGantryIntertiaSettingChildDlg::CGantryIntertiaSettingChildDlg(std::shared_ptr<GantryLink> link,
                                                               const GantryContext&, QWidget* parent)
    : CGantryPage(std::move(link), parent) {
  // The drive's functions hold the wizard's link: the page's stop and close
  // writes go out on copies also after the page has gone.
  std::shared_ptr<GantryLink> l = m_linkHold;
  TuneDrive drive;
  drive.read16 = [l](uint16_t reg, uint32_t& v, int tries) { return l->Master()->ReadRegister16(reg, v, tries) != 0; };
  drive.write16 = [l](uint16_t reg, uint32_t v, int tries) { return l->Master()->WriteRegister16(reg, v, tries) != 0; };
  drive.connected = [l] { return l->IsConnected(); };
  const TunePrompts prompts = m_work.Prompts();
  // Asked from the page's work: the host changes step on the page's thread,
  // only while the page exists.
  QPointer<CGantryIntertiaSettingChildDlg> self(this);
  drive.poleMissing = [self, l, prompts] {
    std::string message;
    if (!l->IsPoleIdentificationMissing(GantryLink::kMaster, &message)) return false;
    prompts.message(message);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
          if (self && self->m_pHost) self->m_pHost->ChangeStep(1);
        },
        Qt::QueuedConnection);
    return true;
  };
  InertiaVariant variant;
  variant.speedLimitFromDrive = false;
  variant.verticalAxisWarning = false;
  variant.onlineModeCheck = false;
  variant.emergencyStop = false;
  variant.beforeServo = [l, prompts] {
    std::string message;
    if (l->CheckFollowEnableOff(&message)) return true;
    prompts.message(message);
    return false;
  };
  variant.download = [l](double ratio) -> std::string {
    // Each drive carries half of the gantry's load.
    const uint32_t raw = static_cast<uint32_t>(static_cast<int64_t>(ratio * 100 * 0.5)) & 0xFFFF;
    if (!l->Master()->WriteRegister16(kRatioRegister, raw, 10) || !l->WriteSlaveRegister(10, kRatioRegister, raw))
      return "惯量比更新失败！";
    return "惯量比更新成功！";
  };
  m_session = std::make_shared<InertiaSession>(
      drive, prompts, m_work.Post([this](int msg, int64_t w, int64_t) { OnReport(msg, w); }), variant);
  m_work.Hold(m_session);
  m_stops = std::make_unique<InertiaWindowStops>(
      m_work, *m_session,
      [this](std::function<bool(int)> work, std::function<void()> tell, int tries) {
        PostOwedThenTell(std::move(work), std::move(tell), tries);
      },
      [this] { Refresh(); }, kStopFirstTries);
  // The estimation's pass (with the JOG word) runs between the page's commands, on its queue.
  m_session->UsePoller(m_work.Poller([this](int reason) { m_stops->PollEnded(reason); }));
  m_session->Open();
  m_session->maxSpeed = 400;

  auto* top = new QVBoxLayout(this);
  auto* set = new QGroupBox(U("惯量推定设置"), this);
  auto* g = new QGridLayout(set);
  g->addWidget(new QLabel(U("惯量推定模式："), set), 0, 0);
  auto* mode = Add(IDC_MODE, new QComboBox(set));
  for (const std::string& m : variant.modes) mode->addItem(QString::fromStdString(m));
  mode->setCurrentIndex(2);
  g->addWidget(mode, 0, 1, 1, 2);
  g->addWidget(new QLabel(U("惯量推定时最大速度[100, 1000]"), set), 1, 0);
  g->addWidget(Add(IDC_SPEED, new QLineEdit(set)), 1, 1);
  g->addWidget(new QLabel(U("mm/s"), set), 1, 2);
  g->addWidget(new QLabel(U("惯量推定时加速时间[20, 800]"), set), 2, 0);
  g->addWidget(Add(IDC_ACC, new QLineEdit(set)), 2, 1);
  g->addWidget(new QLabel(U("ms"), set), 2, 2);
  top->addWidget(set);

  auto* run = new QHBoxLayout;
  auto* enable = Add(IDC_ENABLE, new QPushButton(U("使能ON"), this));
  run->addWidget(enable);
  auto* rev = Add(IDC_REVERSE, new CJOGButton(this, IDC_REVERSE));
  rev->setText(U("长按反向"));
  rev->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  auto* fwd = Add(IDC_FORWARD, new CJOGButton(this, IDC_FORWARD));
  fwd->setText(U("长按正向"));
  fwd->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  run->addWidget(rev);
  run->addWidget(fwd);
  top->addLayout(run);
  auto* result = new QHBoxLayout;
  result->addWidget(new QLabel(U("推定惯量比"), this));
  result->addWidget(Add(IDC_RATIO, new QLineEdit(this)));
  result->addWidget(Add(IDC_DOWNLOAD, new QPushButton(U("下载至主从轴"), this)));
  top->addLayout(result);
  top->addWidget(new QLabel(U("提示：数值变动较小时，推定成功。"), this));
  top->addStretch();

  connect(enable, &QPushButton::clicked, this, &CGantryIntertiaSettingChildDlg::OnEnable);
  connect(ControlAs<QPushButton>(IDC_DOWNLOAD), &QPushButton::clicked, this, &CGantryIntertiaSettingChildDlg::OnDownload);
  const auto jog = [this](unsigned wParam) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    // On the page's command queue, in order: a release is never overtaken.
    // The pass writes the JOG word; the release writes it back to rest.
    InertiaSession* s = m_session.get();
    if ((wParam >> 16) == CJOGButton::kPressed) m_work.Press([s, id] { s->Press(id == IDC_FORWARD ? 1 : 2); });
    else m_stops->Release();
  };
  connect(fwd, &CJOGButton::Command, this, jog);
  connect(rev, &CJOGButton::Command, this, jog);
  Refresh();
}

CGantryIntertiaSettingChildDlg::~CGantryIntertiaSettingChildDlg() {
  m_work.Stop();
  m_session->StopWorker();
  m_work.Close(m_session->CloseWrites());  // after the page, on the queue
}

bool CGantryIntertiaSettingChildDlg::ReadControls() {
  int64_t speed = 0, acc = 0;
  double ratio = 0;
  if (!IntegerOf(IDC_SPEED, speed) || !IntegerOf(IDC_ACC, acc) || !NumberOf(IDC_RATIO, ratio)) return false;
  m_session->mode = ControlAs<QComboBox>(IDC_MODE)->currentIndex();
  m_session->maxSpeed = speed;
  m_session->acceleration = acc;
  m_session->ratio = ratio;
  return true;
}

void CGantryIntertiaSettingChildDlg::Refresh() {
  const bool on = m_session->servoOn;
  SetText(IDC_SPEED, QString::number(m_session->maxSpeed));
  SetText(IDC_ACC, QString::number(m_session->acceleration));
  SetText(IDC_RATIO, QString::number(m_session->ratio.load(), 'f', 2));
  auto* b = ControlAs<QPushButton>(IDC_ENABLE);
  b->setText(on ? U("使能OFF") : U("使能ON"));
  b->setIcon(style()->standardIcon(on ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton));
  SetEnabled(IDC_RATIO, !on);
  for (int id : {IDC_FORWARD, IDC_REVERSE}) SetEnabled(id, on);
  for (int id : {IDC_SPEED, IDC_ACC, IDC_MODE}) SetEnabled(id, !on);
}

void CGantryIntertiaSettingChildDlg::OnEnable() {
  // The switch-off also while other work of the page is waited for.
  // The pass ends now; the servo-off write goes out also when the page goes
  // meanwhile, and the button comes back after its first tries.
  if (m_session->servoOn) {
    SetEnabled(IDC_ENABLE, false);
    m_stops->ServoOff([this] {
      SetEnabled(IDC_ENABLE, true);
      Refresh();
    });
    return;
  }
  // A second click while the servo-on is queued does nothing; the button
  // comes back with its outcome.
  if (m_servoAsked || !ReadControls()) return;
  m_servoAsked = true;
  m_stops->SwitchingOn();
  SetEnabled(IDC_ENABLE, false);
  m_work.RunDrive([s = m_session.get()] { s->Servo(); },
                  [this] {
                    m_servoAsked = false;
                    SetEnabled(IDC_ENABLE, true);
                    Refresh();
                  });
}

void CGantryIntertiaSettingChildDlg::OnDownload() {
  if (!ReadControls()) return;
  // Goes out whole to both drives in its turn: a switch-off clicked
  // meanwhile follows it instead of cutting it short. The button comes back
  // once it has gone out.
  SetEnabled(IDC_DOWNLOAD, false);
  m_work.RunStop([s = m_session.get()] { s->Download(); }, [this] { SetEnabled(IDC_DOWNLOAD, true); });
}

void CGantryIntertiaSettingChildDlg::OnReport(int msg, int64_t) {
  if (msg == InertiaSession::kRatio) SetText(IDC_RATIO, QString::number(m_session->ratio.load(), 'f', 2));
}
