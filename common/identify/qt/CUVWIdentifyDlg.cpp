#include "CUVWIdentifyDlg.h"
#include "PageKeys.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

QWidget* IdentifyNote(const QString& text, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(w);
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
  row->addWidget(icon);
  auto* label = new QLabel(text, w);
  label->setWordWrap(true);
  row->addWidget(label, 1);
  return w;
}

QPushButton* IdentifyButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  const QFontMetrics fm(button->font());
  button->setMinimumWidth(std::max(button->sizeHint().width(), fm.horizontalAdvance(text) + 2 * fm.height()));
  return button;
}

CUVWIdentifyDlg::CUVWIdentifyDlg(const IdentifyWindowContext& c, QWidget* parent)
    : QWidget(parent),
      CDriveWindow(this),
      m_sessionHold(std::make_shared<PhaseOrderSession>(c.drive, m_work.Prompts(),
                m_work.Post([this](int m, int64_t w, int64_t l) { OnReport(m, w, l); }), c.phase)),
      m_session(*m_sessionHold) {
  m_work.Hold(m_sessionHold);
  m_session.UsePoller(m_work.Poller());  // the watches between the window's commands
  auto* row = new QHBoxLayout(this);
  row->addWidget(IdentifyNote(U("初次安装，请务必先进行相序辨识！"), this), 1);
  m_state = new QLabel(this);
  row->addWidget(m_state);
  m_start = IdentifyButton(U("UVW相序辨识"), this);
  row->addWidget(m_start);
  connect(m_start, &QPushButton::clicked, this, &CUVWIdentifyDlg::OnStart);
  m_state->setVisible(c.phase.stateText);
  m_work.Open([s = &m_session] { s->RefreshStateText(); },
              [this] { m_state->setText(QString::fromStdString(m_session.stateText)); });
}

CUVWIdentifyDlg::~CUVWIdentifyDlg() {
  m_work.Stop();
  m_session.Stop();
}

void CUVWIdentifyDlg::keyPressEvent(QKeyEvent* e) {
  if (!SwallowPageKey(e)) QWidget::keyPressEvent(e);
}

void CUVWIdentifyDlg::OnStart() {
  // The button stays off while the start is queued, and for the run.
  m_start->setEnabled(false);
  auto started = std::make_shared<bool>(false);
  m_work.RunDrive([s = &m_session, started] { *started = s->Start(); },
                  [this, started] {
                    if (!*started) m_start->setEnabled(true);
                  });
}

void CUVWIdentifyDlg::OnReport(int msg, int64_t w, int64_t) {
  if (msg != identify::kEndReport) return;
  m_work.RunDrive([s = &m_session, w] { s->OnEnd(static_cast<int>(w)); },
                  [this] {
                    m_state->setText(QString::fromStdString(m_session.stateText));
                    m_start->setEnabled(true);
                  });
}
