#pragma once
#include <memory>

#include "CGantryPage.h"
#include "GantryContext.h"
#include "InertiaWindowStops.h"
#include "TuneWindowSupport.h"

class QComboBox;

// Fourth step: the master estimates the load inertia while the user moves
// the gantry by holding the JOG buttons (the single-axis estimation in the
// gantry's form); the result goes to both drives, half to each.
class CGantryIntertiaSettingChildDlg : public CGantryPage {
  Q_OBJECT
 public:
  enum {
    IDD = 6894, IDC_MODE = 6801, IDC_SPEED = 6711, IDC_ACC = 6712, IDC_RATIO = 6741, IDC_ENABLE = 6704,
    IDC_FORWARD = 6716, IDC_REVERSE = 6715, IDC_DOWNLOAD = 6742,
  };
  CGantryIntertiaSettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext& context,
                                 QWidget* parent = nullptr);
  ~CGantryIntertiaSettingChildDlg() override;
  int GetStepStatus() override { return m_session->servoOn ? 1 : 0; }
  InertiaSession& Session() { return *m_session; }
  // The page's drive commands and its estimation's done.
  bool DriveIdle() const override { return CGantryPage::DriveIdle() && m_work.Settled(); }

 public slots:
  void OnEnable();
  void OnDownload();

 private:
  bool ReadControls();
  void Refresh();
  void OnReport(int msg, int64_t w);

  TuneWindowWork m_work{this, Commands()};
  bool m_servoAsked = false;  // the servo-on is queued
  // Held by the page's work, which may end after the page (Hold): the work
  // refers to the session and copies only.
  std::shared_ptr<InertiaSession> m_session;
  std::unique_ptr<InertiaWindowStops> m_stops;  // on the session
};
