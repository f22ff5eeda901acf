#pragma once
#include <QIcon>
#include <memory>
#include <vector>

#include "CGantryPage.h"
#include "GantryContext.h"
#include "GantryStatus.h"

class CEmergencyStop;
class CGantryStepDiagram;
class CxStatic;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;

// The gantry wizard: a diagram of the seven set-up steps, the steps' pages
// behind a tab bar, and the live state of both axes with their link, the
// slave's fault, the axis modes and the follow enable. A change of step is
// refused while the current step is busy. The status poll runs on the
// wizard's queue between its commands, every 510 ms.
class CGantrySettingWizardChildDlg : public CGantryPage, public InterfaceSetpChange {
  Q_OBJECT
 public:
  enum {
    IDD = 6233,
    IDC_DIAGRAM = 6516, IDC_CALL_MASTER = 6863, IDC_CALL_SLAVE = 6864,
    IDC_MASTER_POSITION = 6866, IDC_MASTER_SPEED = 6867, IDC_MASTER_CURRENT = 6868,
    IDC_SLAVE_POSITION = 6869, IDC_SLAVE_SPEED = 6870, IDC_SLAVE_CURRENT = 6871, IDC_SYNC_DEVIATION = 6872,
    IDC_SYNC_ICON = 6873, IDC_COMM_ICON = 6874, IDC_CLEAR_ICON = 6875,
    IDC_MASTER_STATE = 6905, IDC_SLAVE_STATE = 6904, IDC_SLAVE_FAULT = 6903,
    IDC_FAULT_RESET = 1180, IDC_SOFT_RESET = 1182, IDC_ESTOP = 1181, IDC_CANCEL_ESTOP = 1183,
    IDC_MASTER_MODE = 6916, IDC_SLAVE_MODE = 6356, IDC_WRITE_MODES = 6865, IDC_READ_MODES = 6876,
    IDC_FOLLOW = 6270,
  };
  static constexpr int kSteps = 7;

  CGantrySettingWizardChildDlg(const GantryContext& context, QWidget* parent = nullptr);
  ~CGantrySettingWizardChildDlg() override;

  void ChangeStep(int step) override;
  // Asks for step i (tab, diagram box or a step's request): 0 when the
  // change proceeds, 1 when the busy step refused it.
  int OnChangingActiveTab(int i);
  int ActiveStep() const { return m_nActive; }
  QWidget* Page(int i) const { return m_pages.at(static_cast<size_t>(i)); }
  CGantryStepDiagram* Diagram() const { return m_diagram; }
  QTabBar* Tabs() const { return m_tabs; }
  CxStatic* StateBox(bool master) const;
  CxStatic* FaultBox() const;
  bool IconOn(int id) const;
  bool DriveIdle() const override;

 public slots:
  void OnStatus(const GantrySnapshot& s);
  void OnCall(bool master);
  void OnFaultReset();
  void OnSoftReset();
  void OnEmergencyStop(bool stop);
  void OnWriteModes();
  void OnReadModes();
  void OnFollowEnable();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildLayout();
  // Shown in a pane (the function view's cards), the wizard takes the
  // pane's visible size, no less than it needs with its steps scrolled.
  void FitToPane();
  void Activate(int i);
  void SetIcon(int id, bool on);

  GantryContext m_context;
  std::vector<QWidget*> m_pages;
  QTabBar* m_tabs = nullptr;
  QScrollArea* m_stepArea = nullptr;
  QStackedWidget* m_stack = nullptr;
  CGantryStepDiagram* m_diagram = nullptr;
  int m_nActive = 0;
  int m_dpiX = 125, m_dpiY = 125;
  QIcon m_on, m_off;
  // 急停 and the master's part of 取消急停, on their own worker.
  std::unique_ptr<CEmergencyStop> m_estop;
};
