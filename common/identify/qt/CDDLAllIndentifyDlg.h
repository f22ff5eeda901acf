#pragma once
#include <QDialog>
#include <memory>

#include "IdentifyWidgets.h"
#include "TuneWindowSupport.h"

class CDDLIdentifyDlg;
class CDDlEleLoopTuneChildDlg;
class CUVWIdentifyDlg;
class QLineEdit;
class QPushButton;

// The direct-drive identification window ("辨识"): the three steps (phase
// order, pole identification, current loop) beside their step boxes, the
// live electrical angle and feedback pulse counter, and the emergency stop.
// The steps are not locked against each other. Closing destroys the window
// and stops every worker.
class CDDLAllIndentifyDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  explicit CDDLAllIndentifyDlg(const IdentifyWindowContext& context, QWidget* parent = nullptr);
  ~CDDLAllIndentifyDlg() override;

  void OnStop();
  CUVWIdentifyDlg* PhaseStep() const { return m_phase; }
  CDDLIdentifyDlg* PoleStep() const { return m_pole; }
  CDDlEleLoopTuneChildDlg* LoopStep() const { return m_loop; }
  QLineEdit* AngleField() const { return m_angle; }
  QLineEdit* PulseField() const { return m_pulses; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  IdentifyWindowContext m_context;
  CUVWIdentifyDlg* m_phase;
  CDDLIdentifyDlg* m_pole;
  CDDlEleLoopTuneChildDlg* m_loop;
  QLineEdit *m_angle, *m_pulses;
  QPushButton* m_stop;
  TuneWindowWork m_work{this, Commands()};
};
