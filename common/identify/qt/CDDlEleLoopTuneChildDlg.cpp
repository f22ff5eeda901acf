#include "CDDlEleLoopTuneChildDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "PageKeys.h"
#include "CUVWIdentifyDlg.h"
#include "TypedNumber.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CDDlEleLoopTuneChildDlg::CDDlEleLoopTuneChildDlg(const IdentifyWindowContext& c, QWidget* parent)
    : QWidget(parent),
      CDriveWindow(this),
      m_sessionHold(std::make_shared<CurrentLoopSession>(c.drive, m_work.Prompts(),
                m_work.Post([this](int m, int64_t w, int64_t l) { OnReport(m, w, l); }), c.loop)),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  m_session.UsePoller(m_work.Poller());  // the watches between the window's commands
  auto* row = new QHBoxLayout(this);
  m_gauge = new CIdentifyGauge(0, CurrentLoopSession::kTopLevel, 1, false, this);
  m_gauge->setFixedSize(130, 130);
  row->addWidget(m_gauge, 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  auto* levelRow = new QHBoxLayout;
  levelRow->addWidget(new QLabel(U("响应等级设置："), this));
  m_down = new QPushButton(U("-"), this);
  m_level = new QLineEdit(this);
  m_level->setEnabled(c.loopLevelTyped);
  m_level->setFixedWidth(60);
  m_level->setAlignment(Qt::AlignCenter);
  m_up = new QPushButton(U("+"), this);
  for (QPushButton* b : {m_down, m_up}) b->setFixedWidth(32);
  levelRow->addWidget(m_down);
  levelRow->addWidget(m_level);
  levelRow->addWidget(m_up);
  levelRow->addStretch(1);
  right->addLayout(levelRow);
  auto* runRow = new QHBoxLayout;
  m_start = IdentifyButton(U("电流环调谐"), this);
  m_lamp = new CColorLamp(this);
  m_lamp->hide();
  m_result = new QLabel(this);
  runRow->addWidget(m_start);
  runRow->addWidget(m_lamp);
  runRow->addWidget(m_result);
  runRow->addStretch(1);
  right->addLayout(runRow);
  if (c.loopNote) {
    auto* note = new QLabel(U("电流环调谐前，请正确设置电阻电感值或进行电阻电感辨识，以保证调谐顺利完成。"
                              "电阻电感值设置差异过大可能会导致辨识失败"),
                            this);
    note->setWordWrap(true);
    note->setStyleSheet("color: rgb(255, 0, 0);");
    right->addWidget(note);
  }
  right->addStretch(1);
  row->addLayout(right, 1);

  connect(m_down, &QPushButton::clicked, this, &CDDlEleLoopTuneChildDlg::OnDown);
  connect(m_up, &QPushButton::clicked, this, &CDDlEleLoopTuneChildDlg::OnUp);
  connect(m_start, &QPushButton::clicked, this, &CDDlEleLoopTuneChildDlg::OnStart);
  ShowLevel();
  m_work.Open([s = &m_session] { s->Open(); }, [this] { ShowLevel(); });
}

CDDlEleLoopTuneChildDlg::~CDDlEleLoopTuneChildDlg() {
  m_work.Stop();
  m_session.Close();
}

void CDDlEleLoopTuneChildDlg::keyPressEvent(QKeyEvent* e) {
  if (!SwallowPageKey(e)) QWidget::keyPressEvent(e);
}

void CDDlEleLoopTuneChildDlg::ShowLevel() {
  m_gauge->SetPointer(0, m_session.level);
  m_level->setText(QString::number(m_session.level));
}

void CDDlEleLoopTuneChildDlg::OnDown() {
  m_session.Down();
  ShowLevel();
}

void CDDlEleLoopTuneChildDlg::OnUp() {
  m_session.Up();
  ShowLevel();
}

bool CDDlEleLoopTuneChildDlg::TakeLevel() {
  int64_t typed = 0;
  if (!typednum::Integer(m_level->text(), &typed, 0, CurrentLoopSession::kTopLevel)) {
    // A level the drive cannot take is not sent as 99 - level.
    m_work.Prompts().message("请输入0到99之间的整数。");
    m_level->setFocus();
    m_level->selectAll();
    return false;
  }
  m_session.level = typed;
  ShowLevel();
  return true;
}

void CDDlEleLoopTuneChildDlg::OnStart() {
  if (!TakeLevel()) return;
  // The button stays off while the start is queued, and for the run.
  m_start->setEnabled(false);
  auto started = std::make_shared<bool>(false);
  m_work.RunDrive([s = &m_session, started] { *started = s->Start(); },
                  [this, started] {
                    if (*started) ShowStarted();
                    else m_start->setEnabled(true);
                  });
}

void CDDlEleLoopTuneChildDlg::ShowStarted() {
  m_lamp->SetColours(QColor(255, 140, 0), QColor(255, 69, 0), true);
  m_lamp->SetBlinking(true);
  m_lamp->show();
  m_result->hide();
}

void CDDlEleLoopTuneChildDlg::OnReport(int msg, int64_t w, int64_t) {
  if (msg != identify::kEndReport) return;
  const int outcome = static_cast<int>(w);
  m_work.RunDrive([s = &m_session, outcome] { s->OnEnd(outcome); }, [this, outcome] { ShowEnd(outcome); });
}

void CDDlEleLoopTuneChildDlg::ShowEnd(int outcome) {
  if (outcome == identify::kDone) {
    m_result->show();
    if (m_session.identifiedLevel >= 0) m_result->setText(U("辨识等级：%1").arg(m_session.identifiedLevel));
  }
  m_start->setEnabled(true);
  m_lamp->SetColours(outcome == identify::kDone ? QColor(0, 100, 0) : QColor(139, 0, 0), QColor(), false);
  m_lamp->SetBlinking(false);
}
