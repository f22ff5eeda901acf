#pragma once
#include "CMotionDialog.h"
#include "PositionTask.h"

class CPositionTaskEditor;
class CSingleWaveChart;
class QCheckBox;

// "预设位置任务": the 16 preset position segments edited with a speed
// profile, loaded from the drive, downloaded with the run settings and run.
// While the task runs a worker keeps it alive (0x302F) and shows the
// segment the drive is running (0x175C). The serial form also keeps task
// files and switches the offline run; the EtherCAT form has neither.
class CMultiMotionTaskSettingDlg : public CMotionDialog {
  Q_OBJECT
 public:
  enum {
    IDD = 6108, IDC_TRAVEL = 6782, IDC_TRAVEL_VALUE = 6716, IDC_TRAVEL_UNIT = 6781, IDC_RUN = 6704,
    IDC_CURRENT = 6714, IDC_CHART = 6708, IDC_OFFLINE = 6270, IDC_OFFLINE_NOTE = 6892,
  };

  CMultiMotionTaskSettingDlg(const MotionTarget& target, MotionForm form, QWidget* parent = nullptr);
  ~CMultiMotionTaskSettingDlg() override;

  CPositionTaskEditor* Editor() const { return m_editor; }
  CSingleWaveChart* Chart() const { return m_chart; }
  bool Running() const { return m_running; }
  bool OfflineSupported() const { return m_offlineSupported; }
  const positiontask::Opening& OpeningValues() const { return m_opening; }

 public slots:
  void OnRun();
  void OnTravel();
  void OnOffline();
  void OnLoad();

 protected:
  void OnInitDialog() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void StartRun();
  // The download and start, a press ended by the stop.
  void PostStart(int run);
  void StopRun();
  void EndedByWorker(int code);
  void OnSegmentReport(uint32_t value);
  bool UpdateChart();
  void ShowRunButton(bool running);

  CPositionTaskEditor* m_editor = nullptr;
  CSingleWaveChart* m_chart = nullptr;
  positiontask::Opening m_opening;
  bool m_offlineSupported = false;
  bool m_running = false;
  int m_run = 0;  // the run started last
  bool m_loading = false;  // the table being read from the drive
  bool m_closed = false;
};
