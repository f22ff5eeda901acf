#include "CProgressCustomDlg.h"
#include "PageKeys.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CProgressCustomDlg::CProgressCustomDlg(QWidget* parent)
    : QDialog(parent), m_progress(new QProgressBar(this)), m_text(new QLabel(this)) {
  setWindowTitle(QStringLiteral("进度条"));
  setObjectName(QStringLiteral("IDD_%1").arg(IDD));
  // 299 x 50 dialog units of the 9-point dialog font.
  setFixedSize(448, 81);
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
  m_progress->setObjectName(QString::number(IDC_PROGRESS));
  m_text->setObjectName(QString::number(IDC_TEXT));
  m_progress->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  layout->addWidget(m_progress);
}

void CProgressCustomDlg::ShowFollowing() {
  setWindowModality(Qt::NonModal);
  if (m_bClosable) setWindowFlag(Qt::WindowCloseButtonHint, true);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_text->setText(m_strText);
  show();
}

void CProgressCustomDlg::keyPressEvent(QKeyEvent* event) {
  if (!SwallowPageKey(event)) QDialog::keyPressEvent(event);
}

void CProgressCustomDlg::closeEvent(QCloseEvent* event) {
  // The window stays (the caller deletes it); only the close box ends the wait.
  event->ignore();
  if (m_bClosable) done(QDialog::Rejected);
}

void CProgressCustomDlg::done(int) {
  hide();
  if (m_onClosed) m_onClosed();
}
