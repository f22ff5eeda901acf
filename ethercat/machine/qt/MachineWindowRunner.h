#pragma once
#include <QString>
#include <vector>

#include "CRWDataItem.h"
#include "MachineOperations.h"

class QWidget;

namespace ecat {

// Runs an engine with its windows: the modal progress window until the
// worker reports that it has finished (its close box asks the run to stop;
// the window closes on the report), then the failure window when records
// were made. The owner stays responsive.
TransferRunner WindowRunner(QWidget* parent);

// The failure window with the given records (nothing when there are none).
void ShowFailures(QWidget* parent, const std::vector<CRWDataItem>& records);

// The whole-machine recipe file choosers.
QString AskRecipeSavePath(QWidget* parent);
QString AskRecipeOpenPath(QWidget* parent);

}  // namespace ecat
