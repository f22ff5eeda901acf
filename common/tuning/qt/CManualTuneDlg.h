#pragma once
#include <QWidget>

#include "TuneWindowSupport.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TStackedDialog;

// Manual gain adjustment ("手动增益调整"): a sine or step test command of the
// drive in position, speed or torque mode, with the gains of that loop.
class CManualTuneDlg : public QWidget, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  explicit CManualTuneDlg(const TuneWindowContext& context, QWidget* parent = nullptr);
  ~CManualTuneDlg() override;

  void OnRun();
  void OnApply();
  void OnModeChanged(int index);
  void OnTypeChanged(int index);
  void OnTimer();
  // The session the page's work runs (its fields as last sent).
  ManualTuneSession& Session() { return m_session; }
  // The command fields' control ids.
  enum { kFrequency = 6725, kAmplitude = 6726, kOffset = 6727 };
  TStackedDialog* Cards() const { return m_cards; }
  QPushButton* RunButton() const { return m_run; }
  QPushButton* ApplyButton() const { return m_apply; }

 private:
  void ReadControls();
  // A command field that cannot be sent gets its message (the focus back in
  // it) and false: nothing goes to the drive.
  bool FieldsSendable(bool run);
  void RefreshButton();

  QComboBox *m_mode, *m_type;
  QLineEdit *m_frequency, *m_amplitude, *m_offset;
  QLabel *m_typeIcon, *m_amplitudeUnit, *m_offsetUnit;
  QPushButton *m_run, *m_apply;
  TStackedDialog* m_cards;
  QTimer* m_timer;
  std::function<int()> m_polledState;
  bool m_shownRunning = false;  // what the button shows: the last run or stop asked
  uint64_t m_clicks = 0;         // a start's end changes the button only when no click came since
  bool m_faultStopPosted = false;
  TuneWindowWork m_work{this, Commands()};
  // The fields as typed, their checks and units, on the page's thread only.
  ManualTuneSession m_form;
  // Held by the page's work, which may end after the page (Hold); it takes
  // a copy of the form's fields with each run and download.
  std::shared_ptr<ManualTuneSession> m_sessionHold;
  ManualTuneSession& m_session;
};
