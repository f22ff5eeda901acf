#include "CETuneDlg.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QThread>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "CAutoTuneParamResultDialog.h"
#include "CTuneLimitSettingDlg.h"
#include "EmergencyStopReach.h"
#include "TypedNumber.h"
#include "CNumberText.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }

ETuneVariant WithTable(ETuneVariant v, const TuneWindowContext& c, std::shared_ptr<CAutoTuneParamResultDialog>& table) {
  if (!c.withResultTable) return v;
  // Its reads are the run's: held with the session, it goes on the window's
  // thread whichever thread lets it go last.
  table = std::shared_ptr<CAutoTuneParamResultDialog>(
      new CAutoTuneParamResultDialog(c.drive, c.tuneIniPath), [](CAutoTuneParamResultDialog* t) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) delete t;
        else QMetaObject::invokeMethod(app, [t] { delete t; }, Qt::QueuedConnection);
      });
  TuneResultTable* t = &table->Table();
  const TuneDrive drive = c.drive;
  v.readBefore = [t, drive] { return t->ReadValuesBefore(drive); };
  v.readAfter = [t, drive] { return t->ReadValuesAfter(drive); };
  return v;
}
// The page's drive reads the status poll's fault text from a copy taken on
// the window's thread before each start.
TuneDrive WithFaultCopy(TuneDrive d, const std::shared_ptr<std::string>& copy) {
  d.currentFault = [copy] { return *copy; };
  return d;
}
}  // namespace

