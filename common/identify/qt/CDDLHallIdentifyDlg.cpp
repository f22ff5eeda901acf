#include "CDDLHallIdentifyDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CUVWIdentifyDlg.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CDDLHallIdentifyDlg::CDDLHallIdentifyDlg(const IdentifyWindowContext& c, QWidget* parent, bool page)
    : QDialog(parent),
      CDriveWindow(this),
      m_sessionHold(std::make_shared<HallSession>(c.drive, m_work.Prompts(),
                m_work.Post([this](int m, int64_t w, int64_t l) { OnReport(m, w, l); }), c.hall)),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  m_session.UsePoller(m_work.Poller());  // the watches between the window's commands
  setWindowTitle(U("霍尔辨识"));
  if (page) setWindowFlags(Qt::Widget);  // a page inside its host, not a window
  auto* row = new QHBoxLayout(this);
  m_gauge = new CIdentifyGauge(0, 360, 2, true, this);
  m_gauge->setFixedSize(150, 150);
  m_gauge->SetPointerStyle(1, 0.3, QColor(0, 128, 0));
  row->addWidget(m_gauge, 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  auto* signals_ = new QHBoxLayout;
  const char* names[] = {"U:", "V:", "W:"};
  for (int i = 0; i < 3; ++i) {
    signals_->addWidget(new QLabel(U(names[i]), this));
    m_signal[i] = new QLineEdit(this);
    m_signal[i]->setEnabled(false);
    m_signal[i]->setFixedWidth(40);
    m_signal[i]->setAlignment(Qt::AlignCenter);
    signals_->addWidget(m_signal[i]);
  }
  m_reversed = new QCheckBox(U("UVW反向"), this);
  signals_->addWidget(m_reversed);
  signals_->addStretch(1);
  right->addLayout(signals_);
  m_warning = new QLabel(U("霍尔异常:请检查霍尔接线"), this);
  m_warning->setStyleSheet("color: rgb(255, 0, 0);");
  m_warning->hide();
  right->addWidget(m_warning);
  right->addWidget(IdentifyNote(U("初次安装，请务必进行霍尔辨识！"), this));
  auto* startRow = new QHBoxLayout;
  if (c.hall.modeFromList) {
    startRow->addWidget(new QLabel(U("辨识模式"), this));
    m_mode = new QComboBox(this);
    startRow->addWidget(m_mode, 1);
  } else {
    startRow->addStretch(1);
  }
  m_start = IdentifyButton(U("霍尔辨识"), this);
  startRow->addWidget(m_start);
  right->addLayout(startRow);
  right->addStretch(1);
  row->addLayout(right, 1);

  connect(m_start, &QPushButton::clicked, this, &CDDLHallIdentifyDlg::OnStart);
  connect(m_reversed, &QCheckBox::toggled, this, [this](bool on) { m_session.reversed = on; });
  if (m_mode) {
    m_session.Open();
    for (const auto& [value, text] : m_session.modes) m_mode->addItem(QString::fromStdString(text), value);
    m_mode->setCurrentIndex(m_session.selected);
  }
  ShowHallWord(0);
}

CDDLHallIdentifyDlg::~CDDLHallIdentifyDlg() {
  m_work.Stop();
  m_session.StopWorkers();
  m_work.Close(m_session.CloseWrites());  // after the window, on the queue
}

void CDDLHallIdentifyDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  m_session.StartDisplay();
}

void CDDLHallIdentifyDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  if (e->key() == Qt::Key_Escape && !isWindow()) return;  // a page never closes
  QDialog::keyPressEvent(e);
}

void CDDLHallIdentifyDlg::ShowHallWord(uint32_t word) {
  m_word = word;
  const HallState s = m_session.Decode(word);
  m_signal[0]->setText(QString::number(s.u));
  m_signal[1]->setText(QString::number(s.v));
  m_signal[2]->setText(QString::number(s.w));
  m_gauge->SetPointer(1, s.angle);
  m_warning->setVisible(s.invalid);
}

void CDDLHallIdentifyDlg::OnStart() {
  if (m_mode) m_session.selected = m_mode->currentIndex();
  // The button stays off while the start is queued, and for the run.
  m_start->setEnabled(false);
  auto started = std::make_shared<bool>(false);
  m_work.RunDrive([s = &m_session, started] { *started = s->Start(); },
                  [this, started] {
                    if (!*started) m_start->setEnabled(true);
                  });
}

void CDDLHallIdentifyDlg::OnReport(int msg, int64_t w, int64_t) {
  if (msg == HallSession::kHallWord) {
    ShowHallWord(static_cast<uint32_t>(w));
  } else if (msg == HallSession::kAngle) {
    m_gauge->SetPointer(0, static_cast<double>(static_cast<uint32_t>(w)));
  } else if (msg == HallSession::kEnd) {
    m_work.RunDrive([s = &m_session, w] { s->OnEnd(static_cast<int>(w)); }, [this] { m_start->setEnabled(true); });
  }
}
