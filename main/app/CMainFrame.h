#pragma once
#include <functional>

#include "MotionTarget.h"
#include <QColor>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QDialog>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "CDriveFrame.h"

#include "CDlgParamRealData.h"
#include "FaultScreenContext.h"
#include "GantryContext.h"
#include "IdentifyWidgets.h"
#include "TuneWindowSupport.h"
#include "CChartWrapper.h"

class CBrandingArea;
class CDDRIdentifyDlg;
class CEmergencyStop;
class CDlgParamRealData;
class CFunctionDiagramView;
class CErrorDictionary;
class CPaneStatusBar;
class CRibbonBar;
class CSysParam;
class QAction;
class QDialog;
class QLabel;

class QTimer;

// The main program's MDI frame: ribbon, status bar with its poll, the
// parameter, function and oscilloscope child windows, the tool dialogs of
// the other subsystems, and the drive control commands. Its drive work (the
// poll as the queue's watch, the connect, the resets, the restore) runs on
// the frame's command queue; a command whose work is queued is disabled
// until its completion.
class CMainFrame : public QMainWindow, public CDriveFrame {
  Q_OBJECT
 public:
  static constexpr int kPaneCount = 7;
  static constexpr int kPaneIds[kPaneCount] = {2500, 2506, 2563, 2501, 13107, 13108, 13109};
  static constexpr int kPaneWidths[kPaneCount] = {90, 60, 60, 350, 150, 150, 150};
  // The window property the single-instance check knows the frame by.
  static constexpr char kInstanceProperty[] = "special string";
  // How long the closing frame waits for the close writes of its windows.
  static constexpr int kCloseWritesMs = 3000;
  static constexpr int kPassEndMs = 10000;

