#pragma once
#include <QDialog>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "CDriveWindow.h"
#include "CFrfTestRunner.h"
#include "CTemplateList.h"
#include "FrfTypes.h"
#include "IFrfTestSink.h"

class CBodeChartCtrl;
class CCompareListBox;
class CInterfaceModbusRtu;
class CQornEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

// The frequency-response window: test type, excitation amplitude and
// speed, quick and fine tests, the Bode chart with the decorations of the
// test type, the vibration-suppression frequencies and their download, the
// comparison list and .frf files. Its drive work runs on the window's
// command queue; closing it never waits for the drive: the stop writes of a
// running test go out after it, once the test's workers have ended.
class CMechanicalBodeChart : public QDialog, public CDriveWindow, private IFrfTestSink {
  Q_OBJECT
 public:
  enum ControlId {
    IDC_CHART = 4000, IDC_LOAD = 4003, IDC_SAVE = 4004, IDC_CLEAR = 4005, IDC_QUICK = 4006, IDC_TYPE = 4007,
    IDC_EXCITE = 4008, IDC_AMPLITUDE = 4009, IDC_SPEED = 4010, IDC_PROGRESS = 4011, IDC_MARKER = 4012,
    IDC_FINE = 4013, IDC_WRITE = 4015, IDC_FREQ3 = 4016, IDC_FREQ4 = 4017, IDC_SPEED_UNIT = 4018,
    IDC_COMPARE = 4019, IDC_ADD_COMPARE = 4020, IDC_CLEAR_COMPARE = 4021, IDC_SETTINGS = 4029,
    IDC_AMPLITUDE_HINT = 4030, IDC_SPEED_HINT = 4031,
  };
  static constexpr int kMaxCompare = 5;
  static const QColor kHighlight;  // background of a proposed frequency

  explicit CMechanicalBodeChart(QWidget* parent = nullptr);
  ~CMechanicalBodeChart() override;

  void SetModbusRtu(CInterfaceModbusRtu* drive);
  // Opens the program's pole-identification window: the yes of the question
  // a start asks when the drive's identification is missing.
  void SetPoleIdentification(std::function<void()> open) { m_openPoleIdentification = std::move(open); }
  // Builds the window's state from the drive, as the window opens.
  void OnInitDialog();

  // Commands.
  void OnBntStartTest();
  void OnBntStartTestDetail();
  void OnBnClickedWrite();
  void OnBntScopeLoad();
  void OnBntSaveScopeData();
  void OnBntScopeAddToCompare();
  void OnBntClearScopeCompare();
  void OnCheckchangeList(QListWidgetItem* entry);
  void OnBnClickedCheckMarker();
  void OnBnClickedClear();

  void EnableSettingControls(bool enable);
  void ShowAnalyseWave(const double* gain, const double* phase, const double* frequency, int count);
  bool AddHistoryItem(frf::AnalyseDataHistoryItem* item);
  int LoadFileToData(const QString& path);
  int ReadScopeDataFile(const QString& path);

  // Handlers of the workers' reports (on the window's thread).
  void OnUpdateProgress(int block, int run);
  void OnShowNCLWaveform(int status);

  // State for the owner and the tests.
  bool IsRunning() const { return m_bRunning; }
  int Mode() const { return m_nMode; }
  int Amplitude() const { return m_nAmplitude; }
  int Speed() const { return m_nSpeed; }
  int Frequency3() const { return m_nFrequency3; }
  int Frequency4() const { return m_nFrequency4; }
  int SampleFrequency() const { return m_nSampleFrequency; }
  const frf::FrfCurve& Displayed() const { return m_display; }
  CFrfTestRunner& Runner() { return *m_runner; }
  CBodeChartCtrl* Chart() const { return m_pChart; }
  CCompareListBox* CompareList() const { return m_pCompare; }
  QComboBox* TestTypeList() const { return m_pType; }
  QProgressBar* Progress() const { return m_pProgress; }
  QPushButton* Button(int id) const;
  QLineEdit* Edit(int id) const;
  CQornEdit* FrequencyEdit(int which) const { return which == 3 ? m_pFreq3 : m_pFreq4; }
  QLabel* Label(int id) const;
  int CompareCount() const { return m_compare.GetCount(); }
  // True from a start's click until its checks' completion: the drive's
  // start checks and set-up writes are on the window's queue.
  bool IsStarting() const { return m_bStarting; }
  // True while a drive task of the window (the opening reads, the start
  // checks, a download, the stop writes) runs or its completion is still to
  // come. The test buttons stay disabled until a stop has been written.
  bool IsDriveTaskRunning() const;
  // True once the window was closed (the wrapper then replaces it).
  bool IsDestroyed() const;

