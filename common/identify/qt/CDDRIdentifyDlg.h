#pragma once
#include <memory>
#include <QDialog>

#include "IdentifyWidgets.h"
#include "TuneWindowSupport.h"

class CDDlEleLoopTuneChildDlg;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Pole identification of a rotary motor ("磁极辨识"): the phase-order box
// and state, the live initial position offset and Z-signal angle, start and
// stop, the busy animation, and (serial program) the current-loop panel.
// Closing hides the window; a run goes on and its end is still shown.
class CDDRIdentifyDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  explicit CDDRIdentifyDlg(const IdentifyWindowContext& context, QWidget* parent = nullptr);
  ~CDDRIdentifyDlg() override;

  void OnStart();
  void OnStop();
  RotaryPoleSession& Session() { return m_session; }
  QPushButton* StartButton() const { return m_start; }
  CDDlEleLoopTuneChildDlg* LoopPanel() const { return m_loop; }
  CBusyAnimation* Animation() const { return m_busy; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnReport(int msg, int64_t w, int64_t l);
  void ShowValues();

  IdentifyWindowContext m_context;
  QCheckBox* m_phaseBox = nullptr;
  QLabel* m_phaseText = nullptr;
  QLineEdit *m_angle, *m_offset;
  QPushButton *m_start, *m_stop;
  CBusyAnimation* m_busy;
  CDDlEleLoopTuneChildDlg* m_loop = nullptr;
  TuneWindowWork m_work{this, Commands()};
  // Held by the window's work, which may end after the window (Hold).
  std::shared_ptr<RotaryPoleSession> m_sessionHold;
  RotaryPoleSession& m_session;
};
