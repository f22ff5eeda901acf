#pragma once
#include <QDialog>

#include "FaultScreenContext.h"

class CErrorCurrentDlg;
class CErrorHistoryDlg;
class QTabWidget;

// The fault manager ("故障&警告"): the current fault and the fault history
// as two tabs. Both pages are made when it opens, so the history starts
// empty each time.
class CErrorManagerDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 6121;

  CErrorManagerDlg(const FaultScreenContext& context, QWidget* parent = nullptr);

  QTabWidget* Tabs() const { return m_tabs; }
  CErrorCurrentDlg* CurrentPage() const { return m_current; }
  CErrorHistoryDlg* HistoryPage() const { return m_history; }

 private:
  QTabWidget* m_tabs = nullptr;
  CErrorCurrentDlg* m_current = nullptr;
  CErrorHistoryDlg* m_history = nullptr;
};
