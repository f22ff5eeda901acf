// The EtherCAT program's DI/DO status page of the selected slave: the
// shared status page with the slave's terminals, DI1-7 and HDI1-2 and five
// outputs DO1-5 (dialog 6808), or for the drives with three outputs DO1-3
// (dialog 6102) with their own pins. Releasing forcing writes 0x01FF (three
// outputs: 0x01BF) to the DI force word; a force button's caption follows
// its tick.
#pragma once

#include "CDIDOStatusDlg.h"

class CDIDOStatusPDlg : public CDIDOStatusDlg {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 6808;
  static constexpr int kThreeOutputDialogId = 6102;
  enum class Outputs { kFive, kThree };

  explicit CDIDOStatusPDlg(QWidget* parent = nullptr, Outputs outputs = Outputs::kFive);

  Outputs OutputForm() const { return m_outputs; }
  // The drive series with three digital outputs.
  static bool HasThreeOutputs(int driveSeries) { return driveSeries >= 1 && driveSeries <= 3; }

 private:
  Outputs m_outputs;
};
