#pragma once
#include <functional>
#include <memory>
#include <cstdint>

class CThread;
class QObject;

// Drive work of a window on a worker, waited for with a local event loop so
// that the window keeps painting and answering while the drive is busy.
namespace drivework {

// Starts work on a new worker kept in `worker` (the owner's member, so the
// owner's destructor can stop it and wait for it), and runs the event loop
// until the work has returned. False when the owner was destroyed meanwhile:
// the caller must not touch it then.
bool RunAndWait(QObject* owner, std::unique_ptr<CThread>& worker, const std::function<void(CThread*)>& work);

// Starts a polling worker in `worker` (when none runs): pass runs again and
// again, with a rest of restMs between passes, until the quit flag is set.
void StartPolling(std::unique_ptr<CThread>& worker, void* owner, const std::function<void(CThread*)>& pass,
                  unsigned restMs);

// Stops a worker: raises its quit flag and waits for it to end.
void Stop(std::unique_ptr<CThread>& worker);

}  // namespace drivework
