#pragma once
#include <QTableWidget>
#include <functional>

class QLineEdit;

// The overload curve's point list: a single click on a time cell (third
// column) opens an editor over it; when the editor loses the focus the text
// goes to the owner's check, and the cell shows it only when accepted.
class CListCtrlEdit : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr int kEditId = 10000;
  explicit CListCtrlEdit(QWidget* parent = nullptr);

  // The owner's check of a new text for a row; true to accept it.
  std::function<bool(int row, const QString& text)> check;

  void OpenEditor(int row, int column);
  void CloseEditor();
  QLineEdit* Editor() const { return m_edit; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int m_row = -1, m_column = -1;
  QLineEdit* m_edit = nullptr;
};
