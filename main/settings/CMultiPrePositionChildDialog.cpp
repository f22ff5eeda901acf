#include "CMultiPrePositionChildDialog.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "CControlServices.h"
#include "CDriveWork.h"
#include "CPositionTaskEditor.h"
#include "CPrompt.h"
#include "CSysParam.h"
#include "CThread.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CMultiPrePositionChildDialog::CMultiPrePositionChildDialog(const FunctionLinks& links, QWidget* parent)
    : CTaskTableCard(links, parent) {
  CPositionTaskEditor::Options o;
  if (CSysParam* sys = CControlServices::Instance().Sys()) {
    o.linear = sys->m_nLinearDirectDrive != 0;
    o.rotaryDirect = sys->m_nDirectDriveRotary != 0;
  }
  auto* top = new QVBoxLayout(this);
  m_editor = new CPositionTaskEditor(o, this);
  top->addWidget(m_editor);
  auto* download = new QPushButton(U("下载至驱动器"), this);
  download->setObjectName(QString::number(IDC_DOWNLOAD));
  download->setAutoDefault(false);
  download->setMaximumWidth(160);
  top->addWidget(download, 0, Qt::AlignRight);
  top->addStretch(1);
  connect(download, &QPushButton::clicked, this, &CMultiPrePositionChildDialog::OnDownload);
  connect(m_editor, &CPositionTaskEditor::loadRequested, this, &CMultiPrePositionChildDialog::OnLoad);
  resize(1129, 700);
}




void CMultiPrePositionChildDialog::OnLoad() {
  const MotionTarget t = Target();
  std::vector<PositionSegment> rows = m_editor->Segments();
  positiontask::LoadResult r;
  if (!RunDrive([&] { r = positiontask::Load(t, rows, true); })) return;
  m_editor->Segments() = rows;
  m_editor->ShowLoad(r);
}

void CMultiPrePositionChildDialog::OnDownload() {
  const positiontask::RunSettings settings = m_editor->Settings();
  if (settings.start >= 0 && settings.end >= 0 && settings.end < settings.start) {
    Tell(U("终止段必须大于起始段"));
    return;
  }
  if (const std::string m = positiontask::CheckDownload(m_editor->Segments(), settings, m_editor->MaxSpeed(), CPositionTaskEditor::CatalogueLimits());
      !m.empty()) {
    Tell(QString::fromStdString(m));
    return;
  }
  const MotionTarget t = Target();
  const std::vector<PositionSegment> rows = m_editor->Segments();
  bool ok = false;
  if (!RunDrive([&] { ok = positiontask::Download(t, rows, settings); })) return;
  Tell(U(ok ? "下载参数成功" : "下载参数失败"));
}
