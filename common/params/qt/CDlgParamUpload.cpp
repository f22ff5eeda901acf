#include "CDlgParamUpload.h"

#include "LanguageTexts.h"
#include "ParamLang.h"

CDlgParamUpload::CDlgParamUpload(CParamTarget& sys, QWidget* parent) : CParamTransferDlg(sys, parent) {
  setWindowTitle(QStringLiteral("参数写入"));
  Build(QSize(284, 164), 1141);
}

CParamTransferDlg::Transfer CDlgParamUpload::MakeTransfer() const {
  return [sys = &m_sys, records = m_records](CThread* worker, const paramtransfer::Callbacks& callbacks) {
    return paramtransfer::WriteList(worker, *sys, records, callbacks);
  };
}

QString CDlgParamUpload::FailureText(const CDBPARAMETER& record) const {
  return FillStrings(LangText(GetLangString("IDS_DlgParamUpload_3")),
                     {QString::fromStdString(record.NUM), QString::fromStdString(record.Name)});
}
