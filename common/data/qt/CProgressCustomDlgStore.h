#pragma once
#include <functional>

#include "CDriveCommands.h"

class CInterfaceModbusRtu;
class QWidget;

// The calling window's way to put drive work on its command queue: work
// runs on the queue's worker, then on the window's thread afterwards, only
// while the window exists.
using QueueRun =
    std::function<void(std::function<void(const CDriveCommands::Context&)> work, std::function<void()> then)>;

// The motor-parameter store after a download, on the owner's command queue:
// 0x2006 := 1 (a failed write: "操作失败，可能原因：需停机状态设定；设备通信失败。"),
// then a progress window that does not block its owner while the queue
// polls 0x2006 every 100 ms until 0 (stored), 3 (failed: "操作失败") or 10 s
// have passed, then the restart question and 0x2004 := 1 on Yes. The
// owner's thread never waits for the drive. end runs on the owner's thread
// at the sequence's end (not when the owner is gone), true when stored.
// askRestart = false leaves the restart question to the caller.
void StoreMotorParameters(QWidget* owner, CInterfaceModbusRtu* drive, const QueueRun& run,
                          std::function<void(bool stored)> end, bool askRestart = true);