CETuneDlg::CETuneDlg(const TuneWindowContext& c, QWidget* parent)
    : QWidget(parent),
      CDriveWindow(this),
      m_context(c),
      m_faultCopy(std::make_shared<std::string>()),
      m_sessionHold(std::make_shared<ETuneSession>(WithFaultCopy(c.drive, m_faultCopy), m_work.Prompts(), m_work.Post([this](int m, int64_t w, int64_t l) { OnReport(m, w, l); }),
                WithTable(c.etune, c, m_result))),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  m_work.Hold(m_result);
  auto* top = new QVBoxLayout(this);
  auto* row1 = new QHBoxLayout;
  auto* sceneBox = new QGroupBox(U("场景设定"), this);
  auto* sl = new QVBoxLayout(sceneBox);
  m_scenes = new QButtonGroup(this);
  const char* sceneTexts[] = {"点到点定位应用(P2P)", "轨迹插补应用"};
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(U(sceneTexts[i]), sceneBox);
    m_scenes->addButton(r, i);
    sl->addWidget(r);
    m_settings << r;
  }
  row1->addWidget(sceneBox);
  auto* levelBox = new QGroupBox(U("响应等级设定"), this);
  auto* ll = new QHBoxLayout(levelBox);
  m_levels = new QButtonGroup(this);
  const char* levelTexts[] = {"高", "中", "低"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(U(levelTexts[i]), levelBox);
    m_levels->addButton(r, i);
    ll->addWidget(r);
    m_settings << r;
  }
  row1->addWidget(levelBox);
  top->addLayout(row1);

  auto* step1 = new QGroupBox(U("Step1 极限位置设定"), this);
  auto* g1 = new QGridLayout(step1);
  m_limits = new QPushButton(U("极限位置设定"), step1);
  g1->addWidget(m_limits, 0, 0, 2, 1);
  m_settings << m_limits;
  g1->addWidget(new QLabel(U("正极限位置"), step1), 0, 1);
  m_positive = new QLineEdit(step1);
  m_positive->setReadOnly(true);
  g1->addWidget(m_positive, 0, 2);
  g1->addWidget(new QLabel(U("反极限位置"), step1), 1, 1);
  m_negative = new QLineEdit(step1);
  m_negative->setReadOnly(true);
  g1->addWidget(m_negative, 1, 2);
  g1->addWidget(new QLabel(U("当前位置"), step1), 0, 3);
  m_position = new QLineEdit(step1);
  m_position->setReadOnly(true);
  g1->addWidget(m_position, 0, 4);
  top->addWidget(step1);

  auto* step2 = new QGroupBox(U("Step2 曲线参数设定"), this);
  auto* g2 = new QGridLayout(step2);
  g2->addWidget(new QLabel(U("运行速度"), step2), 0, 0);
  m_speed = new QLineEdit(step2);
  g2->addWidget(m_speed, 0, 1);
  m_speedRange = new QLabel(step2);
  g2->addWidget(m_speedRange, 0, 2);
  g2->addWidget(new QLabel(U("加减速时间"), step2), 1, 0);
  m_acc = new QLineEdit(step2);
  g2->addWidget(m_acc, 1, 1);
  m_accRange = new QLabel(step2);
  g2->addWidget(m_accRange, 1, 2);
  m_settings << m_speed << m_acc;
  top->addWidget(step2);

  auto* fine = new QGroupBox(U("响应系数微调(%) [50, 100]"), this);
  auto* fl = new QHBoxLayout(fine);
  m_minus = new QPushButton(U("-"), fine);
  m_slider = new QSlider(Qt::Horizontal, fine);
  m_slider->setRange(50, 100);
  m_slider->setTickInterval(5);
  m_slider->setTickPosition(QSlider::TicksBelow);
  m_plus = new QPushButton(U("+"), fine);
  m_fine = new QLineEdit(fine);
  m_fine->setMaximumWidth(60);
  m_setFine = new QPushButton(U("设定"), fine);
  for (QWidget* w : {static_cast<QWidget*>(m_minus), static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_plus),
                     static_cast<QWidget*>(m_fine), static_cast<QWidget*>(m_setFine)}) {
    fl->addWidget(w);
    m_fineGroup << w;
  }
  top->addWidget(fine);

  auto* run = new QHBoxLayout;
  m_start = new QPushButton(U("开始"), this);
  m_progress = new QProgressBar(this);
  m_progress->setRange(0, 100);
  m_busy = new QLabel(U("调整中…"), this);
  run->addWidget(m_start);
  run->addWidget(m_progress, 1);
  run->addWidget(m_busy);
  top->addLayout(run);
  m_done = new QLabel(U("调整完成，点击完成按钮后增益参数生效！"), this);
  top->addWidget(m_done);
  top->addWidget(new QLabel(U("注：调整完成时，可通过调整微调系数继续调整增益"), this));
  top->addStretch(1);

  connect(m_scenes, &QButtonGroup::idClicked, this, [this](int id) { m_session.scene = id; });
  connect(m_levels, &QButtonGroup::idClicked, this, [this](int id) { m_session.responseLevel = id; });
  connect(m_limits, &QPushButton::clicked, this, &CETuneDlg::OnTravelLimits);
  connect(m_start, &QPushButton::clicked, this, &CETuneDlg::OnStartStop);
  connect(m_setFine, &QPushButton::clicked, this, &CETuneDlg::OnSetFineFactor);
  connect(m_minus, &QPushButton::clicked, this, [this] {
    if (m_session.fineFactor > 50) --m_session.fineFactor;
    Refresh();
  });
  connect(m_plus, &QPushButton::clicked, this, [this] {
    if (m_session.fineFactor < 100) ++m_session.fineFactor;
    Refresh();
  });
  connect(m_slider, &QSlider::sliderMoved, this, [this](int v) {
    m_session.fineFactor = v;
    Refresh();
  });
  connect(m_speed, &QLineEdit::editingFinished, this, [this] {
    ReadControls(false);  // a text that is no number shows the last value again
    m_session.UpdateAccLimit();
    Refresh();
  });

  Refresh();
  // The position poll, and a run's progress poll, between the page's commands on its queue.
  m_session.UsePoller(m_work.Poller());
  // The page shows the drive's speed limit and fine factor once read.
  m_work.Open([s = &m_session] { s->Open(); },
              [this] {
                m_speedRange->setText(SpeedRangeText(m_context.drive.linear, m_session.speedLimit));
                Refresh();
              });
}

CETuneDlg::~CETuneDlg() {
  m_work.Stop();
  m_session.StopPolls();
  m_work.Close(m_session.CloseWrites());  // after the window, on the queue
}

bool CETuneDlg::ReadControls(bool tell) {
  int64_t speed = 0, acceleration = 0;
  int fine = 0;
  QLineEdit* bad = !typednum::Integer(m_speed->text(), &speed) ? m_speed
                   : !typednum::Integer(m_acc->text(), &acceleration) ? m_acc
                   : !typednum::Int32(m_fine->text(), &fine) ? m_fine
                                                              : nullptr;
  if (bad) return RefuseField(bad, tell, m_work.Prompts(), numtext::kNotAnIntegerText);
  m_session.speed = speed;
  m_session.acceleration = acceleration;
  m_session.fineFactor = fine;
  return true;
}

