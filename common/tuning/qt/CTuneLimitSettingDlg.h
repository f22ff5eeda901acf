#pragma once
#include <memory>
#include <QDialog>

#include "TuneWindowSupport.h"

class CJOGButton;
class QLabel;
class QLineEdit;
class QPushButton;

// Travel limits of the automatic tuning ("极限位置"), run modally: servo on
// in the limit-setting JOG, hold to move, apply the current position.
class CTuneLimitSettingDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  explicit CTuneLimitSettingDlg(const TuneWindowContext& context, QWidget* parent = nullptr);
  ~CTuneLimitSettingDlg() override;

  void OnServo();
  void OnApply(bool positive);
  void OnJog(int direction, bool pressed);
  void accept() override;
  TuneLimitSession& Session() { return m_session; }
  int64_t PositiveLimit() const { return m_session.positiveLimit; }
  int64_t NegativeLimit() const { return m_session.negativeLimit; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnReport(int msg, int64_t w, int64_t l);
  void OnPollEnd(int reason);
  // A release or servo off the drive did not confirm.
  void OnStopUnconfirmed();
  // False (and with tell a message) when a field holds no whole integer.
  bool ReadControls(bool tell);
  void Refresh();
  // 确定 checked: the close writes go on the queue and the dialog ends.
  void Close();

  QLineEdit *m_speed, *m_acc, *m_position, *m_positive, *m_negative;
  QLabel *m_speedRange, *m_accRange;
  QPushButton *m_servo, *m_applyPositive, *m_applyNegative;
  CJOGButton *m_forward, *m_reverse;
  TuneWindowWork m_work{this, Commands()};
  // Held by the window's work, which may end after the window (Hold).
  std::shared_ptr<TuneLimitSession> m_sessionHold;
  TuneLimitSession& m_session;
  bool m_closed = false;
  bool m_lostTold = false;  // the lost-link message shown since the last servo on
  bool m_accepting = false;  // the check of 确定 is queued
};
