#pragma once
#include <memory>
#include <QWidget>

#include "TuneWindowSupport.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// Response-level tuning page ("单参数"): scene, command source, level 0..40
// written to the drive, and the level the drive holds now.
class CSTuneDlg : public QWidget, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  explicit CSTuneDlg(const TuneWindowContext& context, QWidget* parent = nullptr);
  ~CSTuneDlg() override;

  void OnSceneSelected(int scene);
  void OnSetLevel();
  void OnFinish();
  STuneSession& Session() { return m_session; }

 private:
  void Refresh();

  QRadioButton *m_p2p, *m_interp, *m_local, *m_host;
  QSlider* m_slider;
  QLineEdit *m_level, *m_realTime;
  QPushButton *m_minus, *m_plus, *m_set, *m_finish, *m_jog;
  std::function<void()> m_openJog;
  TuneWindowWork m_work{this, Commands()};
  // Held by the window's work, which may end after the window (Hold).
  std::shared_ptr<STuneSession> m_sessionHold;
  STuneSession& m_session;
};
