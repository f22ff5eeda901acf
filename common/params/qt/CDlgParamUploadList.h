#pragma once
#include <QDialog>
#include <vector>

#include "CDBPARAMETER.h"

class QListWidget;

// The parameters about to be written (dialog 164, "写入参数列表"): "确定"
// goes on, "返回" goes back.
class CDlgParamUploadList : public QDialog {
  Q_OBJECT
 public:
  explicit CDlgParamUploadList(QWidget* parent = nullptr);

  std::vector<CDBPARAMETER> m_records;  // filled by the caller
  // Ticked rows that are not written because they hold no set value.
  std::vector<CDBPARAMETER> m_notWritten;

  QListWidget* List() const { return m_list; }
  int exec() override;

 private:
  QListWidget* m_list = nullptr;
};
