#include "CDlgParamDownload.h"

#include "LanguageTexts.h"
#include "ParamLang.h"

CDlgParamDownload::CDlgParamDownload(CParamTarget& sys, QWidget* parent) : CParamTransferDlg(sys, parent) {
  setWindowTitle(QStringLiteral("参数读取"));
  Build(QSize(300, 168), 1140);
}

paramtransfer::Result CDlgParamDownload::Transfer(CThread* worker, const paramtransfer::Callbacks& callbacks) {
  return paramtransfer::ReadList(worker, m_sys, m_records, m_nFactoryPermission, m_nStoreMode, callbacks);
}

QString CDlgParamDownload::FailureText(const CDBPARAMETER& record) const {
  return FillStrings(LangText(GetLangString("IDS_DlgParamDownload_3")),
                     {QString::fromStdString(record.NUM), QString::fromStdString(record.Name)});
}
