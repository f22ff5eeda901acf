// The scope parameter panel: the scope-parameter list with check boxes,
// read from and written to the drive; the list goes back to the view when
// the panel closes.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "CDBPARAMETER.h"
#include "ScopeDrive.h"

class QCheckBox;
class QTableWidget;

class CNewScopeParDlg : public QDialog {
  Q_OBJECT
 public:
  CNewScopeParDlg(ScopeDrive drive, std::vector<CDBPARAMETER> list, QWidget* parent = nullptr);
  void FillList();
  void OnReadParams();
  void OnWriteParams();
  void OnSelectAll(bool ticked);
  const std::vector<CDBPARAMETER>& List() const { return m_list; }
  QTableWidget* Table() const { return m_table; }
  // Replaceable for tests: message boxes.
  std::function<void(const QString& text, const QString& caption)> m_tell;

 signals:
  // The panel's list, for the view's scope-parameter list.
  void ScopeParamsClosed(const std::vector<CDBPARAMETER>& list);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Tell(const char* textKey, const char* captionKey, const QString& arg = {});
  std::vector<bool> Ticked() const;

  ScopeDrive m_drive;
  std::vector<CDBPARAMETER> m_list;
  QTableWidget* m_table = nullptr;
  QCheckBox* m_all = nullptr;
};
