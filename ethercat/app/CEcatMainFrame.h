#pragma once
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CDlgParamRealData.h"
#include "CDriveFrame.h"
#include "EcatControlServices.h"
#include "EcatParamTarget.h"
#include "EcatStatusPoll.h"

class CEmergencyStop;
class CNewScopeFrame;
class CParaFrame;
class CPaneStatusBar;
class QAction;
class QComboBox;
class QDialog;
class QMdiSubWindow;
class QToolBar;

namespace ecat {

class CEtherCATDeviceScanDlg;
class CSysParam;

// The client area behind the child windows: the program's name on teal.
class CEcatBackground : public QMdiArea {
  Q_OBJECT
 public:
  using QMdiArea::QMdiArea;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The EtherCAT program's main window: the toolbar with the slave selector,
// the seven-pane status bar fed by the status thread, the parameter window
// of the selected slave, the real-time monitor and the frame's commands.
// The connect sequence (scan dialog, dictionaries, project, new master,
// first slave selected) runs when the frame is created and on "添加设备".
// Its drive work (the status poll as the queue's watch, the connect and
// disconnect, the resets, the factory restore) runs on the frame's command
// queue; a command whose work is queued is disabled until its completion.
class CMainFrame : public QMainWindow, public CDriveFrame {
  Q_OBJECT
 public:
  static constexpr char kInstanceProperty[] = "special string";
  static constexpr char kTitle[] = "EtherCATQuillfen 组网参数管理";
  // Side of the toolbar's pictures in pixels.
  static constexpr int kToolIconSize = 28;
  // How long the closing frame waits for the close writes of its windows.
  static constexpr int kCloseWritesMs = 3000;
  static constexpr int kPassEndMs = 10000;

  // adapters: the adapter descriptions the scan dialog offers (by default
  // every adapter of the packet-capture layer).
  using AdapterSource = std::function<std::vector<std::string>()>;
  CMainFrame(CSysParam& sys, AdapterSource adapters = {}, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // How the scan dialog is run (tests script it); by default exec().
  std::function<int(CEtherCATDeviceScanDlg& dialog)> m_runScanDialog;

  // The connect sequence; the frame's creation calls it once. The new
  // master's network opens on the frame's queue, then the first slave is
  // selected.
  void RebuildProject();
  // The slave's motor kind is read on the frame's queue; its parameter
  // window and the poll follow. Meanwhile the selector and the commands are
  // disabled (but the emergency stop).
  void SelectSlave(int index);
  // Status poll: a pass on the frame's queue between its commands, about
  // every half second.
  int StartStatusThread();
  void StopStatusThread();
  bool HasStatusThread() const { return m_polling; }

  bool ExecuteCommand(int id);
  bool IsCommandEnabled(int id) const;
  bool IsCommandChecked(int id) const;
  QAction* Action(int id) const;
  QString CommandPromptText(int id) const;

  CPaneStatusBar* StatusBar() const { return m_pStatusBar; }
  QComboBox* SlaveSelector() const { return m_pSelector; }
  // The toolbars of the row, left to right: the commands up to the 急停,
  // and the 急停's own with the rest.
  std::vector<QToolBar*> ToolBars() const { return {m_pToolBar, m_pStopBar}; }
  // The toolbar's button (or the selector) of a command; null for none.
  QWidget* ToolWidget(int id) const;
  QMdiArea* MdiArea() const { return m_pMdiArea; }
  CParaFrame* ParameterFrame() const;
  CDlgParamRealData* RealTimeMonitor() const { return m_pRealData; }
  EcatStatusPoll& Poll() { return m_poll; }
  EcatParamTarget& Target() { return m_target; }
  int EmergencyStopCommand() const { return m_nEmergencyStopCommand; }
  // Emergency-stop commands posted and not yet ended (tests).
  bool EmergencyStopIdle() const;

  void OpenParameterFrame();
  // The oscilloscope of the selected slave: the open one activated, else a new one.
  void OpenScopeFrame();
  CNewScopeFrame* ScopeFrame() const;
  // The open motion windows, each on the slave it names.
  std::vector<QDialog*> MotionWindows() const;
  // The station a motion window was opened on (a dynamic property).
  static constexpr char kStationProperty[] = "slave station";

 signals:
  void statusUpdated();

 public slots:
  void OnStatusUpdate();
  void ActivateFromSecondStart();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // When a command may run.
  enum class Rule { Always, Never, Connected, Offline, ConnectedLinear };
  struct Command {
    Rule rule;
    std::function<void()> run;
  };
  void BuildCommands();
  void BuildToolBar();
  void BuildShortcuts();
  void UpdateCommandStates();
  void OnDestroy();
  // SelectSlave, then `then` once the slave is set up.
  void SelectSlaveThen(int index, std::function<void()> then);
  std::shared_ptr<::CInterfaceModbusRtu> CommandDrive() override;
  bool CommandsConnected() const override;
  void CommandStatesChanged() override { UpdateCommandStates(); }
  void OnMotorParameters();
  void OnConnect();
  void OnDisconnect();
  void OnEmergencyStop(int value);
  void OnRealTimeMonitor();
  void OnOpenDatabase();
  void OnFaultManager();
  // Shows the modeless dialog of a command, made by make when none is open.
  void OpenModeless(int id, const std::function<QDialog*()>& make);
  // The windows that move the axis (JOG, homing, tasks, identification,
  // tuning, precision): each names the slave it was opened on and closes
  // when another slave is selected.
  static bool IsMotionCommand(int id);
  void NameSlave(QDialog* dialog);
  // Stops and closes the motion windows of every slave but keepStation.
  void CloseMotionWindows(int keepStation);
  void OnPoleIdentify();
  void OnParamUserLogin();

  CSysParam& m_sys;
  EcatParamTarget m_target;
  EcatStatusPoll m_poll;
  EcatControlServices m_controls;
  AdapterSource m_adapters;
  CEcatBackground* m_pMdiArea = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QToolBar* m_pStopBar = nullptr;
  QComboBox* m_pSelector = nullptr;
  CPaneStatusBar* m_pStatusBar = nullptr;
  QPointer<QMdiSubWindow> m_pParaFrame;
  QPointer<CNewScopeFrame> m_pScopeFrame;
  QPointer<CDlgParamRealData> m_pRealData;
  QPointer<QDialog> m_rotaryPole;
  std::map<int, Command> m_commands;
  std::map<int, QAction*> m_actions;
  std::map<int, QPointer<QDialog>> m_modeless;
  bool m_polling = false;
  // The factory restore on the parameter window's toolbar.
  QPointer<QAction> m_restoreAction;
  QTimer* m_commandTimer = nullptr;
  int m_nEmergencyStopCommand = 0;
  // The emergency stop and its cancel (the button and Esc), on their own worker.
  std::unique_ptr<CEmergencyStop> m_estop;
  int m_nLastConnected = 0;
  bool m_destroyed = false;
};

}  // namespace ecat