  CMainFrame(CSysParam& sys, CErrorDictionary& faults, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Connect flow of the "新建" command; start-up runs it once.
  void OnNewDevice();

  // Child windows.
  void OpenParameterView();
  void OpenFunctionView();
  void OpenScope();
  QMdiSubWindow* ParameterFrame() const { return m_pParaFrame; }
  QMdiSubWindow* FunctionFrame() const { return m_pFunctionFrame; }
  QMdiSubWindow* ScopeFrame() const { return m_pScopeFrame; }
  CFunctionDiagramView* FunctionView() const;
  CDlgParamRealData* RealTimeMonitor() const { return m_pRealData; }
  // What the fault screens are given: this drive, dictionary and fault key.
  FaultScreenContext FaultContext();
  GantryContext GantryContextOf();
  // The tuning windows' drive: the serial drive with the poll's state.
  TuneWindowContext TuneContext();
  IdentifyWindowContext IdentifyContext();

  // The serial drive as the motion screens and task tables take it.
  MotionTarget MotionContext();

  // Openers other dialogs call.
  void OnTune();
  void OnInertiaIdentify();
  void OnPoleIdentify();
  void OnZero();
  void OnSpeedJog();
  void OnPositionJog();
  // The multi-segment position task dialog (modeless).
  void OnMultiTask();
  // Starts the EtherCAT program, or brings a running one to the front.
  void OpenEtherCATProgram();
  // The motor setup command; the commissioning wizards post it.
  void OnMotorSetup();

  // Commands by identifier: what the ribbon, the accelerators and the pane
  // double-clicks run. A disabled command does nothing.
  bool ExecuteCommand(int id);
  bool IsCommandEnabled(int id) const;
  bool IsCommandChecked(int id) const;
  QAction* Action(int id) const;
  // The prompt text of a command (tool tip), empty when it has none.
  static QString CommandPromptText(int id);
  void UpdateCommandStates();

  // Status poll: a pass on the frame's queue between its commands, about
  // every half second.
  int StartStatusThread();
  void StopStatusThread();
  bool HasStatusThread() const { return m_polling; }
  void PollDeviceStatus();
  QString PaneText(int index) const;
  QColor PaneColor(int index) const;
  QLabel* Pane(int index) const;

  // The category caption after a confirmed device: "[COM%d]_<caption>".
  static QString DeviceCategoryCaption(const QString& caption, int comNumber);
  void RenameDeviceCategory(const QString& caption, int comNumber);
  CRibbonBar* Ribbon() const { return m_pRibbon; }
  CBrandingArea* MdiArea() const { return m_pMdiArea; }

  // What the poll keeps for other screens: the last drive state, the
  // factory permission (0x0500 read as 1) and the key of the fault shown.
  std::atomic<int> m_nDriveStateCopy{0};
  std::atomic<int> m_nFactoryPermission{0};
  std::string m_strCurrentFaultKey;  // main thread only

  std::atomic<int> m_nReconnectAllowed{1};
  int m_nEmergencyStopCommand = 0;
  // Emergency-stop commands posted and not yet ended (tests).
  bool EmergencyStopIdle() const;

  // Brings the window forward at a second start of the program.
  void ActivateFromSecondStart();

 public slots:
  void OnStatusUpdate();

 signals:
  void statusUpdated();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void InstallParameterEditorServices();
  struct Command {
    int id;
    const char* label;
  };
  QAction* MakeAction(int id, const QString& label);
  void CreateRibbonBar();
  void BuildRibbon();
  bool CreateStatusBar();
  void CreateAccelerators();
  void CloseChildren();
  void OnDestroy();

  // Modeless tool dialogs: a dialog whose window the user closed is made
  // again; one that is open is shown and centred.
  // make creates the dialog when none is open (null: not part of the program).
  void OpenModeless(int id, const QString& name, const std::function<QDialog*()>& make = {});
  void OnPrecisionCompensation();
  void ShowNotAvailable(const QString& name);

  void OnRealTimeMonitor();
  void OnFaultManager();
  void OnFaultDictionary();
  void OnConnect();
  // The reason of a failed connect: the port's access problem, or the
  // usual causes (port taken, station, baud rate).
  void ReportConnectFailure();
  void OnDisconnect();
  void OnSoftReset();
  void OnFaultReset();
  void OnEmergencyStop();
  void OnCancelEmergencyStop();
  void OnFactoryRestore();
  void OnFrequencyResponse();
  void OnHelp();
  void OnFirmwareLoader();
  void ReadToolCommands();
  void OnSystemTool(int id);
  void OnVersionHistory();
  void OnAppAbout();
  std::shared_ptr<CInterfaceModbusRtu> CommandDrive() override;
  bool CommandsConnected() const override;
  void CommandStatesChanged() override { UpdateCommandStates(); }
  void SetPane(int index, const QString& text, const QColor& background);

  CSysParam& m_sys;
  CErrorDictionary& m_faults;
  CRibbonBar* m_pRibbon = nullptr;
  CBrandingArea* m_pMdiArea = nullptr;
  CPaneStatusBar* m_pStatusBar = nullptr;
  std::map<int, QAction*> m_actions;
  std::map<int, QString> m_toolCommands;
  QTimer* m_commandTimer = nullptr;
  QPointer<QMdiSubWindow> m_pParaFrame, m_pFunctionFrame, m_pScopeFrame;
  std::map<int, QPointer<QDialog>> m_modeless;
  QPointer<CDlgParamRealData> m_pRealData;
  QPointer<CDDRIdentifyDlg> m_rotaryPole;
  CChartWrapper m_chartWrapper;  // the FRF window
  QPointer<QWidget> m_helpWindow;
  bool m_destroyed = false;
  // The emergency stop and its cancel (the button and Esc), on their own worker.
  std::unique_ptr<CEmergencyStop> m_estop;

  // Status members: written by the poll pass, read on 0x401.
  bool m_polling = false;
  std::atomic<int> m_nDriveState{0};
  std::atomic<uint32_t> m_nFaultCode{0};
  std::atomic<int> m_nEmergencyStop{0};
  std::atomic<int> m_nTorque{0}, m_nSpeed{0}, m_nPosition{0};
  mutable std::mutex m_firmwareLock;
  std::string m_strFirmware;
  int m_nBlinkToggle = 0;
};
