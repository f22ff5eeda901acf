#include "CBackAndRestoryChildDlg.h"

#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <ctime>
#include <memory>

#include "CMyProgressCtrl.h"
#include "CSysParam.h"
#include "LanguageTexts.h"
#include "ParamBackup.h"
#include "ParamLang.h"
#include "ParamTextFile.h"
#include "ParamWindowServices.h"
#include "TranslateDialog.h"

namespace {

// A list for a message box: its first lines, and the count when it is longer.
QString ListText(const std::vector<std::string>& lines) { return QString::fromStdString(paramfile::BoundedList(lines)); }

}  // namespace

CBackAndRestoryChildDlg::CBackAndRestoryChildDlg(CSysParam& sys, QWidget* parent) : TCard(parent), CDriveWindow(this), m_sys(sys) {
  SetControlId(this, kTemplateId);
  resize(580, 476);
  m_group = new QGroupBox(QString::fromUtf8("参数备份与恢复"), this);
  m_group->setGeometry(15, 11, 400, 166);
  m_backup = new QPushButton(QString::fromUtf8("备份驱动器至文件"), this);
  SetControlId(m_backup, 6946);
  m_backup->setGeometry(28, 36, 150, 96);
  m_restore = new QPushButton(QString::fromUtf8("从文件恢复至驱动器"), this);
  SetControlId(m_restore, 6948);
  m_restore->setGeometry(249, 36, 150, 96);
  m_progress = new CMyProgressCtrl(this);
  SetControlId(m_progress, 6096);
  m_progress->setGeometry(31, 143, 363, 24);
  m_progress->setValue(0);
  connect(m_backup, &QPushButton::clicked, this, &CBackAndRestoryChildDlg::OnBackup);
  connect(m_restore, &QPushButton::clicked, this, &CBackAndRestoryChildDlg::OnRestore);
}

CBackAndRestoryChildDlg::~CBackAndRestoryChildDlg() {
  // A backup or restore still running stops at its next parameter.
  Commands().Interrupt();
}

void CBackAndRestoryChildDlg::SetBusy(bool busy) {
  m_backup->setEnabled(!busy);
  m_restore->setEnabled(!busy);
}

void CBackAndRestoryChildDlg::RunOperation(int mode, std::function<void()> then) {
  m_mode = mode;
  SetBusy(true);
  QPointer<CMyProgressCtrl> bar(m_progress);
  auto progress = [bar](int position, int count) {
    QMetaObject::invokeMethod(
        bar, [bar, position, count] {
          if (!bar) return;
          bar->setRange(0, count);
          bar->setValue(position);
        },
        Qt::QueuedConnection);
  };
  struct Run {
    std::vector<CDBPARAMETER> values;
    std::vector<std::string> failed;
  };
  auto run = std::make_shared<Run>();
  run->values = m_values;
  CSysParam* sys = &m_sys;
  RunDrive(
      [mode, sys, progress, run](const Context& ctx) {
        CThread* worker = ctx.Thread();
        parambackup::Unlock(sys->GetDriveAccess());
        if (mode == kReadAll) {
          parambackup::BackupResult r = parambackup::ReadAll(worker, *sys, progress);
          run->values = std::move(r.values);
          run->failed = std::move(r.failedCodes);
          if (r.stopped) run->failed.push_back("--");
        } else {
          const paramtransfer::Result r = parambackup::WriteAll(worker, *sys, run->values, progress);
          run->failed = r.failedCodes;
          if (r.stopped) run->failed.push_back("--");
        }
      },
      [this, mode, run, then = std::move(then)] {
        SetBusy(false);
        if (mode == kReadAll) m_values = std::move(run->values);
        m_failed = std::move(run->failed);
        if (then) then();
      });
}

