#pragma once
#include <QString>
#include <cstdint>
#include <functional>

#include "CDriveCommands.h"

class CInterfaceModbusRtu;
class QWidget;

// The calling window's way to put drive work on its command queue: work
// runs on the queue's worker, then on the window's thread afterwards, only
// while the window exists.
using QueueRun =
    std::function<void(std::function<void(const CDriveCommands::Context&)> work, std::function<void()> then)>;

// A wait for the drive to finish a long operation, on the owner's command
// queue behind a progress window that does not block its owner: the queue
// reads reg every 100 ms until it reads doneValue or failedValue or limitMs
// have passed, while the bar fills with the elapsed share of the limit. The
// window goes at the end; the failed value is told ("操作失败", as the modal
// progress window tells it). A failedValue of -1 is none. With closable the
// window has a close box that ends the wait at the poll's next step. end(code)
// then runs on the owner's thread, not when the owner is gone: 1 done, -1 the
// failed value, kPollClosed the window closed by the user, 0 a failed read,
// the time limit or the wait cut short by a stop posted on the queue. The
// owner's thread never waits for the drive.
constexpr int kPollClosed = -2;
void PollRegisterFollowing(QWidget* owner, CInterfaceModbusRtu* drive, const QueueRun& run, const QString& text,
                           uint16_t reg, int doneValue, int failedValue, int limitMs,
                           std::function<void(int code)> end, bool closable = false);
