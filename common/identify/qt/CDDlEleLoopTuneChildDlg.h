#pragma once
#include <memory>
#include <QWidget>

#include "IdentifyWidgets.h"
#include "TuneWindowSupport.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Current-loop tuning panel: the response level on a gauge with "-" and
// "+", the start, the lamp that blinks while the drive tunes and turns green
// or red, and the level the drive settled on. Embedded by the rotary pole
// identification window and as step 3 of the direct-drive window.
class CDDlEleLoopTuneChildDlg : public QWidget, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  CDDlEleLoopTuneChildDlg(const IdentifyWindowContext& context, QWidget* parent = nullptr);
  ~CDDlEleLoopTuneChildDlg() override;

  void OnDown();
  void OnUp();
  void OnStart();
  CurrentLoopSession& Session() { return m_session; }
  QPushButton* StartButton() const { return m_start; }
  QLabel* ResultText() const { return m_result; }
  CColorLamp* Lamp() const { return m_lamp; }
  QLineEdit* LevelEdit() const { return m_level; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnReport(int msg, int64_t w, int64_t l);
  // The level the edit shows, 0 to 99, into the session; false (and the
  // refusal shown) for any other text.
  bool TakeLevel();
  void ShowLevel();
  // The lamp blinking while the drive tunes; its colour and the level after.
  void ShowStarted();
  void ShowEnd(int outcome);

  CIdentifyGauge* m_gauge;
  QLineEdit* m_level;
  QPushButton *m_down, *m_up, *m_start;
  QLabel* m_result;
  CColorLamp* m_lamp;
  TuneWindowWork m_work{this, Commands()};
  // Held by the window's work, which may end after the window (Hold).
  std::shared_ptr<CurrentLoopSession> m_sessionHold;
  CurrentLoopSession& m_session;
};
