#pragma once
#include <memory>
#include <QWidget>

#include "IdentifyWidgets.h"
#include "TuneWindowSupport.h"

class CDDLHallIdentifyDlg;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// Step 2 of the direct-drive window: the pole identification by the chosen
// method. With Hall sensors, either the box "装有霍尔" shows the button that
// opens the Hall dialog (serial program), or the Hall page takes the step's
// place (EtherCAT program, decided once from the motor configuration).
class CDDLIdentifyDlg : public QWidget, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  CDDLIdentifyDlg(const IdentifyWindowContext& context, QWidget* parent = nullptr);
  ~CDDLIdentifyDlg() override;

  void OnStart();
  void OnHall();
  DirectPoleSession& Session() { return m_session; }
  QComboBox* Methods() const { return m_methods; }
  QPushButton* StartButton() const { return m_start; }
  QCheckBox* HallBox() const { return m_hallBox; }
  QPushButton* HallButton() const { return m_hallButton; }
  CDDLHallIdentifyDlg* HallPage() const { return m_hallPage; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnReport(int msg, int64_t w, int64_t l);
  // The methods read, and (Hall page inside the step) whether the motor has
  // Hall sensors.
  void ShowOpened(bool hall);

  IdentifyWindowContext m_context;
  QWidget* m_own;
  QComboBox* m_methods;
  QPushButton* m_start;
  QCheckBox* m_hallBox = nullptr;
  QPushButton* m_hallButton = nullptr;
  CBusyAnimation* m_busy;
  CDDLHallIdentifyDlg* m_hallPage = nullptr;
  TuneWindowWork m_work{this, Commands()};
  // Held by the window's work, which may end after the window (Hold).
  std::shared_ptr<DirectPoleSession> m_sessionHold;
  DirectPoleSession& m_session;
};
