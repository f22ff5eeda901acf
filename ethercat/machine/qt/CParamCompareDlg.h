#pragma once
#include <QDialog>

class QTabWidget;

namespace ecat {

class CMachineParamManageDlg;
class CParamCompareAllSlaveChildDlg;
class CParamCompareCurrentChildDlg;
class CSalveParamCopyDlg;
class CSysParam;

// The whole-machine parameter window: copying between slaves, comparing
// two slaves, comparing a recipe with all slaves and the whole-machine
// recipes, one tab each. Enter and Escape close no page.
class CParamCompareDlg : public QDialog {
  Q_OBJECT
 public:
  CParamCompareDlg(CSysParam& sys, QWidget* parent = nullptr);

  QTabWidget* Tabs() const { return m_tabs; }
  CMachineParamManageDlg* RecipePage() const { return m_recipe; }
  CSalveParamCopyDlg* CopyPage() const { return m_copy; }
  CParamCompareCurrentChildDlg* SlaveComparePage() const { return m_slaves; }
  CParamCompareAllSlaveChildDlg* RecipeComparePage() const { return m_recipeCompare; }

 public slots:
  void reject() override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QTabWidget* m_tabs = nullptr;
  CMachineParamManageDlg* m_recipe = nullptr;
  CSalveParamCopyDlg* m_copy = nullptr;
  CParamCompareCurrentChildDlg* m_slaves = nullptr;
  CParamCompareAllSlaveChildDlg* m_recipeCompare = nullptr;
};

}  // namespace ecat
