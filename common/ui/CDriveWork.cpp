#include "CDriveWork.h"

#include <QEventLoop>
#include <QPointer>

#include "CThread.h"

namespace drivework {

bool RunAndWait(QObject* owner, std::unique_ptr<CThread>& worker, const std::function<void(CThread*)>& work) {
  Stop(worker);
  QPointer<QObject> guard(owner);
  QEventLoop loop;
  worker = std::make_unique<CThread>();
  worker->m_pCustomData = owner;
  worker->Start([work, &loop](CThread* thread) {
    work(thread);
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  loop.exec();
  if (!guard) return false;
  worker.reset();
  return true;
}

void StartPolling(std::unique_ptr<CThread>& worker, void* owner, const std::function<void(CThread*)>& pass,
                  unsigned restMs) {
  if (worker) return;
  worker = std::make_unique<CThread>();
  worker->m_pCustomData = owner;
  worker->m_dwExitTimeout = 2000;
  worker->Start([pass, restMs](CThread* thread) {
    while (!thread->IsQuit()) {
      pass(thread);
      if (!thread->WaitQuit(restMs)) return;
    }
  });
}

void Stop(std::unique_ptr<CThread>& worker) {
  if (!worker) return;
  worker->m_bQuit = 1;
  worker->SetQuit();
  worker.reset();
}

}  // namespace drivework
