#pragma once
#include "CMachinePage.h"
#include <map>
#include <string>

#include "MachineOperations.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QTreeWidgetItem;

namespace ecat {

class CSysParam;
class CTreeComboBox;

// The copy page of the whole-machine window: the chosen parameter groups
// of a source slave, read from its drive, go to the checked target slaves
// and, on request, to their drives.
class CSalveParamCopyDlg : public CMachinePage {
  Q_OBJECT
 public:
  CSalveParamCopyDlg(CSysParam& sys, QWidget* parent = nullptr);


  void OnSourceChanged();
  void OnSelectAll();
  void OnCopy();
  // The groups of the checked leaves of the tree, by group number.
  void CollectCheckedGroups();
  void FillGroupTree();

  QComboBox* Source() const { return m_source; }
  CTreeComboBox* Groups() const { return m_groups; }
  QListWidget* Targets() const { return m_targets; }
  QCheckBox* SelectAll() const { return m_selectAll; }
  QCheckBox* WriteTargets() const { return m_write; }
  QCheckBox* RestartTargets() const { return m_restart; }
  QPushButton* CopyButton() const { return m_copy; }
  const std::map<std::string, CVariableGroup*>& SelectedGroups() const { return m_selectedGroups; }

 private:
  void CollectFrom(QTreeWidgetItem* item);
  std::shared_ptr<CProjectModule> ModuleAt(int row) const;

  CSysParam& m_sys;
  ModuleList m_modules;  // the rows of both lists
  std::map<std::string, CVariableGroup*> m_selectedGroups;
  QComboBox* m_source = nullptr;
  CTreeComboBox* m_groups = nullptr;
  QListWidget* m_targets = nullptr;
  QCheckBox* m_selectAll = nullptr;
  QCheckBox* m_write = nullptr;
  QCheckBox* m_restart = nullptr;
  QPushButton* m_copy = nullptr;
};

// "Slave_<station>: <dictionary>" rows of the slaves with a dictionary.
ModuleList SlaveEntries(CSysParam& sys, std::vector<QString>* texts);

}  // namespace ecat
