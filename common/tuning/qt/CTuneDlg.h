#pragma once
#include <QDialog>

#include "TuneWindowSupport.h"

class CAutoTuneDlg;
class CManualTuneDlg;
class QTabWidget;

// The gain tuning window ("增益调整"): automatic and manual gain adjustment.
// Closing it ends every page's work; the program makes a new one next time.
class CTuneDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CTuneDlg(const TuneWindowContext& context, QWidget* parent = nullptr);
  ~CTuneDlg() override;
  CAutoTuneDlg* AutoPage() const { return m_auto; }
  CManualTuneDlg* ManualPage() const { return m_manual; }
  QTabWidget* Tabs() const { return m_tabs; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QTabWidget* m_tabs;
  CAutoTuneDlg* m_auto;
  CManualTuneDlg* m_manual;
};
