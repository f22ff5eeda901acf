#include "CMultiPrePositionChildDialog.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "CControlServices.h"
#include "CPositionTaskEditor.h"
#include "CPrompt.h"
#include "CSysParam.h"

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
  auto* download = m_download = new QPushButton(U("下载至驱动器"), this);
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
  // A second click while the table is read does nothing.
  if (m_loading) return;
  m_loading = true;
  struct Load {
    std::vector<PositionSegment> rows;
    positiontask::LoadResult result;
  };
  auto l = std::make_shared<Load>();
  l->rows = m_editor->Segments();
  RunDrive([l, t = Target()] { l->result = positiontask::Load(t, l->rows, true); },
           [this, l] {
             m_loading = false;
             m_editor->Segments() = l->rows;
             m_editor->ShowLoad(l->result);
           });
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
  // The button waits for its writes.
  m_download->setEnabled(false);
  auto ok = std::make_shared<bool>(false);
  RunDrive([ok, t = Target(), rows = m_editor->Segments(), settings] { *ok = positiontask::Download(t, rows, settings); },
           [this, ok] {
             m_download->setEnabled(true);
             Tell(U(*ok ? "下载参数成功" : "下载参数失败"));
           });
}
