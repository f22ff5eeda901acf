// Chooses the folder in which continuous sampling writes its wave files and
// stores it in the oscilloscope's settings file.
#pragma once

#include <QDialog>
#include <string>

class CDirTreeCtrl;
class QLineEdit;

class CNewScopeContiPathDlg : public QDialog {
  Q_OBJECT
 public:
  // iniPath: the settings file. Messages go through the prompt service.
  CNewScopeContiPathDlg(std::string iniPath, QWidget* parent = nullptr);

  void OnOK();  // the Set button: store the folder, stay open
  QString Folder() const { return m_folder; }
  // The folder last stored by Set (empty when none was stored).
  QString StoredFolder() const { return m_stored; }
  QLineEdit* Edit() const { return m_edit; }
  CDirTreeCtrl* Tree() const { return m_tree; }

 private:
  std::string m_iniPath;
  QString m_folder, m_stored;
  QLineEdit* m_edit;
  CDirTreeCtrl* m_tree;
};
