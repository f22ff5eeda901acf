#include "CParamTransferDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <memory>

#include "CInterfaceModbusRtu.h"
#include "CMyProgressCtrl.h"
#include "CParamTarget.h"
#include "EmergencyStopReach.h"
#include "TranslateDialog.h"

CParamTransferDlg::CParamTransferDlg(CParamTarget& sys, QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_sys(sys) {}

// Gone before its transfer ended: the transfer stops before its next
// parameter on the queue, which outlives the dialog; nothing waits here.
CParamTransferDlg::~CParamTransferDlg() {
  if (m_started && !m_finished) Commands().Interrupt();
}

void CParamTransferDlg::Build(const QSize& size, int progressId) {
  resize(size);
  m_failures = new QListWidget(this);
  m_failures->setSortingEnabled(true);
  // A reason longer than the widest window there is room for wraps, so every
  // line reads whole without scrolling.
  m_failures->setWordWrap(true);
  m_failures->setTextElideMode(Qt::ElideNone);
  m_failures->setResizeMode(QListView::Adjust);
  m_failures->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  SetControlId(m_failures, 1088);
  m_progress = new CMyProgressCtrl(this);
  SetControlId(m_progress, progressId);
  m_baseSize = size;
  Place();
}

// The list and the bar keep their share of the window at any size.
void CParamTransferDlg::Place() {
  if (m_failures == nullptr) return;
  const int w = width(), h = height();
  m_failures->setGeometry(3, 4, w - 6, h * 78 / 100);
  m_progress->setGeometry(3, h * 82 / 100, w - 6, h * 12 / 100);
}

void CParamTransferDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Place();
}

// Failures to read: the window widens (and grows taller) to show the
// reasons whole, within the screen it is on, keeping its centre.
void CParamTransferDlg::FitFailures() {
  if (m_failures->count() == 0) return;
  const QFontMetrics fm = m_failures->fontMetrics();
  int widest = 0;
  for (int i = 0; i < m_failures->count(); ++i)
    widest = std::max(widest, fm.horizontalAdvance(m_failures->item(i)->text()));
  const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
  const int chrome = 6 + 2 * m_failures->frameWidth() + m_failures->verticalScrollBar()->sizeHint().width() + 16;
  const int w = std::clamp(widest + chrome, m_baseSize.width(), std::max(m_baseSize.width(), room.width() - 40));
  const int lines = std::min(m_failures->count(), 12);
  const int listHeight = lines * (fm.lineSpacing() + 4) * (widest + chrome > w ? 2 : 1) + 2 * m_failures->frameWidth() + 8;
  const int h = std::clamp(listHeight * 100 / 78, m_baseSize.height(), std::max(m_baseSize.height(), room.height() - 80));
  if (w == width() && h == height()) return;
  const QPoint centre = frameGeometry().center();
  resize(w, h);
  QRect r = frameGeometry();  // a window is moved by its frame
  r.moveCenter(centre);
  r.moveLeft(std::clamp(r.left(), room.left(), std::max(room.left(), room.right() - r.width())));
  r.moveTop(std::clamp(r.top(), room.top(), std::max(room.top(), room.bottom() - r.height())));
  move(r.topLeft());
}

void CParamTransferDlg::Begin() {
  if (m_started) return;
  m_started = true;
  // Range 0 .. number of records, with a 16-bit upper bound.
  m_progress->setRange(0, static_cast<int>(std::min<size_t>(m_records.size(), 0xFFFF)));
  m_progress->setValue(0);
  m_failures->clear();
  estopreach::ShowModal(*this);
  auto result = std::make_shared<paramtransfer::Result>();
  RunDrive(
      [this, transfer = MakeTransfer(), sys = &m_sys, result](const Context& ctx) {
        // The worker hands the progress and the failures to the dialog's
        // thread; the reports find the dialog only while it exists.
        paramtransfer::Callbacks cb;
        cb.progress = [this, &ctx](int position) { ctx.Report([this, position] { m_progress->setValue(position); }); };
        cb.failed = [this, &ctx, sys](const CDBPARAMETER& record) {
          // The reason, where the drive access knows it, is asked on this
          // thread right after the failed request.
          CInterfaceModbusRtu* drive = sys->GetDriveAccess();
          const std::string why =
              drive != nullptr && (record.Width == 16 || record.Width == 32) ? drive->GetLastErrorText() : std::string();
          ctx.Report([this, record, why] {
            QString line = FailureText(record);
            if (!why.empty()) line += QString::fromUtf8("：") + QString::fromStdString(why);
            m_failures->addItem(line);
          });
        };
        *result = transfer(ctx.Thread(), cb);
      },
      [this, result] {
        m_result = std::move(*result);
        OnTransferDone();
      });
}

void CParamTransferDlg::OnTransferDone() {
  m_finished = true;
  FitFailures();
  m_failures->doItemsLayout();
  // Nothing failed: the dialog closes itself; otherwise it stays open so
  // that the failures can be read.
  if (!m_closed && m_result.Complete()) {
    m_closed = true;
    done(QDialog::Accepted);
  }
  if (parentWidget()) parentWidget()->update();
  EndIfOver();
}

void CParamTransferDlg::EndIfOver() {
  if (!m_finished || !m_closed || m_ended) return;
  m_ended = true;
  emit Ended();
  deleteLater();
}

void CParamTransferDlg::closeEvent(QCloseEvent* event) {
  event->accept();
  if (!m_closed) {
    m_closed = true;
    // The stop: never refused; the transfer ends before its next parameter.
    if (m_started && !m_finished) PostStop({});
    done(QDialog::Rejected);
  }
  EndIfOver();
}

void CParamTransferDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
