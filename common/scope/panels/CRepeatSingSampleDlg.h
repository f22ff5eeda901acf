// The repeated single sampling: repeats the scope's triggered capture up to
// 100 times, overlays every run in a trace window (newest in the channel
// colours, older runs grey, one scale per channel shared by all runs), lists
// the runs, saves each as a run file and loads saved runs back.
#pragma once
#include <deque>
#include <utility>

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CBitCurveSet.h"
#include "CDriveWindow.h"
#include "CRepeatSampler.h"
#include "ScopeSetup.h"

class CFenwyTraceAPI;
class ICurveBase;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// What the dialog needs of the oscilloscope that opens it.
struct SeriesOwner {
  ScopeDrive drive;
  // The set-up collection, on the opener's thread: fills what the opener
  // fixes (periods, memory size, parameter list) and gives the collector,
  // which the dialog runs on its queue with the drive for the block,
  // channels and sample period; or shows its own message and returns false.
  using Collector = std::function<ScopeResult(const ScopeDrive&, CollectedSetup&)>;
  std::function<bool(SeriesSettings& fixed, Collector& collect)> prepareSetup;
  std::string runFolder;  // <program>/WaveFiles/MultiSampSData
  // The channel records a load uses, for the channel codes of its first file.
  ChannelsForCodes channelsForCodes;
  // Names the run files in the import's file filter.
  std::string programName;
};

struct CSampleRun {
  std::array<ICurveBase*, 4> curves{};  // null where the channel has no curve
  int64_t time = 0;
};

// The series runs on the dialog's queue; Stop posts the stop, the series
// ends at its next step and the dialog finishes in the completion.
class CRepeatSingSampleDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  explicit CRepeatSingSampleDlg(SeriesOwner owner, QWidget* parent = nullptr);
  ~CRepeatSingSampleDlg() override;

  // Checks the count text; refusals show their message (and may reset the edit).
  bool CheckCount(int* count);
  void OnStart();
  void OnStop();
  void OnPause();
  void OnSelectAll(bool ticked);
  void OnToolButton(int index);
  void LoadRuns(const std::vector<std::string>& paths);
  // The import's file filter: the run files under the program's name.
  QString ImportFilter() const;

  void AddRun(const SeriesRun& run, bool useNow);
  void ClearRuns();
  int ShowRun(size_t i, int show);
  void HighlightRun(size_t i);
  void OnScaleChanged(int channel);
  void OnMove(int channel, bool up);
  void OnShowHide(int channel);
  void EnableControls(bool idle);

  // For tests and the owner.
  CFenwyTraceAPI* Trace() const { return m_trace.get(); }
  const std::vector<CSampleRun>& Runs() const { return m_runs; }
  CBitCurveSet& BitCurves() { return m_bits; }
  // From the start (its set-up collection included) until the series ended.
  bool IsSampling() const { return m_sampling; }
  QLineEdit* CountEdit() const { return m_count; }
  QTreeWidget* RunList() const { return m_list; }
  QPushButton* PauseButton() const { return m_pause; }
  QPushButton* StartButton() const { return m_start; }
  int SelectedTool() const { return m_tool; }

 signals:
  void seriesEnded(int runs);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowMessage(const std::string& text, const std::string& caption = {});
  void RunSeries(const SeriesSettings& settings);
  void SeriesEnded();
  void TakeBitSelections(const CaptureSetup& setup);
  void Repaint();

  SeriesOwner m_owner;
  std::unique_ptr<CFenwyTraceAPI> m_trace;
  std::shared_ptr<CRepeatSampler> m_sampler;
  bool m_sampling = false;
  bool m_stopAsked = false;
  // A run's capture is under way (from its first progress to its run).
  bool m_runActive = false;
  // Messages wait for the box before them to close: one box at a time, in order.
  std::deque<std::pair<std::string, std::string>> m_messages;
  bool m_telling = false;
  int m_repeat = 100;
  CaptureSetup m_lastSetup;
  std::vector<CSampleRun> m_runs;
  std::array<std::pair<float, float>, 4> m_scales{};
  bool m_scalesTaken = false;
  CBitCurveSet m_bits;
  int m_tool = -1;
  bool m_filling = false;

  QWidget* m_placeholder = nullptr;
  std::array<QToolButton*, 5> m_tools{};
  QProgressBar* m_progress = nullptr;
  QPushButton *m_start = nullptr, *m_stop = nullptr, *m_pause = nullptr;
  QLineEdit* m_count = nullptr;
  QTreeWidget* m_list = nullptr;
  QCheckBox* m_all = nullptr;
  std::array<QComboBox*, 4> m_scaleBox{};
  std::array<QPushButton*, 4> m_up{}, m_down{}, m_showHide{};
  std::vector<QWidget*> m_channelControls;
};

constexpr std::array<uint32_t, 4> kSeriesChannelColours = {Rgb(255, 0, 0), Rgb(255, 255, 0), Rgb(255, 192, 203),
                                                          Rgb(0, 255, 0)};
