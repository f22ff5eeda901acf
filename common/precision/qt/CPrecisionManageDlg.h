#pragma once
#include <QDialog>

#include "PrecisionTarget.h"

class QTabWidget;
class CPrecisionMeasureDlg;
class CPrecisionCompensateDialog;

// The precision window: the measurement page and the compensation page of
// one axis kind in two tabs. Modeless; Enter and Escape close nothing.
class CPrecisionManageDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CPrecisionManageDlg(const PrecisionTarget& target, QWidget* parent = nullptr);
  ~CPrecisionManageDlg() override;
  precision::AxisKind Kind() const { return m_target.kind; }
  QTabWidget* Tabs() const { return m_tabs; }
  CPrecisionMeasureDlg* MeasurePage() const { return m_measure; }
  CPrecisionCompensateDialog* CompensatePage() const { return m_compensate; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  PrecisionTarget m_target;
  QTabWidget* m_tabs = nullptr;
  CPrecisionMeasureDlg* m_measure = nullptr;
  CPrecisionCompensateDialog* m_compensate = nullptr;
};
