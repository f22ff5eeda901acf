#pragma once
#include <functional>
#include <memory>
#include <cstdint>

class CThread;

// A window's polling worker (monitor pages that read the drive again and
// again on a worker of their own).
namespace drivework {

// Starts a polling worker in `worker` (when none runs): pass runs again and
// again, with a rest of restMs between passes, until the quit flag is set.
void StartPolling(std::unique_ptr<CThread>& worker, void* owner, const std::function<void(CThread*)>& pass,
                  unsigned restMs);

// Stops a worker: raises its quit flag and waits for it to end.
void Stop(std::unique_ptr<CThread>& worker);

}  // namespace drivework
