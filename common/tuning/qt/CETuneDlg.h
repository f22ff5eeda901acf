#pragma once
#include <QWidget>
#include <memory>

#include "TuneWindowSupport.h"

class CAutoTuneParamResultDialog;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;

// Automatic tuning page ("自调整"): travel limits, curve, scene and level;
// start, abort or accept; progress by stage; the fine factor after a run.
class CETuneDlg : public QWidget, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  explicit CETuneDlg(const TuneWindowContext& context, QWidget* parent = nullptr);
  ~CETuneDlg() override;

  void OnStartStop();
  void OnSetFineFactor();
  void OnTravelLimits();
  ETuneSession& Session() { return m_session; }
  CAutoTuneParamResultDialog* ResultTable() const { return m_result.get(); }
  QPushButton* StartButton() const { return m_start; }
  QProgressBar* Progress() const { return m_progress; }

 private:
  void OnReport(int msg, int64_t w, int64_t l);
  // The run's poll found the link lost.
  void OnLinkLost();
  // False (and with tell a message) when a field holds no whole integer.
  bool ReadControls(bool tell);
  void Refresh();

  TuneWindowContext m_context;
  std::shared_ptr<CAutoTuneParamResultDialog> m_result;
  QButtonGroup *m_scenes, *m_levels;
  QLineEdit *m_fine, *m_speed, *m_acc, *m_positive, *m_negative, *m_position;
  QSlider* m_slider;
  QPushButton *m_minus, *m_plus, *m_setFine, *m_limits, *m_start;
  QLabel *m_speedRange, *m_accRange, *m_done, *m_busy;
  QProgressBar* m_progress;
  QList<QWidget*> m_settings, m_fineGroup;
  TuneWindowWork m_work{this, Commands()};
  std::shared_ptr<std::string> m_faultCopy;
  // Held by the window's work, which may end after the window (Hold).
  std::shared_ptr<ETuneSession> m_sessionHold;
  ETuneSession& m_session;
};