void CETuneDlg::Refresh() {
  const int state = m_session.state;
  // The radios show the values the run will send.
  if (QAbstractButton* b = m_scenes->button(m_session.scene)) b->setChecked(true);
  if (QAbstractButton* b = m_levels->button(m_session.responseLevel)) b->setChecked(true);
  m_speed->setText(QString::number(m_session.speed));
  m_acc->setText(QString::number(m_session.acceleration));
  m_accRange->setText(U("ms[0, %1]").arg(m_session.accLimit));
  m_positive->setText(QString::number(m_session.positiveLimit));
  m_negative->setText(QString::number(m_session.negativeLimit));
  m_position->setText(QString::number(m_session.currentPosition));
  m_fine->setText(QString::number(m_session.fineFactor));
  m_slider->setValue(m_session.fineFactor);
  m_progress->setValue(m_session.progress);
  m_start->setText(state == 0 ? U("开始") : state == 1 ? U("中止") : U("完成"));
  m_done->setVisible(state == 2);
  m_busy->setVisible(state == 1);
  for (QWidget* w : m_fineGroup) w->setEnabled(state == 2);
  for (QWidget* w : m_settings) w->setEnabled(state == 0);
}

void CETuneDlg::OnStartStop() {
  const int before = m_session.state;
  if (before == 0) {
    if (!ReadControls(true)) return;
    *m_faultCopy = m_context.drive.currentFault ? m_context.drive.currentFault() : std::string();
  }
  const auto shown = [this, before] {
    Refresh();
    if (before == 2 && m_result) {
      m_result->OnGroupSelected();
      m_result->show();
    }
  };
  if (before == 0) {
    // The button comes back with the start's outcome: a second click while
    // the start is queued is not taken for an abort.
    m_start->setEnabled(false);
    m_work.RunDrive([s = &m_session] { s->StartStop(); },
                    [this, shown] {
                      m_start->setEnabled(true);
                      shown();
                    });
    return;
  }
  // The abort (or the end of a finished run) is never refused: it goes out
  // after the work running, which it tells to quit, and also when the page
  // goes meanwhile. The button comes back once it has gone out.
  m_start->setEnabled(false);
  const auto back = [this, shown] {
    m_start->setEnabled(true);
    shown();
  };
  std::function<bool(int)> writes = m_session.EndRunWrites();
  const auto after = [s = &m_session, before] { s->AfterEndRun(before); };
  // The abort ends confirmed by the drive, or told as a lost link (and owed
  // until the drive takes it).
  if (before == 1)
    m_work.RunOwedWrites(std::move(writes), after, [this] { m_work.Prompts().message("通信已断开"); }, back);
  else m_work.RunStopWrites([writes = std::move(writes)] { writes(10); }, after, back);
}

void CETuneDlg::OnSetFineFactor() {
  int fine = 0;
  if (!typednum::Int32(m_fine->text(), &fine) || fine < 50 || fine > 100) {
    m_work.Prompts().message("请输入50到100之间的整数。");
    m_fine->setFocus();
    return;
  }
  m_session.fineFactor = fine;
  m_setFine->setEnabled(false);
  m_work.RunDrive([s = &m_session] { s->SetFineFactor(); }, [this] { Refresh(); });
}

void CETuneDlg::OnTravelLimits() {
  if (m_context.drive.jogActive()) {
    m_work.Prompts().message("请先关闭位置jog界面后，再进行此操作！");
    return;
  }
  CTuneLimitSettingDlg dialog(m_context, this);
  if (estopreach::Exec(dialog) == QDialog::Accepted) {
    m_session.positiveLimit = dialog.PositiveLimit();
    m_session.negativeLimit = dialog.NegativeLimit();
  }
  Refresh();
}

void CETuneDlg::OnReport(int msg, int64_t w, int64_t) {
  if (msg == ETuneSession::kPosition) {
    m_session.OnPosition(w);
    m_position->setText(QString::number(w));
    return;
  }
  if (msg == ETuneSession::kProgress) {
    m_session.OnProgress(static_cast<int>(w));
  } else if (msg == ETuneSession::kStopped) {
    if (w == 3) return OnLinkLost();
    m_work.RunDrive([s = &m_session, w] { s->OnStopped(static_cast<int>(w)); }, [this] { Refresh(); });
    return;
  }
  Refresh();
}

void CETuneDlg::OnLinkLost() {
  // A run ended meanwhile (aborted, accepted) has its own stop.
  if (m_session.state == 0) return;
  // The abort goes out first, owed until the drive takes it; the message
  // follows its request as it leaves, not a silent drive's time-outs.
  PostOwedThenTell(m_session.LinkLost(), [this] {
    m_work.Prompts().message(ETuneSession::StoppedText(3));
    Refresh();
  }, 1);
  Refresh();
}
