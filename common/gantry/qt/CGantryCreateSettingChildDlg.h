#pragma once
#include "CGantryPage.h"
#include "GantryContext.h"
#include "IOConfigParam.h"
#include <vector>

class QComboBox;

// Sixth step: the gantry's alignment mode and maximum synchronisation
// deviation on both drives, and the two gantry input functions (39
// synchronisation enable, 40 deviation clear) assigned to digital inputs of
// either drive. Models without assignable gantry inputs hide that part.
class CGantryCreateSettingChildDlg : public CGantryPage {
  Q_OBJECT
 public:
  enum {
    IDD = 6892, IDC_DEVIATION = 6899, IDC_ALIGNMENT = 6353, IDC_MASTER_SYNC = 6355, IDC_MASTER_CLEAR = 6356,
    IDC_SLAVE_SYNC = 6357, IDC_SLAVE_CLEAR = 6358, IDC_MASTER_GROUP = 6917, IDC_SLAVE_GROUP = 6918,
    IDC_READ = 6663, IDC_WRITE = 6559,
  };
  static constexpr int kSyncEnable = 39, kDeviationClear = 40;
  CGantryCreateSettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext& context,
                               QWidget* parent = nullptr);
  // Models whose gantry inputs are not assignable.
  static bool WithoutInputs(int modelCode);
  bool InputsShown() const { return !m_noInputs; }

 public slots:
  void OnRead();
  void OnWrite();

 private:
  // Entries "Name:function text" of the inputs whose function code is in
  // the catalogue; from the catalogue's values, or read from an axis.
  struct Entry {
    int input;
    QString text;
    bool holds;  // the function read equals the combo's function
  };
  std::vector<Entry> Entries(const std::vector<double>* values, int function);
  void Fill(QComboBox* combo, const std::vector<Entry>& entries);
  std::vector<IOConfigParam> m_inputs;
  bool m_noInputs = false;
};
