#include "CDDLAllIndentifyDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "PageKeys.h"
#include "AppIcons.h"
#include "CDDLIdentifyDlg.h"
#include "CDDlEleLoopTuneChildDlg.h"
#include "CUVWIdentifyDlg.h"
#include "EmergencyStopReach.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }

// One labelled step box of the diagram column.
QLabel* StepBox(const QString& text, QWidget* parent) {
  auto* box = new QLabel(text, parent);
  box->setAlignment(Qt::AlignCenter);
  box->setFixedSize(120, 40);
  box->setStyleSheet("background: rgb(211, 211, 211); color: black; border: 1px solid rgb(150, 150, 150);");
  return box;
}
}  // namespace

CDDLAllIndentifyDlg::CDDLAllIndentifyDlg(const IdentifyWindowContext& c, QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_context(c) {
  setWindowTitle(U("辨识"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* grid = new QGridLayout(this);
  auto step = [&](int row, const char* label, QWidget* (*make)(const IdentifyWindowContext&, QWidget*)) {
    grid->addWidget(StepBox(U(label), this), row, 0, Qt::AlignVCenter);
    auto* group = new QGroupBox(this);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(8, 12, 8, 8);
    QWidget* page = make(c, group);
    inner->addWidget(page);
    grid->addWidget(group, row, 1);
    return page;
  };
  m_phase = static_cast<CUVWIdentifyDlg*>(
      step(0, "Step1 UVW辨识", [](const IdentifyWindowContext& x, QWidget* p) -> QWidget* { return new CUVWIdentifyDlg(x, p); }));
  m_pole = static_cast<CDDLIdentifyDlg*>(
      step(1, "Step2 磁极辨识", [](const IdentifyWindowContext& x, QWidget* p) -> QWidget* { return new CDDLIdentifyDlg(x, p); }));
  m_loop = static_cast<CDDlEleLoopTuneChildDlg*>(step(2, "Step3 电流环调谐", [](const IdentifyWindowContext& x, QWidget* p) -> QWidget* {
    return new CDDlEleLoopTuneChildDlg(x, p);
  }));
  auto* status = new QGroupBox(U("状态信息"), this);
  auto* sr = new QHBoxLayout(status);
  sr->addWidget(new QLabel(U("电气角度"), status));
  m_angle = new QLineEdit(status);
  m_angle->setReadOnly(true);
  sr->addWidget(m_angle);
  sr->addWidget(new QLabel(U("°"), status));
  sr->addSpacing(16);
  sr->addWidget(new QLabel(U("反馈脉冲计数器"), status));
  m_pulses = new QLineEdit(status);
  m_pulses->setReadOnly(true);
  sr->addWidget(m_pulses);
  sr->addWidget(new QLabel(U("P"), status));
  sr->addSpacing(16);
  m_stop = new QPushButton(status);
  m_stop->setIcon(appicons::Icon("emergency-stop"));
  m_stop->setIconSize(QSize(32, 32));
  m_stop->setToolTip(U("急停"));
  estopreach::Mark(m_stop);
  sr->addWidget(m_stop);
  grid->setRowStretch(3, 1);  // extra height below the steps
  grid->addWidget(status, 4, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  connect(m_stop, &QPushButton::clicked, this, &CDDLAllIndentifyDlg::OnStop);

  TunePost post = m_work.Post([this](int m, int64_t w, int64_t) {
    if (m == identify::kValuesReport) m_angle->setText(QString::number(w));
    if (m == identify::kThirdReport) m_pulses->setText(QString::number(w));
  });
  // Its work uses copies only: the window goes without waiting for it.
  m_work.Hold();
  // The live values between the window's commands, on its queue.
  identify::StartStatusWatch(m_work.Poller(), c.drive, post);
}

CDDLAllIndentifyDlg::~CDDLAllIndentifyDlg() { m_work.Stop(); }

void CDDLAllIndentifyDlg::keyPressEvent(QKeyEvent* e) {
  if (!SwallowPageKey(e)) QDialog::keyPressEvent(e);
}

void CDDLAllIndentifyDlg::OnStop() {
  TuneDrive drive = m_context.drive;
  // Never refused while other work runs; it goes out also when the window
  // goes meanwhile.
  m_work.RunStopWrites([drive] { drive.Write(0x2002, 1); });
}
