#pragma once
#include <vector>

#include "CGantryPage.h"
#include "GantryContext.h"

class QTableWidget;
namespace motor {
struct TransferResult;
}

// First step: every motor parameter of the catalogue with its value on the
// master and on the slave; both sets read from the drives, the master's
// copied to the slave (the motor parameter rows and transfer of the motor
// dialogs, once per axis), then the slave restarted on the user's word.
class CGantryMotorSettingChildDlg : public CGantryPage {
  Q_OBJECT
 public:
  enum { IDD = 6887, IDC_LIST = 6695, IDC_UPLOAD = 6893, IDC_COPY = 6894, IDC_ALL = 6271, IDC_MOTOR = 6923 };
  struct GantryMotorParam {
    std::string code;
    int64_t masterValue = 0, slaveValue = 0;
    int checked = 1;
  };
  CGantryMotorSettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext& context,
                              QWidget* parent = nullptr);
  const std::vector<GantryMotorParam>& Rows() const { return m_rows; }
  QTableWidget* List() const { return m_list; }

 public slots:
  void OnUpload();
  void OnCopy();
  void OnSelectAll();

 private:
  void ShowRows();
  // The copy's end: its refusal or failure, or the restart asked for.
  void OnCopied(const motor::TransferResult& written, int ready);
  GantryContext m_context;
  std::vector<GantryMotorParam> m_rows;
  QTableWidget* m_list = nullptr;
  bool m_linear = false;
};
