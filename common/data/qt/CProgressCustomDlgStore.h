#pragma once
#include <functional>

#include "RegisterPollProgress.h"

class CInterfaceModbusRtu;
class QWidget;

// How a program's drive reports the store and how its progress window ends.
struct MotorStoreForm {
  // The value of 0x2006 that reports a failed store; -1: none, the poll
  // waits for 0 or the time limit.
  int failedValue = 3;
  // The progress window has a close box: closing it ends the wait at the
  // poll's next step, without the restart question.
  bool closable = false;

  // The serial drives: 3 is a failed store, no close box.
  static MotorStoreForm Serial() { return {}; }
  // An EtherCAT slave: only 0 ends the wait early, the close box cancels.
  static MotorStoreForm EtherCAT() { return {-1, true}; }
};

// The motor-parameter store after a download, on the owner's command queue:
// 0x2006 := 1 (a failed write: "操作失败，可能原因：需停机状态设定；设备通信失败。",
// followed on a new line by the drive access's reason where it knows one),
// then a progress window that does not block its owner while the queue
// polls 0x2006 every 100 ms until 0 (stored), the form's failed value
// ("操作失败"), 10 s have passed, a read fails or the window is closed, then
// on 0 the restart question and 0x2004 := 1 on Yes. The owner's thread never
// waits for the drive. end runs on the owner's thread at the sequence's end
// (not when the owner is gone), true when stored. askRestart = false leaves
// the restart question to the caller.
void StoreMotorParameters(QWidget* owner, CInterfaceModbusRtu* drive, const QueueRun& run,
                          std::function<void(bool stored)> end, bool askRestart = true,
                          MotorStoreForm form = MotorStoreForm::Serial());
