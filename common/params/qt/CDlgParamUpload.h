#pragma once
#include "CParamTransferDlg.h"

// Writes every listed parameter's CurValue to the drive (dialog 138,
// "参数写入"), P0512 and P1A00 first and the DI function assignments last.
class CDlgParamUpload : public CParamTransferDlg {
  Q_OBJECT
 public:
  explicit CDlgParamUpload(CParamTarget& sys, QWidget* parent = nullptr);

 protected:
  Transfer MakeTransfer() const override;
  QString FailureText(const CDBPARAMETER& record) const override;
};
