// The oscilloscope's cursor panel: switches the plot's time or value
// cursors on and lists the values at them.
#pragma once

#include <QDialog>

class CVScope;
class QCheckBox;
class QRadioButton;
class QTableWidget;

class CNewScopeCursorDlg : public QDialog {
  Q_OBJECT
 public:
  CNewScopeCursorDlg(CVScope* plot, QWidget* parent);
  ~CNewScopeCursorDlg() override;

  void ShowTimeCursors();
  void ShowValueCursors();
  void OnRefresh();
  void OnLockDistance();
  QTableWidget* Table() const { return m_list; }
  QRadioButton* VerticalButton() const { return m_vertical; }
  QRadioButton* HorizontalButton() const { return m_horizontal; }
  QCheckBox* LockBox() const { return m_lock; }

 signals:
  void Closed();  // the panel's window went away

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FillTimeReadout();
  void FillValueReadout();
  void Columns(const QStringList& titles, int firstWidth);
  void Finish();

  CVScope* m_plot;
  QRadioButton* m_vertical;
  QRadioButton* m_horizontal;
  QTableWidget* m_list;
  QCheckBox* m_lock;
};
