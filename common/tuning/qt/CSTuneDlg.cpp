#include "CSTuneDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CSTuneDlg::CSTuneDlg(const TuneWindowContext& c, QWidget* parent)
    : QWidget(parent),
      CDriveWindow(this),
      m_openJog(c.openPositionJog),
      m_sessionHold(std::make_shared<STuneSession>(c.drive, m_work.Prompts(), m_work.Post([this](int m, int64_t w, int64_t) {
                  if (m == STuneSession::kLevel) {
                    m_session.OnLevel(static_cast<int>(w));
                    m_realTime->setText(QString::number(w));
                  }
                }), c.stune)),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  auto* top = new QVBoxLayout(this);
  auto* step1 = new QGroupBox(U("Step1 场景设定"), this);
  auto* s1 = new QHBoxLayout(step1);
  m_p2p = new QRadioButton(U("点到点定位应用(P2P)"), step1);
  m_interp = new QRadioButton(U("轨迹插补应用"), step1);
  auto* scenes = new QButtonGroup(this);
  scenes->addButton(m_p2p, 0);
  scenes->addButton(m_interp, 1);
  s1->addWidget(m_p2p);
  s1->addWidget(m_interp);
  top->addWidget(step1);
  auto* step2 = new QGroupBox(U("Step2 运行设定"), this);
  auto* s2 = new QHBoxLayout(step2);
  m_local = new QRadioButton(U("本地指令"), step2);
  m_host = new QRadioButton(U("上位机指令"), step2);
  m_jog = new QPushButton(U("位置JOG"), step2);
  s2->addWidget(m_local);
  s2->addWidget(m_jog);
  s2->addWidget(m_host);
  top->addWidget(step2);
  auto* step3 = new QGroupBox(U("Step3 响应等级设定"), this);
  auto* s3 = new QHBoxLayout(step3);
  m_minus = new QPushButton(U("-"), step3);
  m_slider = new QSlider(Qt::Horizontal, step3);
  m_slider->setRange(0, 40);
  m_slider->setTickInterval(4);
  m_slider->setTickPosition(QSlider::TicksBelow);
  m_plus = new QPushButton(U("+"), step3);
  m_level = new QLineEdit(step3);
  m_level->setMaximumWidth(60);
  m_set = new QPushButton(U("设定"), step3);
  for (QWidget* w : {static_cast<QWidget*>(m_minus), static_cast<QWidget*>(m_slider),
                     static_cast<QWidget*>(m_plus), static_cast<QWidget*>(m_level), static_cast<QWidget*>(m_set)})
    s3->addWidget(w);
  top->addWidget(step3);
  auto* result = new QGroupBox(U("调整结果"), this);
  auto* r = new QHBoxLayout(result);
  r->addWidget(new QLabel(U("实时响应等级"), result));
  m_realTime = new QLineEdit(result);
  m_realTime->setReadOnly(true);
  r->addWidget(m_realTime);
  m_finish = new QPushButton(U("完成"), result);
  r->addWidget(m_finish);
  top->addWidget(result);
  auto* note = new QLabel(U("注：响应等级不再变化，且电机没有共振声音时，标识调整完成，请点击完成按钮结束调整；"), this);
  note->setWordWrap(true);
  top->addWidget(note);
  top->addStretch(1);

  connect(scenes, &QButtonGroup::idClicked, this, &CSTuneDlg::OnSceneSelected);
  connect(m_local, &QRadioButton::toggled, this, [this] { Refresh(); });
  connect(m_jog, &QPushButton::clicked, this, [this] {
    if (m_openJog) m_openJog();
  });
  connect(m_minus, &QPushButton::clicked, this, [this] {
    m_session.Step(-1);
    Refresh();
  });
  connect(m_plus, &QPushButton::clicked, this, [this] {
    m_session.Step(1);
    Refresh();
  });
  connect(m_slider, &QSlider::sliderMoved, this, [this](int v) {
    m_session.level = v;
    Refresh();
  });
  connect(m_set, &QPushButton::clicked, this, &CSTuneDlg::OnSetLevel);
  connect(m_finish, &QPushButton::clicked, this, &CSTuneDlg::OnFinish);

  m_local->setChecked(true);
  Refresh();
  // The level poll runs between the page's commands, on its queue; the scene
  // and level the drive holds show once read.
  m_session.UsePoller(m_work.Poller());
  m_work.Open([s = &m_session] { s->Open(); }, [this] { Refresh(); });
}

CSTuneDlg::~CSTuneDlg() {
  m_work.Stop();
  m_session.Close();
}

void CSTuneDlg::Refresh() {
  m_p2p->setAutoExclusive(false);
  m_interp->setAutoExclusive(false);
  m_p2p->setChecked(m_session.scene == 0);
  m_interp->setChecked(m_session.scene == 1);
  m_p2p->setAutoExclusive(true);
  m_interp->setAutoExclusive(true);
  m_session.localCommand = m_local->isChecked();
  const bool on = m_session.groupEnabled;
  for (QWidget* w : {static_cast<QWidget*>(m_minus), static_cast<QWidget*>(m_slider),
                     static_cast<QWidget*>(m_plus), static_cast<QWidget*>(m_level), static_cast<QWidget*>(m_set),
                     static_cast<QWidget*>(m_finish), static_cast<QWidget*>(m_local), static_cast<QWidget*>(m_host)})
    w->setEnabled(on);
  m_jog->setEnabled(on && m_local->isChecked());
  m_slider->setValue(m_session.level);
  m_level->setText(QString::number(m_session.level));
  m_realTime->setText(QString::number(m_session.realTimeLevel));
}

void CSTuneDlg::OnSceneSelected(int scene) {
  m_work.RunDrive([s = &m_session, scene] { s->SelectScene(scene); }, [this] { Refresh(); });
}

void CSTuneDlg::OnSetLevel() {
  int64_t level = 0;
  if (!typednum::Integer(m_level->text(), &level, 0, 40)) {
    m_work.Prompts().message("请输入0到40之间的整数。");
    m_level->setFocus();
    return;
  }
  m_session.level = static_cast<int>(level);
  m_set->setEnabled(false);  // back with the completion's refresh
  m_work.RunDrive([s = &m_session] { s->SetLevel(); }, [this] { Refresh(); });
}

void CSTuneDlg::OnFinish() {
  m_finish->setEnabled(false);  // back with the completion's refresh
  m_work.RunDrive([s = &m_session] { s->Finish(); }, [this] { Refresh(); });
}
