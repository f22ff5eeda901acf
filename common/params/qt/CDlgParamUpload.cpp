#include "CDlgParamUpload.h"

#include "CParamTarget.h"

#include "LanguageTexts.h"
#include "ParamLang.h"

CDlgParamUpload::CDlgParamUpload(CParamTarget& sys, QWidget* parent) : CParamTransferDlg(sys, parent) {
  setWindowTitle(QStringLiteral("参数写入"));
  Build(QSize(284, 164), 1141);
}

CParamTransferDlg::Transfer CDlgParamUpload::MakeTransfer() const {
  const paramtransfer::WriteOrderForm form =
      m_sys.WritesInListOrder() ? paramtransfer::WriteOrderForm::kListOrder : paramtransfer::WriteOrderForm::kWriteDialog;
  return [sys = &m_sys, records = m_records, form](CThread* worker, const paramtransfer::Callbacks& callbacks) {
    return paramtransfer::WriteList(worker, *sys, records, callbacks, form);
  };
}

QString CDlgParamUpload::FailureText(const CDBPARAMETER& record) const {
  return FillStrings(LangText(GetLangString("IDS_DlgParamUpload_3")),
                     {QString::fromStdString(record.NUM), QString::fromStdString(record.Name)});
}
