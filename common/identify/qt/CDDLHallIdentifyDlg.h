#pragma once
#include <memory>
#include <QDialog>

#include "IdentifyWidgets.h"
#include "TuneWindowSupport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Hall identification ("霍尔辨识"): the three Hall signals and their sector
// with the electrical angle on a gauge, the wiring warning, "UVW反向", the
// mode list (EtherCAT program) and the start. A dialog of its own in the
// serial program, a page inside the pole step in the EtherCAT program.
class CDDLHallIdentifyDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  CDDLHallIdentifyDlg(const IdentifyWindowContext& context, QWidget* parent = nullptr, bool page = false);
  ~CDDLHallIdentifyDlg() override;

  void OnStart();
  HallSession& Session() { return m_session; }
  QPushButton* StartButton() const { return m_start; }
  QLabel* Warning() const { return m_warning; }
  QCheckBox* Reversed() const { return m_reversed; }
  CIdentifyGauge* Gauge() const { return m_gauge; }
  QLineEdit* Signal(int i) const { return m_signal[i]; }
  // The last Hall word shown (decoded again when the box changes).
  void ShowHallWord(uint32_t word);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnReport(int msg, int64_t w, int64_t l);

  CIdentifyGauge* m_gauge;
  QLineEdit* m_signal[3];
  QLabel* m_warning;
  QCheckBox* m_reversed;
  QComboBox* m_mode = nullptr;
  QPushButton* m_start;
  uint32_t m_word = 0;
  TuneWindowWork m_work{this, Commands()};
  // Held by the window's work, which may end after the window (Hold).
  std::shared_ptr<HallSession> m_sessionHold;
  HallSession& m_session;
};
