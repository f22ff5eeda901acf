#include "CDlgParamDownload.h"

#include "LanguageTexts.h"
#include "ParamLang.h"

CDlgParamDownload::CDlgParamDownload(CParamTarget& sys, QWidget* parent) : CParamTransferDlg(sys, parent) {
  setWindowTitle(QStringLiteral("参数读取"));
  Build(QSize(300, 168), 1140);
}

CParamTransferDlg::Transfer CDlgParamDownload::MakeTransfer() const {
  return [sys = &m_sys, records = m_records, permission = m_nFactoryPermission, mode = m_nStoreMode](
             CThread* worker, const paramtransfer::Callbacks& callbacks) {
    return paramtransfer::ReadList(worker, *sys, records, permission, mode, callbacks);
  };
}

QString CDlgParamDownload::FailureText(const CDBPARAMETER& record) const {
  return FillStrings(LangText(GetLangString("IDS_DlgParamDownload_3")),
                     {QString::fromStdString(record.NUM), QString::fromStdString(record.Name)});
}
