#pragma once
#include <QRect>
#include <QString>
#include <QTableWidget>
#include <vector>

#include "CDBPARAMETER.h"

class CMyEdit;
class CMyComboBox;

// Report list whose value cells are edited in place: a double-click opens
// an edit box or a choice list over the cell (as the parameter's database
// description says), and closing it checks the entry and commits the raw
// value to the list's owner (the motor dialogs, the gantry tuning page),
// which shows it. Column (first editable column - 2) of every row holds the
// code.
class CEditableListCtrl : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr int kEditId = 2000;
  static constexpr int kChoiceId = 2001;

  CEditableListCtrl(std::vector<int> editableColumns, QWidget* parent = nullptr);
  ~CEditableListCtrl() override;

  int EditRow() const { return m_row; }
  int EditColumn() const { return m_column; }
  QString BeforeText() const { return m_before; }
  const CDBPARAMETER& EditedRecord() const { return m_copy; }
  // The code read from the edited row.
  const std::string& EditedCode() const { return m_code; }
  CMyEdit* EditBox() const { return m_edit; }
  CMyComboBox* ChoiceBox() const { return m_choice; }
  bool IsEditableColumn(int column) const;

  // Handlers of the editors' end messages.
  void OnEndEdit();
  void OnEndChoice(int wParam);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Hands a checked value on to the owner.
  virtual void Commit(int row, int column, int64_t raw) = 0;

 private:
  void OpenEdit();
  void OpenChoice();
  void HideEdit();
  void HideChoice();
  void FormatError();
  void OnMessage(unsigned message, int wParam, int lParam);

  std::vector<int> m_columns;
  int m_row = -1, m_column = -1;
  QRect m_cell;
  QString m_before;
  CDBPARAMETER m_copy;
  std::string m_code;
  CMyEdit* m_edit = nullptr;
  CMyComboBox* m_choice = nullptr;
};
