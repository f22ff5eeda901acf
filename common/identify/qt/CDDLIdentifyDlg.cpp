#include "CDDLIdentifyDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "EmergencyStopReach.h"
#include "PageKeys.h"
#include "CDDLHallIdentifyDlg.h"
#include "CUVWIdentifyDlg.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CDDLIdentifyDlg::CDDLIdentifyDlg(const IdentifyWindowContext& c, QWidget* parent)
    : QWidget(parent),
      CDriveWindow(this),
      m_context(c),
      m_sessionHold(std::make_shared<DirectPoleSession>(c.drive, m_work.Prompts(),
                m_work.Post([this](int m, int64_t w, int64_t l) { OnReport(m, w, l); }), c.pole)),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  m_session.UsePoller(m_work.Poller());  // the watches between the window's commands
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  m_own = new QWidget(this);
  auto* grid = new QGridLayout(m_own);
  grid->addWidget(IdentifyNote(U("重新上电后，请务必进行磁极辨识！"), m_own), 0, 0, 1, 4);
  grid->addWidget(new QLabel(U("磁极辨识方式"), m_own), 1, 0);
  m_methods = new QComboBox(m_own);
  grid->addWidget(m_methods, 1, 1);
  m_start = IdentifyButton(U("开始辨识"), m_own);
  grid->addWidget(m_start, 1, 2);
  m_busy = new CBusyAnimation(m_own);
  grid->addWidget(m_busy, 1, 3);
  if (!c.hallInsidePoleStep) {
    m_hallBox = new QCheckBox(U("装有霍尔"), m_own);
    m_hallButton = IdentifyButton(U("霍尔辨识>>"), m_own);
    m_hallButton->hide();
    grid->addWidget(m_hallBox, 2, 0);
    grid->addWidget(m_hallButton, 2, 2);
    connect(m_hallBox, &QCheckBox::toggled, m_hallButton, &QWidget::setVisible);
    connect(m_hallButton, &QPushButton::clicked, this, &CDDLIdentifyDlg::OnHall);
  }
  grid->setColumnStretch(1, 1);
  top->addWidget(m_own);
  connect(m_start, &QPushButton::clicked, this, &CDDLIdentifyDlg::OnStart);

  if (c.hallInsidePoleStep) {
    // Shown in the step's place once the motor is known to have Hall sensors.
    m_hallPage = new CDDLHallIdentifyDlg(c, this, true);
    top->addWidget(m_hallPage);
    m_hallPage->hide();
  }
  auto hall = std::make_shared<bool>(false);
  m_work.Open(
      [s = &m_session, hall, withHall = m_context.hallInsidePoleStep] {
        s->Open();
        if (withHall) *hall = s->HasHallSensors();
      },
      [this, hall] { ShowOpened(*hall); });
}

void CDDLIdentifyDlg::ShowOpened(bool hall) {
  for (const auto& [value, text] : m_session.methods) m_methods->addItem(QString::fromStdString(text), value);
  m_methods->setCurrentIndex(m_session.selected);
  if (m_hallPage) {
    m_hallPage->setVisible(hall);
    m_own->setVisible(!hall);
  }
}

CDDLIdentifyDlg::~CDDLIdentifyDlg() {
  m_work.Stop();
  m_session.Stop();
}

void CDDLIdentifyDlg::keyPressEvent(QKeyEvent* e) {
  if (!SwallowPageKey(e)) QWidget::keyPressEvent(e);
}

void CDDLIdentifyDlg::OnStart() {
  m_session.selected = m_methods->currentIndex();
  // The button stays off while the start is queued, and for the run.
  m_start->setEnabled(false);
  auto started = std::make_shared<bool>(false);
  m_work.RunDrive([s = &m_session, started] { *started = s->Start(); },
                  [this, started] {
                    if (*started) m_busy->Play(true);
                    else m_start->setEnabled(true);
                  });
}

void CDDLIdentifyDlg::OnHall() {
  CDDLHallIdentifyDlg dlg(m_context, this);
  estopreach::Exec(dlg);
}

void CDDLIdentifyDlg::OnReport(int msg, int64_t w, int64_t) {
  if (msg != identify::kEndReport) return;
  m_work.RunDrive([s = &m_session, w] { s->OnEnd(static_cast<int>(w)); },
                  [this] {
                    m_start->setEnabled(true);
                    m_busy->Play(false);
                  });
}