void CBackAndRestoryChildDlg::OnBackup() {
  if (!m_sys.m_nConnected.load()) {
    Tell(QString::fromUtf8("设备未连接"));
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const QString name = QString::fromStdString(
      paramfile::DefaultFileName(local, paramfile::DatabasePartWithoutExtension(m_sys.m_strDSN)));
  const QString path = ParamWindowServices::Instance().saveFile(
      this, QString::fromStdString(m_sys.m_strLastDialogFolder), name, LangText(GetLangString("IDS_ParaView_68")), LangText(GetLangString("IDS_ParaView_69")));
  if (path.isEmpty()) {
    m_progress->setValue(0);
    return;
  }
  RunOperation(kReadAll, [this, path] {
    QPointer<CBackAndRestoryChildDlg> self(this);
    bool save = true;
    if (!m_failed.empty()) {
      save = Ask(FillStrings(LangText(GetLangString("IDS_BackAndRestoryChildDlg_1")),
                             {QString::number(m_failed.size()), ListText(m_failed)}));
    }
    if (!self) return;
    if (!save) {
      m_progress->setValue(0);
      return;
    }
    // The version lines are read on the queue too.
    struct Made {
      std::string text, why;
      bool ok = false;
    };
    auto made = std::make_shared<Made>();
    CSysParam* sys = &m_sys;
    SetBusy(true);
    RunDrive([sys, made, values = m_values] { made->ok = parambackup::BackupFileText(*sys, values, made->text, &made->why); },
             [this, path, made] {
               SetBusy(false);
               if (paramfile::WriteFileText(path.toStdString(), made->text)) {
                 m_sys.m_strLastDialogFolder = paramfile::FolderOf(path.toStdString());
                 Tell(LangText(GetLangString("IDS_ParaView_72")));
                 // A version the drive did not give is written as 0, and said.
                 if (!made->ok) Tell(QString::fromStdString(paramfile::HeaderReadFailedText(made->why)));
               } else {
                 Tell(FillStrings(LangText(GetLangString("IDS_BackAndRestoryChildDlg_2")), {path}));
               }
               m_progress->setValue(0);
             });
  });
}

void CBackAndRestoryChildDlg::OnRestore() {
  if (!m_sys.m_nConnected.load()) {
    Tell(QString::fromUtf8("设备未连接"));
    return;
  }
  const QString path = ParamWindowServices::Instance().openFile(
      this, QString::fromStdString(m_sys.m_strLastDialogFolder), LangText(GetLangString("IDS_ParaView_63")), LangText(GetLangString("IDS_ParaView_64")));
  if (path.isEmpty()) {
    m_progress->setValue(0);
    return;
  }
  const parambackup::RestorePlan plan = parambackup::ReadRestoreFile(m_sys, path.toStdString());
  if (!plan.opened) {
    // The reader's reason names the file: a folder, another encoding, a cut
    // header, a code given twice.
    Tell(plan.why.empty() ? FillStrings(LangText(GetLangString("IDS_BackAndRestoryChildDlg_3")), {path})
                          : QString::fromStdString(plan.why));
    m_progress->setValue(0);
    return;
  }
  // A file of another drive model is named before anything is written.
  if (parambackup::IsOtherDatabase(m_sys, plan) &&
      !Ask(FillStrings(LangText(GetLangString("IDS_BackAndRestoryChildDlg_4")),
                       {QString::fromStdString(plan.databaseName), QString::fromStdString(m_sys.m_strDSN)}))) {
    m_progress->setValue(0);
    return;
  }
  m_values = plan.records;
  RunOperation(kWriteAll, [this, rejected = plan.rejected, rejectedCodes = plan.rejectedCodes] {
    std::vector<std::string> notWritten = rejected;
    for (const std::string& code : m_failed) notWritten.push_back(code == "--" ? code : code + " (写入失败)");
    std::vector<std::string> failedCodes = rejectedCodes;
    failedCodes.insert(failedCodes.end(), m_failed.begin(), m_failed.end());
    m_failed = failedCodes;
    if (notWritten.empty())
      Tell(QString::fromUtf8("下载完成"));
    else
      Tell(FillStrings(LangText(GetLangString("IDS_BackAndRestoryChildDlg_5")),
                       {QString::number(notWritten.size()), ListText(notWritten)}));
    m_progress->setValue(0);
  });
}
