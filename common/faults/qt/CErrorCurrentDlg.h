#pragma once
#include "CDriveWindow.h"
#include "FaultScreenContext.h"
#include "TCard.h"

class CErrorDetailChildDlg;
class QLabel;
class QPushButton;

// The current-fault page of the fault manager: the details of the fault the
// status poll last saw, the drive's last emergency message where it sends
// them, a refresh and a fault reset (on the page's drive queue).
class CErrorCurrentDlg : public TCard, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 6130;

  CErrorCurrentDlg(const FaultScreenContext& context, QWidget* parent = nullptr);
  ~CErrorCurrentDlg() override;

  void OnRefresh();
  void OnReset();

  CErrorDetailChildDlg* Panel() const { return m_panel; }
  QPushButton* RefreshButton() const { return m_refresh; }
  QPushButton* ResetButton() const { return m_reset; }
  QLabel* EmergencyLabel() const { return m_emergency; }
  QLabel* OfflineLabel() const { return m_offline; }

 private:
  void ShowCurrent();

  FaultScreenContext m_context;
  QPushButton* m_refresh = nullptr;
  QPushButton* m_reset = nullptr;
  CErrorDetailChildDlg* m_panel = nullptr;
  QLabel* m_emergency = nullptr;
  QLabel* m_offline = nullptr;
};
