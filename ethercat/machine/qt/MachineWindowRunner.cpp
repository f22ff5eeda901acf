#include "MachineWindowRunner.h"

#include <QPointer>

#include "CSlaveProgressDlg.h"
#include "CTranslateFailedDialog.h"
#include "EmergencyStopReach.h"
#include "ParamWindowServices.h"

namespace ecat {

TransferRunner WindowRunner(QWidget* parent) {
  QPointer<QWidget> owner(parent);
  return [owner](CParamTransferEngine& engine, int direction) {
    CSlaveProgressDlg progress(owner);
    progress.setWindowTitle(owner ? owner->windowTitle() : QString());
    QObject::connect(&progress, &CSlaveProgressDlg::stopRequested, [&engine] { engine.Stop(); });
    CSlaveProgressDlg* window = &progress;
    // The worker only posts to the window; the window stays open until the
    // worker's last act, its finished report, has closed it, so the worker
    // has ended when the window has gone and posted calls to it go with it.
    CParamTransferEngine::Observer observer;
    observer.slave = [window](int station, int reading) {
      QMetaObject::invokeMethod(window, [=] { window->OnSlave(station, reading); }, Qt::QueuedConnection);
    };
    observer.progress = [window](int percent) {
      QMetaObject::invokeMethod(window, [=] { window->OnProgress(percent); }, Qt::QueuedConnection);
    };
    observer.finished = [window] { QMetaObject::invokeMethod(window, &CSlaveProgressDlg::Finish, Qt::QueuedConnection); };
    engine.Start(direction, observer);
    // A worker that ended before the window opened has posted its close
    // already; the window's loop takes it at once.
    estopreach::Exec(progress);
    // The finished report is the worker's last act: what is left of it is
    // the return of its routine.
    engine.Wait();
    std::vector<CRWDataItem> records;
    for (const CRWDataItem* item : engine.GetFailures()) records.push_back(*item);
    ShowFailures(owner, records);
  };
}

void ShowFailures(QWidget* parent, const std::vector<CRWDataItem>& records) {
  if (records.empty()) return;
  CTranslateFailedDialog failed(parent);
  for (const CRWDataItem& r : records) failed.AddRecord(r);
  estopreach::Exec(failed);
}

QString AskRecipeSavePath(QWidget* parent) {
  return ParamWindowServices::Instance().saveFile(parent, QString(), QString(), QStringLiteral("ras"),
                                                  QString::fromUtf8("整机配方文件  RAS files (*.ras)"));
}

QString AskRecipeOpenPath(QWidget* parent) {
  return ParamWindowServices::Instance().openFile(parent, QString(), QStringLiteral("ras"),
                                                  QString::fromUtf8("整机配方文件 RAS files (*.ras)"));
}

}  // namespace ecat
