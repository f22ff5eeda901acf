#pragma once
#include <atomic>
#include <memory>
#include <vector>

#include "CDBPARAMETER.h"
#include "CDriveCommands.h"
#include "MotionDrive.h"
#include "ParamOperations.h"

class CInterfaceModbusRtu;

// What the windows open during a JOG ask of a drive, for the benchmarks of
// the emergency stop: each on a queue of its own, as the windows post it.
namespace windowload {

// The JOG window's watch: drive state and emergency stop, as urgent as a
// look at a moving axis is, every 100 ms.
inline void RepeatWatch(CDriveCommands& queue, CInterfaceModbusRtu* drive) {
  MotionTarget target;
  target.drive = drive;
  queue.Repeat(
      [target](const CDriveCommands::Context&) {
        motiondrive::WatchStop(target);
        return 0;
      },
      100);
}

// The parameter view's live refresh of its visible rows, one try each, one
// row after the other, again at once; no row asked once quit is set.
inline void RepeatRefresh(CDriveCommands& queue, CInterfaceModbusRtu* drive, const std::atomic<bool>& quit) {
  auto rows = std::make_shared<std::vector<CDBPARAMETER>>();
  for (int address : {0x0100, 0x0200, 0x2028, 0x300B}) {
    CDBPARAMETER p;
    p.Address = address;
    p.Width = 16;
    rows->push_back(p);
  }
  queue.Repeat(
      [drive, &quit, rows](const CDriveCommands::Context&) {
        for (CDBPARAMETER& p : *rows)
          if (!quit) RefreshParamText(p, drive, 1);
        return quit ? 1 : 0;
      },
      0);
}

}  // namespace windowload
