#pragma once
#include <QTableView>

class CParaDisplay;
class CParaModel;

// The parameter editor's list: a virtual list whose row i is parameter i of
// the display (its cells are built from the program's parameter records
// when they are painted), with the set value edited in place. A
// double-click on the set-value cell of a writable parameter opens an edit
// box over the cell, or a drop-down list of the parameter's options;
// closing it hands the entry to the model, which checks it against the
// parameter's display kind and range (a refused entry is told and changes
// nothing) and stores it as the program keeps a value to write: the
// catalogue record ticked with its new current value (Tarnwick), the
// slave's value to write with both of its marks (Quillfen). Nothing is
// written to the drive here.
class CMyListCtrl : public QTableView {
  Q_OBJECT
 public:
  CMyListCtrl(CParaDisplay& display, CParaModel* model, QWidget* parent = nullptr);
  CParaModel* Model() const { return m_model; }

 private:
  CParaModel* m_model;
};
