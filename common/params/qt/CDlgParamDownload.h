#pragma once
#include "CParamTransferDlg.h"

// Reads every listed parameter from the drive into the catalogue (dialog
// 139, "参数读取").
class CDlgParamDownload : public CParamTransferDlg {
  Q_OBJECT
 public:
  explicit CDlgParamDownload(CParamTarget& sys, QWidget* parent = nullptr);

  // 0: factory-password parameters are skipped; 1: they are read too.
  int m_nFactoryPermission = 0;
  // paramtransfer::kStoreSetValue or kStoreCurrentText.
  int m_nStoreMode = paramtransfer::kStoreSetValue;

 protected:
  Transfer MakeTransfer() const override;
  QString FailureText(const CDBPARAMETER& record) const override;
};
