#pragma once
#include <QTreeWidget>

namespace ecat {

class CTreeComboBox;

// The tree that a tree combo box drops down: check boxes whose tick passes
// to every descendant; Enter, Escape, a click elsewhere or losing the focus
// closes it.
class CComboTreeCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CComboTreeCtrl(CTreeComboBox* combo);

  // Gives the item's children (and, when recursive, theirs) the tick
  // state; the result counts the items changed.
  virtual int SetChildrenCheck(QTreeWidgetItem* item, Qt::CheckState state, bool recursive);
  // Places the tree at (x, y) with the size and shows it.
  virtual void Display(int x, int y, int width, int height);

  CTreeComboBox* Combo() const { return m_pCombo; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnItemChanged(QTreeWidgetItem* item, int column);

  CTreeComboBox* m_pCombo;
  bool m_bTicking = false;
};

// The tree the combo creates: a selection change does nothing more.
class CComboTreeCtrlExt : public CComboTreeCtrl {
  Q_OBJECT
 public:
  using CComboTreeCtrl::CComboTreeCtrl;
};

}  // namespace ecat
