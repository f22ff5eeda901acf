// The DI/DO status monitor: one row per digital input and output of the
// drive model with its live state (polled twice a second on a worker), its
// function and a force button, and the drive's forcing mode. Every drive
// read and write runs on the window's queue (the states as its watch pass);
// the window goes on meanwhile. Closing the window posts the release of
// forcing and returns at once.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "CDriveWindow.h"
#include "IOConfigParam.h"

class CBaseDIDOStatusControl;
class CInterfaceModbusRtu;
class QRadioButton;

// What a program's form of the DI/DO status page shows differently.
struct DIDOStatusForm {
  QString monitorTitle;  // the title of the box round the rows; none: no box
  QString pinHeading;    // the heading over the pin column; none: no heading
  // Switching forcing off also captions every force button "强制-L".
  bool offResetsCaptions = true;
};

class CDIDOStatusDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr uint16_t kDiState = 0x0912, kDoState = 0x0914, kForceMode = 0x031E, kDiForce = 0x031F,
                            kDoForce = 0x0320;
  using Form = DIDOStatusForm;
  CDIDOStatusDlg(std::vector<IOConfigParam> diDefs, std::vector<IOConfigParam> doDefs, QWidget* parent = nullptr,
                 Form form = DIDOStatusForm());
  ~CDIDOStatusDlg() override;

  void StartPolling();
  void ReleaseForcing();
  void EnableDIForceButtons(bool on);
  void EnableDOForceButtons(bool on);
  void ResetForceButtons();
  // A radio button chose forcing mode 0..3 (asks first for 1..3).
  void OnForceMode(int mode);
  int ShownMode() const;
  // True while a forcing-mode change or the release runs on the queue.
  bool IsBusy() const { return m_busy; }
  // True once the forcing mode the drive had at opening is shown.
  bool OpeningModeShown() const { return m_openingShown; }

  const std::vector<CBaseDIDOStatusControl*>& DiRows() const { return m_diRows; }
  const std::vector<CBaseDIDOStatusControl*>& DoRows() const { return m_doRows; }
  // What a program makes different: the DI force word written when forcing
  // is released (-1: the default of P0331) and the caption of the boxes.
  int m_diReleaseWord = -1;
  QString m_caption = QStringLiteral("Tarnwick");

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowMode(int mode);
  static bool SwitchOff(CInterfaceModbusRtu* drive, int diReleaseWord);
  static void ReleaseForcing(CInterfaceModbusRtu* drive, int diReleaseWord);
  // Runs drive work on the queue, the mode buttons disabled meanwhile; then
  // follows on the window's thread.
  void RunDriveWork(std::function<void(CInterfaceModbusRtu*)> work, std::function<void()> then = {});

  Form m_form;
  std::vector<IOConfigParam> m_diDefs, m_doDefs;
  std::vector<CBaseDIDOStatusControl*> m_diRows, m_doRows;
  bool m_polling = false;
  std::array<QRadioButton*, 4> m_modes{};  // by mode: off, DI, DO, both
  bool m_closed = false;
  bool m_busy = false;
  bool m_closeAfterWork = false;
  bool m_modeChosen = false;
  bool m_openingShown = false;
};
