#include "CDriveWork.h"

#include "CThread.h"

namespace drivework {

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