 signals:
  void testEnded(int status);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // IFrfTestSink, called by the workers.
  void ReportProgress(int block, int run) override;
  void ReportTestEnded(int status) override;
  void ReportMessage(const std::string& text) override;

  void CreateControls();
  // A control of the template, found by its id.
  template <class W>
  W* Put(int id, const QRect& r, const QString& text = QString());
  // save: the four fields as whole numbers (otherwise the field's message,
  // false); else the values into the fields.
  bool UpdateData(bool save);
  void StartPressed(int runs, int mode, QPushButton* own, QPushButton* other, const QString& ownText);
  bool DoStart();
  void OnStartChecked(int start, const FrfTestParams& params, bool ok, bool poleMissing, const std::string& message);
  void EndStart();
  void OnDestroy();
  void PostNotice(std::function<void()> notice);
  void ProcessNotices();
  // Work on the window's queue whose completion runs only while the window
  // is open.
  void RunDriveTask(std::function<void()> work, std::function<void()> done);
  void StopTest();
  void SetFrequencyHighlight(CQornEdit* edit, bool on);

  // Shared with the stop writes on the queue, which keep it (and the
  // workers' state) until the workers have ended, also after the window.
  std::shared_ptr<CFrfTestRunner> m_runner;
  CInterfaceModbusRtu* m_pDrive = nullptr;
  CBodeChartCtrl* m_pChart = nullptr;
  CCompareListBox* m_pCompare = nullptr;
  QComboBox* m_pType = nullptr;
  QProgressBar* m_pProgress = nullptr;
  QCheckBox* m_pExcite = nullptr;
  QCheckBox* m_pMarker = nullptr;
  QLineEdit* m_pAmplitude = nullptr;
  QLineEdit* m_pSpeed = nullptr;
  CQornEdit* m_pFreq3 = nullptr;
  CQornEdit* m_pFreq4 = nullptr;
  QPushButton *m_pQuick = nullptr, *m_pFine = nullptr, *m_pWrite = nullptr, *m_pLoad = nullptr, *m_pSave = nullptr,
              *m_pAddCompare = nullptr, *m_pClearCompare = nullptr, *m_pClear = nullptr;
  QLabel *m_pSpeedUnit = nullptr, *m_pSpeedHint = nullptr, *m_pAmplitudeHint = nullptr;

  bool m_bRunning = false;   // a test starts or runs: the own start button reads "停止"
  bool m_bStarting = false;  // its checks are on the queue
  int m_nStart = 0;          // starts clicked; a check's completion is its start's only
  int m_nRuns = 1;
  int m_nMode = 0;
  int m_nAmplitude = 50;
  int m_nSpeed = 10;
  int m_nSampleFrequency = 0;
  int m_nFrequency3 = 5000;
  int m_nFrequency4 = 5000;
  bool m_bDestroyed = false;
  int m_nStopping = 0;  // stops posted and not yet written

  frf::FrfCurve m_display;
  CTemplateList<std::string, frf::AnalyseDataHistoryItem*> m_compare;
  std::deque<std::function<void()>> m_notices;
  std::function<void()> m_openPoleIdentification;
  bool m_bInNotice = false;
};
